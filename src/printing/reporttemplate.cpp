/*
 * Reads and writes banded print templates as JSON text. fromBytes checks the root marker and
 * version, then the page, variables, bands and items, and throws ReportError through damaged() at
 * the first problem. toBytes writes the same structure back and leaves out most keys that hold
 * their default value. The kBands table maps each BandType to its JSON key and operator caption,
 * and its row order fixes both allBandTypes and the order in which bands are written. The number,
 * text and flag readers give the default for a missing key and reject a present key of the wrong
 * JSON type, so absent keys fall back to the struct defaults.
 */
#include "printing/reporttemplate.h"

#include "printing/printmessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zg::printing {

namespace {

// fromBytes requires this marker in the root "format" key, and toBytes writes it.
const char *const kFormat = "zhanggui-report";

// One row of the band table: the kind, its key in a band's JSON "type", and the caption as UTF-8
// bytes.
struct BandName
{
    BandType type;
    const char *name;
    const char *caption;
};

// Row order is the order allBandTypes returns and toBytes writes; fromBytes accepts bands in any
// order.
const BandName kBands[] = {
    {BandType::ReportTitle, "reportTitle", "报表标题"},   {BandType::PageHeader, "pageHeader", "页眉"},
    {BandType::ColumnHeader, "columnHeader", "栏目标题"}, {BandType::GroupHeader, "groupHeader", "分组头"},
    {BandType::MasterData, "masterData", "主数据"},       {BandType::GroupFooter, "groupFooter", "分组尾"},
    {BandType::PageFooter, "pageFooter", "页脚"},         {BandType::Summary, "summary", "报表合计"},
};

// Gives the "type" string that readItem accepts back; a value outside the enum falls through to
// "text".
const char *itemTypeName(ItemType t)
{
    switch (t) {
    case ItemType::Text: return "text";
    case ItemType::Line: return "line";
    case ItemType::Rect: return "rect";
    case ItemType::Barcode: return "barcode";
    }
    return "text";
}

// Every read error goes through here, so callers only ever see a ReportError whose text
// msg::damaged builds from the reason.
[[noreturn]] void damaged(const QString &why) { throw ReportError(msg::damaged(why)); }

// A missing key gives def. A key holding a string such as "10", or null, is not a JSON number and
// is rejected instead of converted.
double number(const QJsonObject &o, const char *key, double def)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return def;
    if (!v.isDouble())
        damaged(QStringLiteral("“%1”应为数字").arg(QLatin1String(key)));
    return v.toDouble();
}

// Same rule as number(): missing gives def, and any non-string value throws.
QString text(const QJsonObject &o, const char *key, const QString &def)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return def;
    if (!v.isString())
        damaged(QStringLiteral("“%1”应为文字").arg(QLatin1String(key)));
    return v.toString();
}

// Same rule as number(): missing gives def, and only JSON true/false are accepted.
bool flag(const QJsonObject &o, const char *key, bool def)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return def;
    if (!v.isBool())
        damaged(QStringLiteral("“%1”应为 true 或 false").arg(QLatin1String(key)));
    return v.toBool();
}

// Starts from ReportItem's defaults. w, h, fontSize, align, lineWidth and symbology fall back to
// those defaults, the rest fall back to zero, empty or false, and showText falls back to true.
ReportItem readItem(const QJsonObject &o)
{
    ReportItem it;
    // An item with no "type" key is a text item.
    const QString type = text(o, "type", QStringLiteral("text"));
    if (type == QLatin1String("text"))
        it.type = ItemType::Text;
    else if (type == QLatin1String("line"))
        it.type = ItemType::Line;
    else if (type == QLatin1String("rect"))
        it.type = ItemType::Rect;
    else if (type == QLatin1String("barcode"))
        it.type = ItemType::Barcode;
    else
        damaged(QStringLiteral("未知的对象类型“%1”").arg(type));
    it.x = number(o, "x", 0);
    it.y = number(o, "y", 0);
    it.w = number(o, "w", it.w);
    it.h = number(o, "h", it.h);
    it.text = text(o, "text", QString());
    it.fontFamily = text(o, "font", QString());
    it.fontSize = number(o, "fontSize", it.fontSize);
    it.bold = flag(o, "bold", false);
    it.italic = flag(o, "italic", false);
    it.align = text(o, "align", it.align);
    // The check runs after reading, so a missing key passes with "left", while "Left" or "middle"
    // is rejected.
    if (it.align != QLatin1String("left") && it.align != QLatin1String("center") && it.align != QLatin1String("right"))
        damaged(QStringLiteral("对齐方式“%1”无效").arg(it.align));
    it.frame = flag(o, "frame", false);
    it.wordWrap = flag(o, "wordWrap", false);
    it.format = text(o, "format", QString());
    it.lineWidth = number(o, "lineWidth", it.lineWidth);
    it.symbology = text(o, "symbology", it.symbology);
    it.showText = flag(o, "showText", true);
    // Checked once all keys are read. Negative sizes fail, and font sizes must lie in (0, 200]
    // points, so 0 fails and 200 passes.
    if (it.w < 0 || it.h < 0 || it.fontSize <= 0 || it.fontSize > 200)
        damaged(QStringLiteral("对象的大小或字号无效"));
    return it;
}

