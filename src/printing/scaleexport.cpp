/*
 * Builds the goods files that shop scales import. kModels gives each model its drop-down name,
 * file extension and save-dialog filter. scaleLine formats one goods in the model's layout, and
 * buildScaleFile joins the lines with kScaleLineEnd and converts the whole text to GB18030 through
 * iconv. scaleExportRows narrows a goods list to five-character codes, scaleGoodsOf turns those
 * rows into the ScaleGoods that buildScaleFile reads, and scalemsg holds the operator texts.
 */
#include "printing/scaleexport.h"


#include <iconv.h>
#include <stdexcept>

namespace zg::printing {

namespace {

// Decodes the UTF-8 literals used for model names and messages.
QString S(const char *s) { return QString::fromUtf8(s); }

struct ModelRow
{
    ScaleModel model;
    const char *name;
    const char *extension;
    const char *filter;
};

// Row order is the drop-down order, and the first row is row()'s fallback.
const ModelRow kModels[] = {
    {ScaleModel::Toledo, "托利多", ".txt", "Text files (*.txt)"},
    {ScaleModel::Dingjian, "顶尖", ".csv", "Files (*.csv)"},
    {ScaleModel::DigiSm80, "DIGI SM-80", ".scl", "Files (*.scl)"},
    {ScaleModel::Taihang, "太航", ".txt", "Text files (*.txt)"},
    {ScaleModel::Ishida, "石田", ".txt", "Text files (*.txt)"},
};

// A model value that has no row gets the first row.
const ModelRow &row(ScaleModel m)
{
    for (const ModelRow &r : kModels)
        if (r.model == m)
            return r;
    return kModels[0];
}

/// The price as "00000.00": at least five whole digits, two decimals.
QString paddedPrice(const Price &p)
{
    // If toString(2) gives "12.50", the point is at index 2, so three zeros are prepended to make
    // "00012.50". Five or more whole digits are left unpadded.
    QString text = p.abs().toString(2);
    const int whole = int(text.indexOf(QLatin1Char('.')));
    if (whole < 5)
        text.prepend(QString(5 - whole, QLatin1Char('0')));
    return p.roundedTo(2).isNegative() ? QLatin1Char('-') + text : text;
}

// Accepts only ASCII 0–9, so full-width digits fail; an empty code fails too.
bool digitsOnly(const QString &code)
{
    if (code.isEmpty())
        return false;
    for (const QChar ch : code)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

/// GB18030 bytes of `text`: the code page scales' import programs read
/// (GBK for every character GBK has).
QByteArray toGb18030(const QString &text)
{
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    if (cd == iconv_t(-1))
        throw std::runtime_error("GB18030 conversion is not available");
    QByteArray in = text.toUtf8();
    // No character's GB18030 form is more than 4/3 the length of its UTF-8 form. Twice the input
    // size therefore always fits, and a single iconv call converts everything.
    QByteArray out(in.size() * 2 + 16, '\0');
    char *src = in.data();
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // The descriptor is closed before the result is checked, so the throw below does not leak it.
    iconv_close(cd);
    if (rc == size_t(-1))
        throw std::runtime_error("text cannot be written in GB18030");
    // Trims the buffer to the bytes iconv actually wrote.
    out.resize(out.size() - qsizetype(dstLeft));
    return out;
}

} // namespace

QStringList scaleModelNames()
{
    QStringList names;
    for (const ModelRow &r : kModels)
        names << S(r.name);
    return names;
}

// Exact, case-sensitive match against the drop-down names.
std::optional<ScaleModel> scaleModelOf(const QString &name)
{
    for (const ModelRow &r : kModels)
        if (name == S(r.name))
            return r.model;
    return std::nullopt;
}

QString scaleFileExtension(ScaleModel m) { return S(row(m).extension); }

QString scaleFileFilter(ScaleModel m)
{
    return S(row(m).filter);
}

QString scaleLine(ScaleModel m, int position, const ScaleGoods &g)
{
    const QString &c = g.code;
    const QString &n = g.name;
    const QString p = g.price.toString();
    const QString padded = paddedPrice(g.price);
    // With "00012.50" this gives P7 "0001250" and P5 "00012". P5 is the whole part only when there
    // is no sign and there are exactly five whole digits.
    const QString p7 = QString(padded).remove(QLatin1Char('.'));
    const QString p5 = padded.left(5);
    switch (m) {
    case ScaleModel::Toledo:
        return c + S(",") + c + S(",0,") + p + S(",0,0,0,0,0,0,0,0,0,") + n + S(",");
    case ScaleModel::Dingjian:
        return QString::number(position) + S(",") + n + S(",0,") + c + S(",0,") + p7 +
               S(",4,0,0.000,0,0,0.000,0,0,0,0,0,0,0");
    case ScaleModel::DigiSm80:
        return S("0") + c + p7 + S("01") + S("24") + c + p5 + S("0") + S("000") + n + S("@") + S(" @");
    case ScaleModel::Taihang:
        return c + S(",") + S("24") + c + S(",") + n + S(",") + p + S(",0,0,0,0,0,22,0,0,0,0,0,????????");
    case ScaleModel::Ishida: {
        const Price hundredfold = Price::fromUnits(g.price.units() * 100);
        return c + S(",") + S("0,") + S("24,") + hundredfold.toString() + S(",") + S("0,") + c + S(",") + S("2,") + n;
    }
    }
    // Reached only for a value outside the enum.
    return {};
}

ScaleFile buildScaleFile(ScaleModel m, const QList<ScaleGoods> &goods)
{
    ScaleFile f;
    QString text;
    // `i` counts every goods, skipped ones included, so positions follow the list. If the second
    // goods is skipped, the third is still written as position 3.
    for (int i = 0; i < goods.size(); ++i) {
        const ScaleGoods &g = goods.at(i);
        if (g.code.size() != 5)
            continue;
        // The digit check applies only to codes that passed the length test. On failure the loop
        // stops and the earlier lines stay in `text`.
        if (!digitsOnly(g.code)) {
            f.badRow = i;
            break;
        }
        text += scaleLine(m, i + 1, g) + QLatin1String(kScaleLineEnd);
        ++f.lines;
    }
    f.bytes = toGb18030(text);
    return f;
}

framework::RowSet scaleExportRows(const framework::RowSet &goodsList)
{
    const QStringList columns{S("GoodsId"), S("Code"), S("BarCode"), S("Name"), S("Unit1"), S("SPrice1"), S("CPrice")};
    QList<QVariantList> out;
    for (int r = 0; r < goodsList.rowCount(); ++r) {
        if (goodsList.value(r, S("Code")).toString().size() != 5)
            continue;
        QVariantList values;
        for (const QString &col : columns)
            values << (goodsList.hasColumn(col) ? goodsList.value(r, col) : QVariant());
        out << values;
    }
    framework::RowSet rows;
    rows.setData(columns, out);
    return rows;
}

// No filtering here; buildScaleFile applies the five-character rule.
QList<ScaleGoods> scaleGoodsOf(const framework::RowSet &rows)
{
    QList<ScaleGoods> goods;
    for (int r = 0; r < rows.rowCount(); ++r)
        goods << ScaleGoods{rows.value(r, S("Code")).toString(), rows.value(r, S("Name")).toString(),
                            Price::fromDb(rows.value(r, S("SPrice1")))};
    return goods;
}

namespace scalemsg {
QString note()
{
    return S("说明：请先在货品资料中查找出电子秤货品，再进入该模块。不用导出的货品请删除。另外，货品代码为5位的货品才能导出到电子秤；"
             "电子秤货品的条形码只能用数字编码。");
}
QString nothing() { return S("没有可以导出的数据！"); }
QString noModel() { return S("请选择电子秤型号！"); }
QString badCode(const QString &code)
{
    return S("导出失败！货品代码有非数字编码。电子秤货品代码只能用数字编码。\n货品代码：") + code;
}
QString done() { return S("导出电子秤数据成功！"); }
QString saveTitle() { return S("保存导出文件"); }
} // namespace scalemsg

} // namespace zg::printing
