/*
 * Turns JSON text into Bill objects that BillEngine can save. parseDocument splits the text into
 * bill objects. toBill checks the top-level keys, finds the kind by BillID and loads the stored
 * bill when a number is given. It then lets applyHead and applyLine map each key onto a column of
 * the kind's master or detail table, converting values by declared type in columnValue. A
 * reference column ending in Id is given instead by the referenced table's Code, under the alias
 * that codeKey derives, and idOf resolves it. Goods lines are completed as the bill form completes
 * a typed line (cost, packs, prices, amount). Looked-up ids and goods are cached per instance, and
 * every refusal throws BillJsonError with a message naming the place.
 */
#include "billjson.h"

#include "billengine.h"
#include "billkind.h"
#include "db/connection.h"
#include "db/schema.h"
#include "linecalc.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace zg::bills {

namespace {

// Turns a UTF-8 literal into a QString; the Chinese message texts and the column names all go
// through it.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Columns the engine or other bills write; a file that gives them would
// contradict the figures they stand for.
const char *const MaintainedHead[] = {"Amount", "Operator", "TakeAmount", "ReturnAmount", "IsFinish", "SBillNo"};
// Goods-line columns a file may not give; applyLine checks this list only for kinds whose line key
// is Goods.
const char *const MaintainedLine[] = {"BillNo", "TakeQty", "ReturnQty"};

// Case-insensitive membership test over a C array; callers pass std::size of the array as n.
bool isOneOf(const QString &name, const char *const *list, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (name.compare(QLatin1String(list[i]), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

/// What a referring column names, for messages: "供应商" for B_Supplier.
QString nounOf(const QString &table)
{
    // Keyed by lower-case table name and looked up lowered; a table not listed falls back to its
    // own name, as given.
    static const QHash<QString, QString> nouns{
        {S("b_supplier"), S("供应商")}, {S("b_client"), S("客户")},     {S("b_store"), S("仓库")},
        {S("b_goods"), S("货品")},      {S("b_employ"), S("职员")},     {S("b_department"), S("部门")},
        {S("b_bank"), S("帐户")},       {S("b_paytype"), S("付款方式")}};
    return nouns.value(table.toLower(), table);
}

/// The key of an object matching `name` without regard to case; empty when
/// there is none.
bool hasKey(const QJsonObject &o, const QString &name)
{
    // Used to tell whether the file gave a column itself, so that a derived value never overwrites
    // one the file supplied.
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QJsonValue valueOf(const QJsonObject &o, const QString &name)
{
    // The first key matching without regard to case wins; Undefined, not Null, when there is none,
    // so callers can tell an absent key from an explicit null.
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return QJsonValue(QJsonValue::Undefined);
}

// Renders the offending value for a message: strings quoted, numbers with 17 significant digits so
// the exact double shows, arrays as [...], anything else as {...}.
QString shown(const QJsonValue &v)
{
    if (v.isString())
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? S("true") : S("false");
    return v.isArray() ? S("[...]") : S("{...}");
}

/// A JSON value as the value of a column of its declared type; `where`
/// names the place for the message ("表头", "第2行").
QVariant columnValue(const db::ColumnDef &col, const QJsonValue &v, const QString &where)
{
    // Builds the error without throwing it; each caller throws the result.
    auto refuse = [&](const QString &need) -> BillJsonError {
        return BillJsonError(S("%1的栏目 %2 需要%3，不是 %4").arg(where, col.name, need, shown(v)));
    };
    // An explicit null clears the column whatever its type: an invalid QVariant.
    if (v.isNull())
        return QVariant();
    // Accepts a JSON number or a numeric string (trimmed), and refuses NaN and infinity; " 12.5 "
    // gives 12.5, "abc" is refused with the wording `need`.
    auto number = [&](const QString &need) {
        double d = 0;
        bool ok = v.isDouble();
        if (ok)
            d = v.toDouble();
        else if (v.isString())
            d = v.toString().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw refuse(need);
        return d;
    };
    switch (col.type) {
    case db::ColType::Int:
    case db::ColType::BigInt:
    case db::ColType::Identity:
    case db::ColType::Bit: {
        // Only Bit columns take JSON true and false, as 1 and 0.
        if (col.type == db::ColType::Bit && v.isBool())
            return v.toBool() ? 1 : 0;
        const QString need = col.type == db::ColType::Bit ? S("0 或 1") : S("整数");
        const double d = number(need);
        // A fraction such as 2.5 is refused; beyond 9e15 doubles stop holding every integer
        // exactly; a Bit of 2 is refused.
        if (d != std::floor(d) || std::fabs(d) > 9e15 || (col.type == db::ColType::Bit && d != 0 && d != 1))
            throw refuse(need);
        if (col.type == db::ColType::BigInt)
            return qlonglong(d);
        // Int, Identity and Bit must fit a 32-bit int: 3000000000 passes the check above but is
        // refused here.
        if (std::fabs(d) > 2147483647.0)
            throw refuse(need);
        return int(d);
    }
    case db::ColType::Money:
    case db::ColType::Qty:
    case db::ColType::Price:
    case db::ColType::Rate: {
        // Decimal text is taken digit for digit, a JSON number as the
        // decimal it spells; both at the column's scale.
        const double d = number(S("数字"));
        // A string goes to stored as its trimmed text, so "0.1" keeps its decimal digits instead
        // of passing through a double; number() still ran first only to validate it.
        return col.stored(v.isString() ? QVariant(v.toString().trimmed()) : QVariant(d));
    }
    case db::ColType::Float:
        // Float columns take the double as it is, with no scale applied.
        return number(S("数字"));
    case db::ColType::Text:
    case db::ColType::Memo: {
        if (!v.isString())
            throw refuse(S("文本"));
        const QString s = v.toString();
        // The length is counted in QString units and checked only for Text with a positive length;
        // Memo has no bound here.
        if (col.type == db::ColType::Text && col.length > 0 && s.size() > col.length)
            throw BillJsonError(S("%1的栏目 %2 最多 %3 个字符").arg(where, col.name).arg(col.length));
        return s;
    }
    case db::ColType::Date: {
        const QString s = v.isString() ? v.toString().trimmed() : QString();
        // Exactly ten characters and a valid ISO date; a form without leading zeros fails on
        // length alone.
        if (s.size() != 10 || !QDate::fromString(s, Qt::ISODate).isValid())
            throw refuse(S("日期 YYYY-MM-DD"));
        return s;
    }
    case db::ColType::DateTime: {
        const QString s = v.isString() ? v.toString().trimmed() : QString();
        // The format is exact, seconds included; a value without seconds is refused.
        if (!QDateTime::fromString(s, S("yyyy-MM-dd HH:mm:ss")).isValid())
            throw refuse(S("时间 YYYY-MM-DD HH:MM:SS"));
        return s;
    }
    case db::ColType::Blob:
        // Blob, and any type that does not return above, ends in the refusal below.
        break;
    }
    throw BillJsonError(S("%1的栏目 %2 不能从文件给出").arg(where, col.name));
}

const db::TableDef &tableOf(const QString &name)
{
    // Throws instead of returning null, so callers can use the table without checking.
    const db::TableDef *t = db::Schema::account().table(name);
    if (!t)
        throw BillJsonError(S("数据字典中没有表 %1").arg(name));
    return *t;
}

QString kindList()
{
    QStringList names;
    // Sorted kind names joined with the Chinese list comma, quoted in the messages that name the
    // allowed BillIDs.
    for (const BillKind *k : billKinds())
        names << k->name;
    std::sort(names.begin(), names.end());
    return names.join(S("、"));
}

} // namespace

BillJson::BillJson(BillEngine &engine) : m_engine(engine) {}

QList<QJsonObject> BillJson::parseDocument(const QByteArray &textIn)
{
    QByteArray text = textIn;
    // The three UTF-8 byte-order-mark bytes are removed before parsing, so the error offset below
    // counts bytes of the text without them.
    if (text.startsWith("\xEF\xBB\xBF")) // a byte-order mark some editors write
        text.remove(0, 3);
    QJsonParseError pe;
    const QJsonDocument d = QJsonDocument::fromJson(text, &pe);
    if (pe.error != QJsonParseError::NoError)
        throw BillJsonError(S("不是有效的 JSON：%1（第 %2 个字节）").arg(pe.errorString()).arg(pe.offset));
    // A single object is treated as a list of one bill.
    if (d.isObject())
        return {d.object()};
    if (!d.isArray())
        throw BillJsonError(S("文件应为一张单据（对象）或单据的列表（数组）"));
    const QJsonArray a = d.array();
    // An empty array is refused, as is any item that is not an object (reported by its 1-based
    // position).
    if (a.isEmpty())
        throw BillJsonError(S("文件中没有单据"));
    QList<QJsonObject> out;
    for (int i = 0; i < a.size(); ++i) {
        if (!a[i].isObject())
            throw BillJsonError(S("列表的第 %1 项不是单据对象").arg(i + 1));
        out << a[i].toObject();
    }
    return out;
}

QString BillJson::codeKey(const QString &table, const QString &column)
{
    const db::TableDef *t = db::Schema::account().table(table);
    const db::ColumnDef *c = t ? t->column(column) : nullptr;
    // An alias exists only for a column that declares a referenced table, whose name ends in "Id",
    // and whose referenced table has a Code column; such a column SupplierId gives "SupplierCode".
    if (!c || c->refTable.isEmpty() || !c->name.endsWith(QLatin1String("Id")))
        return {};
    const db::TableDef *ref = db::Schema::account().table(c->refTable);
    if (!ref || !ref->column(S("Code")))
        return {};
    const QString key = c->name.chopped(2) + S("Code");
    // Empty when the table already has a real column with the alias name, so that column is never
    // taken for a code.
    return t->column(key) ? QString() : key; // a real column of that name keeps its meaning
}

Bill BillJson::toBill(const QJsonObject &o)
{
    static const QStringList topKeys{S("BillID"), S("BillNo"), S("head"), S("lines")};
    // Top-level keys are matched case-sensitively, unlike head and line keys.
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        if (!topKeys.contains(it.key()))
            throw BillJsonError(S("单据中有未知的键 \"%1\"（可用：BillID、BillNo、head、lines）").arg(it.key()));

    const QJsonValue id = o.value(S("BillID"));
    if (!id.isString() || id.toString().isEmpty())
        throw BillJsonError(S("单据缺少单据类型 BillID（可用：%1）").arg(kindList()));
    const BillKind *kind = nullptr;
    for (const BillKind *k : billKinds())
        if (k->name == id.toString())
            kind = k;
    if (!kind)
        throw BillJsonError(S("未知的单据类型 \"%1\"（可用：%2）").arg(id.toString(), kindList()));
    // A stock check is refused outright, whatever else the object holds.
    if (kind->name == S("Check"))
        throw BillJsonError(S("盘点单要在程序中盘点并审核，不能从文件过帐"));

    const QJsonValue headValue = o.value(S("head"));
    // head and lines may be absent; toObject and toArray of an absent value give an empty object
    // and an empty array.
    if (!headValue.isUndefined() && !headValue.isObject())
        throw BillJsonError(S("head 应为对象"));
    const QJsonObject head = headValue.toObject();
    const QJsonValue linesValue = o.value(S("lines"));
    if (!linesValue.isUndefined() && !linesValue.isArray())
        throw BillJsonError(S("lines 应为数组"));
    const QJsonArray lines = linesValue.toArray();
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].isObject())
            throw BillJsonError(S("lines 的第 %1 项不是对象").arg(i + 1));

    QString billNo;
    // The number may be given at the top and in the head; null or absent values are skipped, and
    // two non-empty values must agree after trimming.
    for (const QJsonValue &v : {o.value(S("BillNo")), valueOf(head, S("BillNo"))}) {
        if (v.isUndefined() || v.isNull())
            continue;
        if (!v.isString())
            throw BillJsonError(S("单号 BillNo 应为文本"));
        const QString no = v.toString().trimmed();
        if (!billNo.isEmpty() && no != billNo)
            throw BillJsonError(S("单据给出了两个不同的单号 %1 和 %2").arg(billNo, no));
        billNo = no;
    }

    Bill bill(*kind);
    QList<BillRow> stored;
    if (!billNo.isEmpty()) {
        bool found = false;
        // A number means editing the stored bill; its lines are kept in `stored` so that file
        // lines can start from them. Without a number the bill is new.
        bill = m_engine.LoadBill(*kind, billNo, &found);
        if (!found)
            throw BillJsonError(S("没有单号为 %1 的%2").arg(billNo, kind->moduleName));
        stored = bill.lines;
    }
    applyHead(bill, head);

    // An edited bill whose file has no "lines" key keeps its stored lines; a new bill, or a file
    // that gives lines, gets exactly the file's lines.
    if (!linesValue.isUndefined() || billNo.isEmpty()) {
        bill.lines.clear();
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject given = lines[i].toObject();
            BillRow line;
            const QJsonValue item = valueOf(given, S("ItemNo"));
            // A line whose numeric ItemNo equals a stored line's starts as a copy of that line, so
            // columns it does not give keep their stored values; an ItemNo of 2.5 matches none,
            // and the line starts empty.
            if (item.isDouble())
                for (const BillRow &s : std::as_const(stored))
                    if (s.integer(S("ItemNo")) == item.toDouble()) {
                        line = s;
                        break;
                    }
            applyLine(*kind, line, given, i + 1);
            bill.lines << line;
        }
    }

    // Lines without an ItemNo are not checked; any ItemNo that appears twice is refused.
    QSet<int> items;
    for (const BillRow &l : std::as_const(bill.lines)) {
        if (l.isEmpty(S("ItemNo")))
            continue;
        if (items.contains(l.integer(S("ItemNo"))))
            throw BillJsonError(S("行号 ItemNo %1 出现了两次").arg(l.integer(S("ItemNo"))));
        items.insert(l.integer(S("ItemNo")));
    }
    return bill;
}

void BillJson::applyHead(Bill &bill, const QJsonObject &head)
{
    const db::TableDef &t = tableOf(bill.kind().masterTable);
    // Maps each lower-cased alias to its referring column, so a head key such as "suppliercode"
    // lands on SupplierId.
    QHash<QString, const db::ColumnDef *> byCode; // lower-case code key -> referring column
    for (const db::ColumnDef &col : t.columns) {
        const QString key = codeKey(t.name, col.name);
        if (!key.isEmpty())
            byCode.insert(key.toLower(), &col);
    }
    const QString where = S("表头");
    for (auto it = head.constBegin(); it != head.constEnd(); ++it) {
        const QString key = it.key();
        if (const db::ColumnDef *ref = byCode.value(key.toLower())) {
            const QJsonValue v = it.value();
            // A null or blank code clears the reference instead of failing here, leaving the
            // kind's own checks to report what is missing.
            if (v.isNull() || (v.isString() && v.toString().trimmed().isEmpty())) {
                bill.head.setValue(ref->name, QVariant()); // the kind's checks name what is missing
                continue;
            }
            if (!v.isString())
                throw BillJsonError(S("表头的 %1 应为%2的代码文本，不是 %3").arg(key, nounOf(ref->refTable), shown(v)));
            const QVariant idValue = idOf(ref->refTable, ref->refColumn, v.toString().trimmed());
            if (idValue.isNull())
                throw BillJsonError(S("没有代码为 %1 的%2（表头 %3）").arg(v.toString().trimmed(), nounOf(ref->refTable), key));
            bill.head.setValue(ref->name, idValue);
            continue;
        }
        const db::ColumnDef *col = t.column(key);
        if (!col)
            throw BillJsonError(S("%1的表头没有栏目 %2").arg(bill.kind().moduleName, key));
        // A BillNo in the head was already taken in toBill as the stored bill's number.
        if (col->name == S("BillNo"))
            continue; // taken as the number of the stored bill
        // A payment's amount is typed, not computed.
        const bool typedAmount = bill.kind().headAmount == HeadAmount::Typed && col->name == S("Amount");
        // Amount may be given only for kinds whose head amount is Typed; the other maintained
        // columns never.
        if (!typedAmount && isOneOf(col->name, MaintainedHead, std::size(MaintainedHead)))
            throw BillJsonError(S("表头的 %1 由系统计算，不能在文件中给出").arg(col->name));
        const QString alias = codeKey(t.name, col->name);
        // A column that has a code alias must be given by that alias; its Id key is refused.
        if (!alias.isEmpty())
            throw BillJsonError(S("表头的 %1 请用 %2 给出%3的代码").arg(col->name, alias, nounOf(col->refTable)));
        bill.head.setValue(col->name, columnValue(*col, it.value(), where));
    }
}

void BillJson::applyLine(const BillKind &kind, BillRow &line, const QJsonObject &given, int lineNo)
{
    const db::TableDef &t = tableOf(kind.detailTable);
    const QString where = S("第%1行").arg(lineNo);
    // The goods of the stored line this line started from, compared later to tell whether the file
    // changed the goods.
    const int storedGoods = line.integer(S("GoodsId"));
    for (auto it = given.constBegin(); it != given.constEnd(); ++it) {
        const QString key = it.key();
        // Code is turned into GoodsId for every kind, before the detail table's columns are looked
        // at.
        if (key.compare(S("Code"), Qt::CaseInsensitive) == 0) {
            if (!it.value().isString() || it.value().toString().trimmed().isEmpty())
                throw BillJsonError(S("%1的货品代码 Code 应为文本，不是 %2").arg(where, shown(it.value())));
            line.setValue(S("GoodsId"), goodsByCode(it.value().toString().trimmed(), lineNo).id);
            continue;
        }
        const db::ColumnDef *col = t.column(key);
        if (!col)
            throw BillJsonError(S("%1的明细没有栏目 %2").arg(kind.moduleName, key));
        // For lines not keyed by goods every detail column is taken, maintained ones included;
        // only the kind's line key column is then required.
        if (kind.lineKey != LineKey::Goods) {
            // Settlement and category lines are taken as given.
            line.setValue(col->name, columnValue(*col, it.value(), where));
            continue;
        }
        if (col->name == S("GoodsId"))
            throw BillJsonError(S("%1的货品请用 Code 给出货品代码").arg(where));
        if (isOneOf(col->name, MaintainedLine, std::size(MaintainedLine)))
            throw BillJsonError(S("%1的栏目 %2 由系统维护，不能在文件中给出").arg(where, col->name));
        line.setValue(col->name, columnValue(*col, it.value(), where));
    }
    if (kind.lineKey != LineKey::Goods) {
        if (line.isEmpty(kind.lineKeyColumn()))
            throw BillJsonError(S("%1没有 %2").arg(where, kind.lineKeyColumn()));
        return;
    }
    if (line.isEmpty(S("GoodsId")))
        throw BillJsonError(S("%1没有货品代码 Code").arg(where));

    // The line as the bill form completes a typed line.
    const int goodsId = line.integer(S("GoodsId"));
    const Goods *g = &goodsById(goodsId);
    const bool newGoods = goodsId != storedGoods;
    auto derived = [&](const char *column, const QVariant &value) {
        // Sets a column only when the detail table has it and the file did not give it.
        if (t.column(S(column)) && !hasKey(given, S(column)))
            line.setValue(S(column), value);
    };
    // The cost is refreshed when the goods changed or the line has none, so a kept stored line
    // keeps its cost.
    if (newGoods || line.isEmpty(S("CPrice")))
        derived("CPrice", g->cost.roundedTo(4).toDb()); // the cost as a line shows it, to 4 places
    // unitRate is positive only when readGoods found a named pack unit holding more than one basic
    // unit.
    if (g->unitRate.isPositive()) {
        // Whole packs and odd units follow the quantity.
        const Packs p = splitPacks(line.qty(S("Quantity")), g->unitRate);
        derived("PackQty", p.PackQty.toDb());
        derived("OddmentQty", p.OddmentQty.toDb());
        derived("UnitRate", g->unitRate.toDb());
    }
    // An Amount given in the file stands as typed, and no prices are derived from it.
    if (hasKey(given, S("Amount")))
        return;
    if (!t.column(S("Price"))) {
        // Transfers move goods at their cost.
        line.setValue(S("Amount"), (line.price(S("CPrice")) * line.qty(S("Quantity"))).toCents());
        return;
    }
    LineValues v;
    v.UnitRate = g->unitRate;
    v.Quantity = line.qty(S("Quantity"));
    v.Price = line.price(S("Price"));
    v.TPrice = line.price(S("TPrice"));
    v.TaxRate = line.rate(S("TaxRate"));
    v.Discount = line.rate(S("Discount"));
    // Calculation starts from the taxed price only when the file gives TPrice without Price; the
    // Quantity pass then yields the Amount.
    const bool fromTaxed = hasKey(given, S("TPrice")) && !hasKey(given, S("Price"));
    CalcLine(v, fromTaxed ? LineField::TPrice : LineField::Price);
    CalcLine(v, LineField::Quantity);
    // The Amount is always the calculated one, while the prices are filled only where the file
    // left them out.
    line.setValue(S("Amount"), v.Amount);
    derived("Price", v.Price.toDb());
    derived("TPrice", v.TPrice.toDb());
    if (g->unitRate.isPositive())
        derived("PPrice", v.PPrice.toDb());
}

QVariant BillJson::idOf(const QString &table, const QString &keyColumn, const QString &code)
{
    // Keyed by table and code; a miss is cached as a null variant, so an unknown code is queried
    // once per instance.
    const QString cacheKey = table + QLatin1Char('\n') + code;
    auto it = m_ids.constFind(cacheKey);
    if (it != m_ids.constEnd())
        return it.value();
    // Table and key column come from the schema's declared reference; the
    // code is bound.
    const QVariant v = m_engine.connection().scalar(S("SELECT %1 FROM %2 WHERE Code = :code").arg(keyColumn, table),
                                                    {{S("code"), code}});
    m_ids.insert(cacheKey, v.isValid() ? v : QVariant());
    return v.isValid() ? v : QVariant();
}

const BillJson::Goods &BillJson::goodsByCode(const QString &code, int lineNo)
{
    auto it = m_goodsByCode.constFind(code);
    // m_goodsByCode maps a code to an id, and the record itself lives in m_goods, which goodsById
    // shares.
    if (it != m_goodsByCode.constEnd())
        return m_goods[it.value()];
    bool found = false;
    const Goods &g = readGoods(S("Code = :key"), code, &found);
    if (!found)
        throw BillJsonError(S("第%1行：没有代码为 %2 的货品").arg(lineNo).arg(code));
    m_goodsByCode.insert(code, g.id);
    return g;
}

const BillJson::Goods &BillJson::goodsById(int id)
{
    auto it = m_goods.constFind(id);
    if (it != m_goods.constEnd())
        return it.value();
    bool found = false;
    const Goods &g = readGoods(S("GoodsId = :key"), id, &found);
    if (!found) // a stored line whose goods is gone: the references forbid it
        throw BillJsonError(S("没有编号为 %1 的货品").arg(id));
    return g;
}

const BillJson::Goods &BillJson::readGoods(const QString &condition, const QVariant &value, bool *found)
{
    // The empty record returned when nothing matches; both callers throw before using it.
    static const Goods none;
    QSqlQuery q = m_engine.connection().exec(S("SELECT GoodsId, UnitRate, Unit2, CPrice FROM B_Goods WHERE ") + condition,
                                             {{S("key"), value}});
    *found = q.next();
    if (!*found)
        return none;
    Goods g;
    g.id = q.value(0).toInt();
    // A pack unit counts when it is named and holds more than one basic unit.
    const Rate rate = Rate::fromDb(q.value(1));
    // Without a named second unit, or with a rate of one or less, the rate stays empty, which
    // turns off pack splitting in applyLine.
    g.unitRate = !q.value(2).toString().trimmed().isEmpty() && rate > Rate::whole(1) ? rate : Rate();
    g.cost = Price::fromDb(q.value(3));
    // Stored under its id, so a later goodsById or goodsByCode for the same goods needs no query.
    return m_goods.insert(g.id, g).value();
}

} // namespace zg::bills