QJsonObject writeItem(const ReportItem &it)
{
    // A default item, so that align and lineWidth are written only when they differ from it.
    const ReportItem def;
    QJsonObject o;
    o.insert(QStringLiteral("type"), QLatin1String(itemTypeName(it.type)));
    // Position and size are always written, whatever the kind.
    o.insert(QStringLiteral("x"), it.x);
    o.insert(QStringLiteral("y"), it.y);
    o.insert(QStringLiteral("w"), it.w);
    o.insert(QStringLiteral("h"), it.h);
    if (!it.text.isEmpty())
        o.insert(QStringLiteral("text"), it.text);
    // Font and text-layout keys are written only for text and bar codes. For lines and rectangles
    // they are dropped, and reading back restores the defaults.
    if (it.type == ItemType::Text || it.type == ItemType::Barcode) {
        if (!it.fontFamily.isEmpty())
            o.insert(QStringLiteral("font"), it.fontFamily);
        o.insert(QStringLiteral("fontSize"), it.fontSize);
        if (it.bold)
            o.insert(QStringLiteral("bold"), true);
        if (it.italic)
            o.insert(QStringLiteral("italic"), true);
        if (it.align != def.align)
            o.insert(QStringLiteral("align"), it.align);
        if (it.frame)
            o.insert(QStringLiteral("frame"), true);
        if (it.wordWrap)
            o.insert(QStringLiteral("wordWrap"), true);
        if (!it.format.isEmpty())
            o.insert(QStringLiteral("format"), it.format);
    }
    if (it.type == ItemType::Barcode) {
        // Written even when it equals the default.
        o.insert(QStringLiteral("symbology"), it.symbology);
        if (!it.showText)
            o.insert(QStringLiteral("showText"), false);
    }
    // Any kind may carry a line width: lines, rectangles and text frames.
    if (it.lineWidth != def.lineWidth)
        o.insert(QStringLiteral("lineWidth"), it.lineWidth);
    return o;
}

} // namespace

// Linear scan of kBands; a value with no row gives an empty string.
QString bandTypeName(BandType t)
{
    for (const BandName &b : kBands)
        if (b.type == t)
            return QLatin1String(b.name);
    return QString();
}

// Captions are UTF-8 literals, so they are decoded with fromUtf8.
QString bandCaption(BandType t)
{
    for (const BandName &b : kBands)
        if (b.type == t)
            return QString::fromUtf8(b.caption);
    return QString();
}

QList<BandType> allBandTypes()
{
    QList<BandType> out;
    for (const BandName &b : kBands)
        out << b.type;
    return out;
}

// Returns the first band of that kind. fromBytes rejects duplicates, so a read template has at
// most one. The pointer points into `bands` and must not be kept across changes to that list.
const ReportBand *ReportTemplate::band(BandType t) const
{
    for (const ReportBand &b : bands)
        if (b.type == t)
            return &b;
    return nullptr;
}

ReportBand *ReportTemplate::band(BandType t)
{
    for (ReportBand &b : bands)
        if (b.type == t)
            return &b;
    return nullptr;
}

ReportTemplate ReportTemplate::fromBytes(const QByteArray &bytes)
{
    // Whitespace-only input counts as empty and gets its own message instead of a JSON syntax
    // error.
    if (bytes.trimmed().isEmpty())
        damaged(QStringLiteral("模板内容为空"));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError)
        damaged(QStringLiteral("第 %1 个字节处：%2").arg(err.offset).arg(err.errorString()));
    if (!doc.isObject())
        damaged(QStringLiteral("内容不是一个模板对象"));
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kFormat))
        damaged(QStringLiteral("缺少格式标记“%1”").arg(QLatin1String(kFormat)));
    // toInt(0) turns a missing or non-numeric version into 0, which is reported as missing. A
    // version above kVersion (e.g. 2 while kVersion is 1) gets the separate newerVersion message.
    const int version = root.value(QStringLiteral("version")).toInt(0);
    if (version < 1)
        damaged(QStringLiteral("缺少格式版本"));
    if (version > kVersion)
        throw ReportError(msg::newerVersion(version));

    ReportTemplate t;
    // A missing "page" becomes an empty object, so every page value keeps its default: 210×297 mm
    // with 10 mm margins.
    const QJsonObject page = root.value(QStringLiteral("page")).toObject();
    t.pageWidth = number(page, "width", t.pageWidth);
    t.pageHeight = number(page, "height", t.pageHeight);
    // Margins are either absent or exactly four values, taken in the order left, top, right,
    // bottom.
    const QJsonArray m = page.value(QStringLiteral("margins")).toArray();
    if (!m.isEmpty()) {
        if (m.size() != 4)
            damaged(QStringLiteral("页边距应为四个数字（左、上、右、下）"));
        t.marginLeft = m[0].toDouble();
        t.marginTop = m[1].toDouble();
        t.marginRight = m[2].toDouble();
        t.marginBottom = m[3].toDouble();
    }
    // Read as a double and truncated, so 2.7 becomes 2 columns.
    t.columns = int(number(page, "columns", 1));
    // Width must be 20–2000 mm, height 10–5000 mm and columns 1–20, and the margins must leave
    // printable space. For example, a 50 mm width with left plus right margins of 50 is rejected.
    if (t.pageWidth < 20 || t.pageHeight < 10 || t.pageWidth > 2000 || t.pageHeight > 5000 || t.columns < 1
        || t.columns > 20 || t.marginLeft + t.marginRight >= t.pageWidth || t.marginTop + t.marginBottom >= t.pageHeight)
        damaged(QStringLiteral("纸张大小、栏数或页边距无效"));

    // QJsonObject iterates keys in sorted order, so variables come out sorted by name. A value
    // that is not a string reads as an empty expression.
    const QJsonObject vars = root.value(QStringLiteral("variables")).toObject();
    for (auto it = vars.begin(); it != vars.end(); ++it)
        t.variables.append({it.key(), it.value().toString()});

    // The "bands" key is required but may be an empty array.
    const QJsonValue bandsValue = root.value(QStringLiteral("bands"));
    if (!bandsValue.isArray())
        damaged(QStringLiteral("缺少“bands”"));
    for (const QJsonValue &bv : bandsValue.toArray()) {
        // An entry that is not an object becomes an empty object; its missing type reads as "" and
        // fails as unknown.
        const QJsonObject bo = bv.toObject();
        ReportBand b;
        const QString type = text(bo, "type", QString());
        bool known = false;
        for (const BandName &n : kBands)
            if (type == QLatin1String(n.name)) {
                b.type = n.type;
                known = true;
            }
        if (!known)
            damaged(QStringLiteral("未知的带区类型“%1”").arg(type));
        // Rejecting a second band of the same kind is what lets band() return a single band.
        if (t.band(b.type))
            damaged(QStringLiteral("带区“%1”出现了两次").arg(bandCaption(b.type)));
        b.height = number(bo, "height", b.height);
        // Heights are checked against the page height already read above, so a band can be no
        // taller than the page.
        if (b.height < 0 || b.height > t.pageHeight)
            damaged(QStringLiteral("带区“%1”的高度无效").arg(bandCaption(b.type)));
        b.group = text(bo, "group", QString());
        // A band without "items" reads as an empty array, giving a band with no objects.
        for (const QJsonValue &iv : bo.value(QStringLiteral("items")).toArray())
            b.items << readItem(iv.toObject());
        t.bands << b;
    }
    return t;
}

// The version is always kVersion and the margins are always written. Columns are written only when
// they are not 1, matching the default that fromBytes uses.
QByteArray ReportTemplate::toBytes() const
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), QLatin1String(kFormat));
    root.insert(QStringLiteral("version"), kVersion);
    QJsonObject page;
    page.insert(QStringLiteral("width"), pageWidth);
    page.insert(QStringLiteral("height"), pageHeight);
    page.insert(QStringLiteral("margins"), QJsonArray{marginLeft, marginTop, marginRight, marginBottom});
    if (columns != 1)
        page.insert(QStringLiteral("columns"), columns);
    root.insert(QStringLiteral("page"), page);
    if (!variables.isEmpty()) {
        QJsonObject vars;
        // QJsonObject keeps one value per key, so two variables with the same name are written
        // once, with the later value.
        for (const auto &v : variables)
            vars.insert(v.first, v.second);
        root.insert(QStringLiteral("variables"), vars);
    }
    QJsonArray bandArray;
    // Bands in their fixed order, whatever order they were added in.
    for (const BandName &n : kBands) {
        // band() returns the first band of a kind, so only one band per kind is written.
        const ReportBand *b = band(n.type);
        if (!b)
            continue;
        QJsonObject bo;
        bo.insert(QStringLiteral("type"), QLatin1String(n.name));
        bo.insert(QStringLiteral("height"), b->height);
        if (!b->group.isEmpty())
            bo.insert(QStringLiteral("group"), b->group);
        QJsonArray items;
        for (const ReportItem &it : b->items)
            items.append(writeItem(it));
        bo.insert(QStringLiteral("items"), items);
        bandArray.append(bo);
    }
    root.insert(QStringLiteral("bands"), bandArray);
    // QJsonDocument writes object keys sorted, so equal templates give identical bytes.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace zg::printing
