/*
 * Imports master data and opening stock from a tabular source into account tables. checkImport
 * first rejects a mapping that lacks required fields, or a source with repeated codes or names.
 * Importer then turns each source row into a RowPlan: convert fits every mapped cell to its
 * column's schema type, and plan checks emptiness, uniqueness, references and stock rules.
 * Accepted plans are written with cached INSERTs. importBaseData runs the check, then planning and
 * writing, inside one transaction and logs a line per non-empty row. previewImport runs only the
 * planning, so it shows the same refusals without writing anything.
 */
#include "baseimport.h"

#include "bills/posting.h"
#include "db/connection.h"
#include "db/decimal.h"
#include "db/schema.h"
#include "framework/dictionary.h"
#include "framework/pinyin.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <optional>

namespace zg::maintenance {

using db::ColType;
using db::ColumnDef;
using db::TableDef;

namespace {

const QString kCheckFailed = QStringLiteral("数据检查失败！原因：");

/// What the source check of a kind asks: the word naming its records in
/// messages, whether the name is checked for repeats too, and the word of
/// the name field ("名称", "姓名").
struct CheckRule
{
    QString table;
    QString noun;
    QString nameWord;
    // With nameRepeats set, Name is also checked for repeats in the source and against existing
    // rows.
    bool nameRepeats = false;
};

// Kinds without a rule (the category tables and B_VIPCards) get fixed words in checkImport and in
// Importer; opening stock is handled apart.
const QList<CheckRule> &checkRules()
{
    static const QList<CheckRule> rules = {
        {QStringLiteral("B_Goods"), QStringLiteral("货品"), QStringLiteral("名称"), false},
        {QStringLiteral("B_Supplier"), QStringLiteral("供应商"), QStringLiteral("名称"), true},
        {QStringLiteral("B_Client"), QStringLiteral("客户"), QStringLiteral("名称"), true},
        {QStringLiteral("B_Store"), QStringLiteral("仓库"), QStringLiteral("名称"), true},
        {QStringLiteral("B_Employ"), QStringLiteral("员工"), QStringLiteral("姓名"), false},
    };
    return rules;
}

// Linear search; null when the table has no rule.
const CheckRule *checkRule(const QString &table)
{
    for (const CheckRule &r : checkRules())
        if (r.table == table)
            return &r;
    return nullptr;
}

/// Running figures that bills keep, never import targets; the opening
/// value beside each becomes the running one too.
const QHash<QString, QString> &runningFigures()
{
    // Keys are "Table.Column". targetFields hides every key from the import, and planRecord copies
    // a mapped opening column into its running column; for example, an imported FirstReceive of 50
    // also sets Receive to 50. An empty value means the goods figure is only hidden.
    static const QHash<QString, QString> f = {
        {QStringLiteral("B_Client.Receive"), QStringLiteral("FirstReceive")},
        {QStringLiteral("B_Client.PreReceive"), QStringLiteral("FirstPreReceive")},
        {QStringLiteral("B_Supplier.Payable"), QStringLiteral("FirstPay")},
        {QStringLiteral("B_Supplier.PrePay"), QStringLiteral("FirstPrePay")},
        {QStringLiteral("B_Goods.CPrice"), QString()},
        {QStringLiteral("B_Goods.EndBuy"), QString()},
        {QStringLiteral("B_Goods.EndSale"), QString()},
        {QStringLiteral("B_Goods.SPMakeQty"), QString()},
    };
    return f;
}

/// Captions of the kinds the dictionary has no view for.
QList<TargetField> builtInFields(const ImportTarget &t)
{
    if (t.table == QLatin1String("B_VIPCards"))
        return {{QStringLiteral("CardNo"), QStringLiteral("会员卡号")},
                {QStringLiteral("CardType"), QStringLiteral("卡类型")},
                {QStringLiteral("DiscountType"), QStringLiteral("折扣方式")},
                {QStringLiteral("Discount"), QStringLiteral("折扣率")},
                {QStringLiteral("PriceLevel"), QStringLiteral("价格级别")},
                {QStringLiteral("HandOutDate"), QStringLiteral("发卡日期")},
                {QStringLiteral("ValidDate"), QStringLiteral("有效日期")},
                {QStringLiteral("Amount"), QStringLiteral("卡内余额")},
                {QStringLiteral("CardState"), QStringLiteral("状态")},
                {QStringLiteral("HolderName"), QStringLiteral("持卡人")},
                {QStringLiteral("HolderId"), QStringLiteral("证件号码")},
                {QStringLiteral("HolderTel"), QStringLiteral("联系电话")},
                {QStringLiteral("HolderAddr"), QStringLiteral("联系地址")},
                {QStringLiteral("Birthday"), QStringLiteral("生日")}};
    // Every other kind without a view is taken as a category table with Code and Name.
    return {{QStringLiteral("Code"), QStringLiteral("类别编码")}, {QStringLiteral("Name"), QStringLiteral("类别名称")}};
}

/// The stock row's fields: what the stock row and its log take.
const QStringList &stockFields()
{
    // Only these fields of the stock view are offered as targets.
    static const QStringList f = {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("StoreName"),
                                  QStringLiteral("Quantity"),  QStringLiteral("CPrice"),    QStringLiteral("Amount"),
                                  QStringLiteral("ValidDate")};
    return f;
}

// Every cell is compared and converted through this text. Doubles keep 15 significant digits, so a
// numeric cell 100.0 reads "100" and can still match a code; other kinds are trimmed, so blank
// cells read empty.
QString textOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString().trimmed();
    }
}

std::optional<QDate> dateOf(const QString &s)
{
    // Patterns are tried in order and the first valid date wins; a text such as year/month/day
    // with one-digit parts matches the third.
    for (const QString &f : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy/M/d"),
                             QStringLiteral("yyyy.M.d"), QStringLiteral("yyyyMMdd"), QStringLiteral("yyyy年M月d日")}) {
        const QDate d = QDate::fromString(s, f);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

/// Converts a cell to what the column stores. Null for an empty cell;
/// nothing with `reason` set when the cell does not fit the column.
std::optional<QVariant> convert(const QVariant &raw, const ColumnDef &col, const QString &caption, QString *reason)
{
    // An empty or blank cell converts to null for every column type; callers treat null as a value
    // not given.
    const QString s = textOf(raw);
    if (s.isEmpty())
        return QVariant();
    switch (col.type) {
    case ColType::Text:
        // A length of 0 or less means no limit; the size is counted in UTF-16 units.
        if (col.length > 0 && s.size() > col.length) {
            *reason = QStringLiteral("%1超过%2个字符").arg(caption).arg(col.length);
            return std::nullopt;
        }
        return s;
    case ColType::Memo: return s;
    case ColType::Int:
    case ColType::BigInt:
    case ColType::Identity: {
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        // Int columns also refuse values outside the 32-bit range, with the same message as for
        // text that is not a number.
        if (!ok || (col.type == ColType::Int && (n > INT_MAX || n < INT_MIN))) {
            *reason = QStringLiteral("%1不是整数：%2").arg(caption, s);
            return std::nullopt;
        }
        return n;
    }
    case ColType::Money:
    case ColType::Qty:
    case ColType::Price:
    case ColType::Rate:
    case ColType::Float: {
        QString t = s;
        // Commas, spaces and the full-width and half-width yen/yuan signs are stripped first, so
        // "¥1,234.50" reads as 1234.5.
        t.remove(QLatin1Char(',')).remove(QLatin1Char(' ')).remove(QChar(0xFFE5)).remove(QChar(0xA5));
        bool ok = false;
        const double d = t.toDouble(&ok);
        // Magnitudes of 1e13 or more are refused like text that is not a number.
        if (!ok || !std::isfinite(d) || std::fabs(d) >= 1e13) {
            *reason = QStringLiteral("%1不是数字：%2").arg(caption, s);
            return std::nullopt;
        }
        if (col.type == ColType::Float)
            return d;
        // Decimal text is read exactly; the column keeps its own places.
        const auto exact = Price::parse(t);
        return col.stored(exact ? QVariant(exact->toDb()) : QVariant(d));
    }
    case ColType::Bit: {
        const QString l = s.toLower();
        // Compared in lower case, so "TRUE" and "Yes" count; any other word is refused.
        if (l == QLatin1String("1") || l == QLatin1String("是") || l == QLatin1String("true") || l == QLatin1String("y")
            || l == QLatin1String("yes") || l == QStringLiteral("√"))
            return 1;
        if (l == QLatin1String("0") || l == QLatin1String("否") || l == QLatin1String("false") || l == QLatin1String("n")
            || l == QLatin1String("no"))
            return 0;
        *reason = QStringLiteral("%1应为“是”或“否”：%2").arg(caption, s);
        return std::nullopt;
    }
    case ColType::Date:
    case ColType::DateTime: {
        // Date cells are kept as they are; a date-time cell loses its time for a Date column.
        if (raw.typeId() == QMetaType::QDate)
            return raw.toDate();
        if (raw.typeId() == QMetaType::QDateTime)
            return col.type == ColType::Date ? QVariant(raw.toDateTime().date()) : raw;
        // Split at the first space: the first part must match a date pattern, and the second part
        // is read as HH:mm:ss only.
        if (const auto d = dateOf(s.section(QLatin1Char(' '), 0, 0)))
            return col.type == ColType::Date ? QVariant(*d)
                                             : QVariant(QDateTime(*d, QTime::fromString(s.section(QLatin1Char(' '), 1, 1),
                                                                                         QStringLiteral("HH:mm:ss"))));
        *reason = QStringLiteral("%1不是日期：%2").arg(caption, s);
        return std::nullopt;
    }
    // Blob columns are never filled from a cell; the null keeps them out of the insert.
    case ColType::Blob: return QVariant();
    }
    return QVariant();
}

/// One source row made ready for its table.
struct RowPlan
{
    // Every mapped cell is blank; such rows are neither written, logged nor counted.
    bool empty = false;
    // The text naming the row in the import log.
    QString logValue;
    // Non-empty means the row is skipped for this reason; planning stops at the first failure.
    QString refusal;
    QVariantMap columns;         ///< column -> value for the insert
    // Unlike columns, also holds null values, so the preview can show empty converted cells.
    QHash<QString, QVariant> byField; ///< mapped field -> converted value (preview)
    // Opening stock only.
    int goodsId = 0;
    // Filled by planStock; goodsCost is the goods' cost read while planning.
    Qty quantity;
    Price cprice;
    Price goodsCost;
};

/// Plans and writes the rows of one import.
class Importer
{
public:
    // Resolves each mapping to a source column index and a caption from targetFields; a mapping
    // naming a missing source column or no target field is dropped. For record kinds it also fixes
    // the code column, the message words, the unique columns and whether FindCode is made.
    Importer(db::Connection &c, const ImportTarget &target, const SourceTable &source, const Mapping &mapping)
        : m_c(c), m_target(target), m_source(source)
    {
        m_table = db::Schema::account().table(target.table);
        // Throws std::invalid_argument, not db::DbError, when the table is not in the schema.
        if (!m_table)
            throw std::invalid_argument("unknown import table");
        const QList<TargetField> fields = targetFields(c, target);
        for (const FieldMapping &m : mapping) {
            const int col = source.columns.indexOf(m.sourceColumn);
            if (col < 0 || m.targetField.isEmpty())
                continue;
            QString caption = m.targetField;
            // The caption of the last matching field wins; a field missing from the list keeps its
            // field name as caption.
            for (const TargetField &f : fields)
                if (f.fieldName == m.targetField)
                    caption = f.caption;
            m_mapped << Mapped{m.targetField, caption, col};
        }
        if (!target.isStock()) {
            const CheckRule *rule = checkRule(target.table);
            m_codeColumn = target.table == QLatin1String("B_VIPCards") ? QStringLiteral("CardNo") : QStringLiteral("Code");
            m_codeWord = target.table == QLatin1String("B_VIPCards") ? QStringLiteral("会员卡号")
                                                                     : (rule ? rule->noun : QStringLiteral("类别"))
                                                                           + QStringLiteral("代码");
            m_nameWord = (rule ? rule->noun + rule->nameWord : QStringLiteral("类别名称"));
            // Columns that name one record: the primary key (when the import
            // does not number it), unique columns, and the names the source
            // check looks at for repeats.
            auto unique = [&](const QString &col) {
                if (!m_uniqueColumns.contains(col, Qt::CaseInsensitive) && m_table->column(col))
                    m_uniqueColumns << m_table->column(col)->name;
            };
            // A one-column primary key counts as unique only when the import does not number keys
            // itself through keyColumn.
            if (m_table->primaryKey.size() == 1 && target.keyColumn.isEmpty())
                unique(m_table->primaryKey.first());
            for (const db::IndexDef &ix : m_table->indexes)
                if (ix.unique && ix.columns.size() == 1)
                    unique(ix.columns.first());
            if (rule && rule->nameRepeats)
                unique(QStringLiteral("Name"));
            // FindCode is made from Name only when the table has that column, the source does not
            // supply it, Name is mapped and the pinyin table is available.
            m_findCode = m_table->column(QStringLiteral("FindCode")) && mappedIndex(QStringLiteral("FindCode")) < 0
                         && mappedIndex(QStringLiteral("Name")) >= 0 && framework::pinyinTableAvailable();
        }
    }

    // Case-insensitive search of the kept mappings; -1 when the field is not mapped.
    int mappedIndex(const QString &field) const
    {
        for (int i = 0; i < m_mapped.size(); ++i)
            if (m_mapped[i].field.compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // Cells past the end of a short row read as invalid values through QVariantList::value, and so
    // count as blank.
    RowPlan plan(int r)
    {
        RowPlan p;
        const QVariantList &row = m_source.rows[r];
        p.empty = true;
        for (const Mapped &m : m_mapped)
            if (!textOf(row.value(m.sourceIndex)).isEmpty())
                p.empty = false;
        if (p.empty)
            return p;
        // The log value is the target's log field when mapped, else the goods code (stock) or the
        // code column; it stays empty when none of these is mapped.
        const int logIx = mappedIndex(m_target.logField);
        if (logIx >= 0)
            p.logValue = textOf(row.value(m_mapped[logIx].sourceIndex));
        else if (mappedIndex(m_target.isStock() ? QStringLiteral("GoodsCode") : m_codeColumn) >= 0)
            p.logValue = textOf(row.value(
                m_mapped[mappedIndex(m_target.isStock() ? QStringLiteral("GoodsCode") : m_codeColumn)].sourceIndex));
        if (m_target.isStock())
            planStock(row, p);
        else
            planRecord(row, p);
        return p;
    }

    // Meant for plans without refusal, in source order, inside the caller's transaction.
    void write(const RowPlan &p)
    {
        if (m_target.isStock()) {
            writeStock(p);
            return;
        }
        QVariantMap values = p.columns;
        // Keys start at MAX + 1, read once per Importer, and then count up in memory: a
        // MAX(GoodsId) of 41 gives 42, 43, ... to the written rows.
        if (!m_target.keyColumn.isEmpty()) {
            if (!m_nextKey) {
                m_nextKey = m_c.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2")
                                           .arg(m_target.keyColumn, m_target.table))
                                .toLongLong()
                            + 1;
            }
            values.insert(m_target.keyColumn, (*m_nextKey)++);
        }
        // QVariantMap iterates its keys sorted, so rows with the same non-null columns build
        // identical SQL text and reuse one cached statement.
        QStringList cols, params;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            cols << it.key();
            params << QLatin1Char(':') + it.key();
        }
        // Identifiers come from the schema catalogue only; every value is bound.
        // The statement is kept: rows mapping the same columns share it.
        m_c.runCached(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(m_target.table, cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                      values)
            .finish();
    }

    // Source column of each kept mapping, in mapping order.
    QList<int> mappedSourceIndexes() const
    {
        QList<int> out;
        for (const Mapped &m : m_mapped)
            out << m.sourceIndex;
        return out;
    }

    struct Mapped
    {
        QString field;
        QString caption;
        int sourceIndex = 0;
    };
    const QList<Mapped> &mapped() const { return m_mapped; }

private:
    // Table and column are pasted into the SQL; only the value is bound. Any matching row counts.
    bool exists(const QString &table, const QString &column, const QVariant &value)
    {
        return m_c.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :v LIMIT 1").arg(table, column), {{QStringLiteral("v"), value}})
            .isValid();
    }

    // Order of the checks: conversion, code present, name present, no existing row with a unique
    // value, references present, then derived columns; the first failure sets the refusal and ends
    // planning.
    void planRecord(const QVariantList &row, RowPlan &p)
    {
        for (const Mapped &m : m_mapped) {
            const ColumnDef *col = m_table->column(m.field);
            // Mapped fields the table has no column for are skipped.
            if (!col)
                continue;
            QString reason;
            const auto v = convert(row.value(m.sourceIndex), *col, m.caption, &reason);
            if (!v) {
                p.refusal = reason;
                return;
            }
            p.byField.insert(m.field, *v);
            // Null values stay out of columns, so the INSERT leaves those columns out.
            if (!v->isNull())
                p.columns.insert(col->name, *v);
        }
        const QString code = p.columns.value(m_codeColumn).toString();
        if (code.isEmpty()) {
            p.refusal = m_codeWord + QStringLiteral("为空");
            return;
        }
        // Checked only when the table has a Name column.
        if (m_table->column(QStringLiteral("Name")) && p.columns.value(QStringLiteral("Name")).toString().isEmpty()) {
            p.refusal = m_nameWord + QStringLiteral("为空");
            return;
        }
        // Checked against rows already in the table, including rows written earlier in this
        // import; repeats inside the source itself are caught beforehand by checkImport.
        for (const QString &u : std::as_const(m_uniqueColumns)) {
            const QVariant v = p.columns.value(u);
            if (!v.isNull() && exists(m_target.table, u, v)) {
                p.refusal = QStringLiteral("%1[%2]已存在").arg(u == m_codeColumn ? m_codeWord : captionOf(u), textOf(v));
                return;
            }
        }
        // Each non-null value of a referencing column must exist in the referenced table; col is
        // found, because every key came from a schema column name.
        for (auto it = p.columns.cbegin(); it != p.columns.cend(); ++it) {
            const ColumnDef *col = m_table->column(it.key());
            if (!col->refTable.isEmpty() && !exists(col->refTable, col->refColumn, it.value())) {
                p.refusal = QStringLiteral("%1[%2]不存在").arg(captionOf(col->name), textOf(it.value()));
                return;
            }
        }
        // Copies each mapped opening value of this table into its running column.
        for (auto it = runningFigures().cbegin(); it != runningFigures().cend(); ++it) {
            const QString table = it.key().section(QLatin1Char('.'), 0, 0);
            if (table != m_target.table || it.value().isEmpty() || !p.columns.contains(it.value()))
                continue;
            p.columns.insert(it.key().section(QLatin1Char('.'), 1), p.columns.value(it.value()));
        }
        if (m_findCode)
            p.columns.insert(QStringLiteral("FindCode"), framework::MakeFindCode(p.columns.value(QStringLiteral("Name")).toString()).left(100));
    }

    // Fields are converted in a chain: once a conversion fails the rest are nullopt, so valid is
    // empty exactly when some conversion failed and reason holds its message. An unmapped field
    // gives a null QVariant, not nullopt, and is handled by the checks that follow.
    void planStock(const QVariantList &row, RowPlan &p)
    {
        const TableDef *goods = db::Schema::account().table(QStringLiteral("B_Goods"));
        const TableDef *store = db::Schema::account().table(QStringLiteral("B_Store"));
        QString reason;
        auto field = [&](const QString &name, const ColumnDef &col) -> std::optional<QVariant> {
            const int i = mappedIndex(name);
            if (i < 0)
                return QVariant();
            auto v = convert(row.value(m_mapped[i].sourceIndex), col, m_mapped[i].caption, &reason);
            if (v)
                p.byField.insert(name, *v);
            return v;
        };
        // Goods code and store name are converted with the B_Goods.Code and B_Store.Name rules, so
        // their lengths are checked against those tables.
        const auto code = field(QStringLiteral("GoodsCode"), *goods->column(QStringLiteral("Code")));
        const auto storeName = code ? field(QStringLiteral("StoreName"), *store->column(QStringLiteral("Name"))) : std::nullopt;
        const auto qty = storeName ? field(QStringLiteral("Quantity"), *m_table->column(QStringLiteral("Quantity"))) : std::nullopt;
        const auto price = qty ? field(QStringLiteral("CPrice"), *m_table->column(QStringLiteral("CPrice"))) : std::nullopt;
        const auto amount = price ? field(QStringLiteral("Amount"), *m_table->column(QStringLiteral("Amount"))) : std::nullopt;
        const auto valid = amount ? field(QStringLiteral("ValidDate"), *m_table->column(QStringLiteral("ValidDate"))) : std::nullopt;
        if (!valid) {
            p.refusal = reason;
            return;
        }
        if (code->isNull()) {
            p.refusal = QStringLiteral("货品代码为空");
            return;
        }
        if (storeName->isNull()) {
            p.refusal = QStringLiteral("仓库为空");
            return;
        }
        if (qty->isNull()) {
            p.refusal = QStringLiteral("数量为空");
            return;
        }
        // Cached lookup; finish releases the kept query for the next row.
        db::KeptQuery &g = m_c.runCached(QStringLiteral("SELECT GoodsId, IsStock, CPrice FROM B_Goods WHERE Code = :code"),
                                     {{QStringLiteral("code"), *code}});
        const bool found = g.next();
        const int goodsId = found ? g.value(0).toInt() : 0;
        // Goods count as not kept in stock only when IsStock holds an explicit 0; a null counts as
        // stock.
        const bool notStock = found && !g.value(1).isNull() && g.value(1).toInt() == 0;
        const Price goodsCost = found ? Price::fromDb(g.value(2)) : Price();
        g.finish();
        if (!found) {
            p.refusal = QStringLiteral("货品代码[%1]不存在").arg(code->toString());
            return;
        }
        p.goodsId = goodsId;
        if (notStock) {
            p.refusal = QStringLiteral("货品[%1]不是库存货品").arg(code->toString());
            return;
        }
        p.goodsCost = goodsCost;
        // Stores are matched by name, not by code.
        const QVariant storeId = m_c.scalar(QStringLiteral("SELECT StoreId FROM B_Store WHERE Name = :name"),
                                            {{QStringLiteral("name"), *storeName}});
        if (!storeId.isValid()) {
            p.refusal = QStringLiteral("仓库[%1]不存在").arg(storeName->toString());
            return;
        }
        p.quantity = Qty::fromDb(*qty);
        // Zero is accepted; only a negative opening quantity is refused.
        if (p.quantity.isNegative()) {
            p.refusal = QStringLiteral("期初数量不能为负数");
            return;
        }
        // One opening row per goods and store: an existing stock row, including one written
        // earlier in this import, refuses the row, which also catches repeats the source check
        // does not look for.
        if (m_c.scalar(QStringLiteral("SELECT 1 FROM D_Stock WHERE GoodsId = :g AND StoreId = :s"),
                       {{QStringLiteral("g"), p.goodsId}, {QStringLiteral("s"), storeId}})
                .isValid()) {
            p.refusal = QStringLiteral("货品[%1]在仓库[%2]已有库存").arg(code->toString(), storeName->toString());
            return;
        }
        // The cost: as given; else the amount over the quantity; else the
        // goods' present average cost. The amount: as given, else cost ×
        // quantity to the cent.
        if (!price->isNull())
            p.cprice = Price::fromDb(*price);
        else if (!amount->isNull() && !p.quantity.isZero())
            p.cprice = Money::fromDb(*amount).exact().dividedBy(p.quantity.exact(), Price::scale).toCostPrice();
        else
            p.cprice = p.goodsCost;
        // For example, an amount of 100 and a quantity of 8 with no cost given have set a cost of
        // 12.5 above; a negative cost refuses the row.
        if (p.cprice.isNegative()) {
            p.refusal = QStringLiteral("成本价不能为负数");
            return;
        }
        const Money amt = !amount->isNull() ? Money::fromDb(*amount) : (p.cprice.exact() * p.quantity.exact()).toCents();
        // Replaced whole, so columns holds exactly the parameters of the stock INSERT.
        p.columns = {{QStringLiteral("GoodsId"), p.goodsId},
                     {QStringLiteral("StoreId"), storeId},
                     {QStringLiteral("Quantity"), p.quantity.toDb()},
                     {QStringLiteral("CPrice"), p.cprice.toDb()},
                     {QStringLiteral("Amount"), amt.toDb()},
                     {QStringLiteral("ValidDate"), *valid}};
    }

    // Order matters: held and the goods' cost are read before the insert, so held leaves out this
    // row. They are passed, with this row's quantity and cost, to bills::MovingAverageCost.
    void writeStock(const RowPlan &p)
    {
        const QVariantMap id = {{QStringLiteral("g"), p.goodsId}};
        // The goods' stock and cost now (earlier rows of this import included).
        const Qty held = Qty::fromDb(m_c.scalar(QStringLiteral("SELECT COALESCE(SUM(Quantity), 0) FROM D_Stock WHERE GoodsId = :g"), id));
        const Price cost = Price::fromDb(m_c.scalar(QStringLiteral("SELECT CPrice FROM B_Goods WHERE GoodsId = :g"), id));
        m_c.runCached(QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity, CPrice, Amount, ValidDate) "
                                     "VALUES (:GoodsId, :StoreId, :Quantity, :CPrice, :Amount, :ValidDate)"),
                      p.columns)
            .finish();
        const Price average = bills::MovingAverageCost(held, cost, p.quantity, p.cprice);
        // A zero or negative result leaves the goods' cost unchanged.
        if (average.isPositive())
            m_c.runCached(QStringLiteral("UPDATE B_Goods SET CPrice = :c WHERE GoodsId = :g"),
                          {{QStringLiteral("c"), average.toDb()}, {QStringLiteral("g"), p.goodsId}})
                .finish();
    }

    // Falls back to the column name when no mapping names it.
    QString captionOf(const QString &column) const
    {
        for (const Mapped &m : m_mapped)
            if (m.field.compare(column, Qt::CaseInsensitive) == 0)
                return m.caption;
        return column;
    }

    db::Connection &m_c;
    const ImportTarget &m_target;
    const SourceTable &m_source;
    const TableDef *m_table = nullptr;
    QList<Mapped> m_mapped;
    QString m_codeColumn;
    QString m_codeWord;
    QString m_nameWord;
    QStringList m_uniqueColumns;
    bool m_findCode = false;
    // The next key to hand out; empty until the first write of a kind with a keyColumn.
    std::optional<qlonglong> m_nextKey;
};

/// Source rows (0-based) whose value in `col` another row has too.
QList<int> repeatedRows(const SourceTable &source, int col)
{
    // Groups rows by their textOf cell text, case-sensitive, with blank cells left out. Every row
    // of a group with two or more members is returned, sorted; if rows 2, 5 and 9 share a code,
    // all three come back.
    QHash<QString, QList<int>> seen;
    for (int r = 0; r < source.rows.size(); ++r) {
        const QString v = textOf(source.rows[r].value(col));
        if (!v.isEmpty())
            seen[v] << r;
    }
    QList<int> out;
    for (const QList<int> &rows : std::as_const(seen))
        if (rows.size() > 1)
            out << rows;
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

const QList<ImportTarget> &importTargets()
{
    // Built once, in the order offered. Category tables get no numbered key, and the D_Stock entry
    // is the opening-stock import.
    static const QList<ImportTarget> targets = {
        {QStringLiteral("商品类别"), QStringLiteral("frmGoodsType"), QStringLiteral("B_GoodsType"), QStringLiteral("Name"), {}},
        {QStringLiteral("客户类别"), QStringLiteral("frmClientType"), QStringLiteral("B_ClientType"), QStringLiteral("Name"), {}},
        {QStringLiteral("供应商类别"), QStringLiteral("frmSupplierType"), QStringLiteral("B_SupplierType"), QStringLiteral("Name"), {}},
        {QStringLiteral("商品资料"), QStringLiteral("frmGoods"), QStringLiteral("B_Goods"), QStringLiteral("Name"), QStringLiteral("GoodsId")},
        {QStringLiteral("供应商资料"), QStringLiteral("frmSupplier"), QStringLiteral("B_Supplier"), QStringLiteral("Name"), QStringLiteral("SupplierId")},
        {QStringLiteral("客户资料"), QStringLiteral("frmClient"), QStringLiteral("B_Client"), QStringLiteral("Name"), QStringLiteral("ClientId")},
        {QStringLiteral("仓库资料"), QStringLiteral("frmStore"), QStringLiteral("B_Store"), QStringLiteral("Name"), QStringLiteral("StoreId")},
        {QStringLiteral("员工资料"), QStringLiteral("frmEmploy"), QStringLiteral("B_Employ"), QStringLiteral("Name"), QStringLiteral("EmployId")},
        {QStringLiteral("会员资料"), QStringLiteral("frmVIPCards"), QStringLiteral("B_VIPCards"), QStringLiteral("CardNo"), QStringLiteral("CardID")},
        {QStringLiteral("库存信息"), QStringLiteral("frmRptStock_Curr"), QStringLiteral("D_Stock"), QStringLiteral("GoodsName"), {}},
    };
    return targets;
}

// Linear search by exact caption; null when none matches.
const ImportTarget *importTargetByCaption(const QString &caption)
{
    for (const ImportTarget &t : importTargets())
        if (t.caption == caption)
            return &t;
    return nullptr;
}

QList<TargetField> targetFields(db::Connection &c, const ImportTarget &target)
{
    const TableDef *table = db::Schema::account().table(target.table);
    // The fields come from the dictionary's view; an empty list falls back to builtInFields.
    const framework::FieldList list = framework::Dictionary(c).LoadFieldList(target.view);
    if (list.isEmpty())
        return builtInFields(target);
    static const QStringList names = {QStringLiteral("TypeName"), QStringLiteral("AreaName"), QStringLiteral("DptName")};
    QList<TargetField> out;
    for (const framework::FieldDef &f : list) {
        // Dropped: hidden fields that are fixed or keys, and the three name fields listed above.
        // For stock, so is any field outside stockFields; for records, fields with no table
        // column, running figures and the numbered key.
        if ((!f.isVisible && (f.isFix || f.isKey)) || names.contains(f.fieldName, Qt::CaseInsensitive))
            continue;
        if (target.isStock()) {
            if (!stockFields().contains(f.fieldName))
                continue;
        } else if (!table || !table->column(f.fieldName)
                   || runningFigures().contains(target.table + QLatin1Char('.') + table->column(f.fieldName)->name)
                   || f.fieldName.compare(target.keyColumn, Qt::CaseInsensitive) == 0) {
            continue;
        }
        // The caption is trimmed, so autoMapping compares it without outer spaces.
        out << TargetField{f.fieldName, f.cFieldName.trimmed()};
    }
    return out;
}

// Each source column takes the first unused field whose caption, caption without full-width spaces
// or field name equals the trimmed column name, ignoring case. A field is used at most once, so of
// two source columns with the same title only the first is mapped.
Mapping autoMapping(const QStringList &sourceColumns, const QList<TargetField> &fields)
{
    Mapping out;
    QSet<QString> used;
    for (const QString &col : sourceColumns) {
        const QString name = col.trimmed();
        for (const TargetField &f : fields) {
            if (used.contains(f.fieldName))
                continue;
            // Captions may carry full-width spaces ("备　　注").
            QString caption = f.caption;
            caption.remove(QChar(0x3000));
            if (name.compare(f.caption, Qt::CaseInsensitive) == 0 || name.compare(caption, Qt::CaseInsensitive) == 0
                || name.compare(f.fieldName, Qt::CaseInsensitive) == 0) {
                out << FieldMapping{col, f.fieldName};
                used.insert(f.fieldName);
                break;
            }
        }
    }
    return out;
}

QString targetAlreadyMappedMessage()
{
    return QStringLiteral("该导入字段已存在于列表中！");
}

QString importCancelledMessage()
{
    return QStringLiteral("导入已取消，当前帐套没有改变。");
}

QString ImportLogLine::text() const
{
    // Shown as sourceRow + 2, so source row 0 reads as row 2.
    const QString head = QStringLiteral("第%1行：[%2]").arg(sourceRow + 2).arg(value);
    return imported ? head + QStringLiteral("导入成功！") : head + QStringLiteral("导入失败！原因:") + reason;
}

void checkImport(const ImportTarget &target, const SourceTable &source, const Mapping &mapping)
{
    // When several mappings name one target field, the last one wins.
    QHash<QString, int> mapped; // target field -> source column index
    for (const FieldMapping &m : mapping) {
        const int col = source.columns.indexOf(m.sourceColumn);
        if (col >= 0 && !m.targetField.isEmpty())
            mapped.insert(m.targetField, col);
    }
    if (mapped.isEmpty())
        throw ImportCheckError(kCheckFailed
                               + QStringLiteral("在数据转换字段列表中没有对应的字段。请为要导入的列选择“导入表字段”。"));
    const auto missing = [&](const QString &field, const QString &word) {
        if (!mapped.contains(field))
            throw ImportCheckError(kCheckFailed + QStringLiteral("在数据转换字段列表中没有%1字段。").arg(word));
    };
    const auto repeats = [&](const QString &field, const QString &word) {
        // An unmapped field would read column 0 here; each call comes after missing has shown the
        // field is mapped.
        const QList<int> rows = repeatedRows(source, mapped.value(field));
        if (!rows.isEmpty())
            throw ImportCheckError(kCheckFailed + QStringLiteral("发现%1重复。请在表中修改完成后重新试。").arg(word), rows);
    };
    // Opening stock checks only the required fields; repeated goods and store pairs are refused
    // row by row while planning.
    if (target.isStock()) {
        missing(QStringLiteral("GoodsCode"), QStringLiteral("货品编号"));
        missing(QStringLiteral("StoreName"), QStringLiteral("仓库"));
        missing(QStringLiteral("Quantity"), QStringLiteral("数量"));
        return;
    }
    if (const CheckRule *rule = checkRule(target.table)) {
        missing(QStringLiteral("Code"), rule->noun + QStringLiteral("代码"));
        missing(QStringLiteral("Name"), rule->noun + rule->nameWord);
        repeats(QStringLiteral("Code"), rule->noun + QStringLiteral("代码"));
        if (rule->nameRepeats)
            repeats(QStringLiteral("Name"), rule->noun + QStringLiteral("名称"));
        return;
    }
    // Category tables and member cards need only their code, which must not repeat.
    const QString code = target.table == QLatin1String("B_VIPCards") ? QStringLiteral("CardNo") : QStringLiteral("Code");
    const QString word = target.table == QLatin1String("B_VIPCards") ? QStringLiteral("会员卡号") : QStringLiteral("类别代码");
    missing(code, word);
    repeats(code, word);
}

// Plans rows in order until limit non-empty rows are collected; blank rows do not count, nothing
// is written and no transaction is opened. Each shown value is the converted one when planning
// reached that field, else the raw cell text.
QList<PreviewRow> previewImport(db::Connection &c, const ImportTarget &target, const SourceTable &source,
                                const Mapping &mapping, int limit)
{
    Importer imp(c, target, source, mapping);
    QList<PreviewRow> out;
    for (int r = 0; r < source.rows.size() && out.size() < limit; ++r) {
        const RowPlan p = imp.plan(r);
        if (p.empty)
            continue;
        PreviewRow row;
        row.sourceRow = r;
        row.refusal = p.refusal;
        for (const FieldMapping &m : mapping)
            row.values << (p.byField.contains(m.targetField) ? p.byField.value(m.targetField)
                                                              : QVariant(textOf(source.rows[r].value(source.columns.indexOf(m.sourceColumn)))));
        out << row;
    }
    return out;
}

ImportResult importBaseData(db::Connection &c, const ImportTarget &target, const SourceTable &source,
                            const Mapping &mapping, const std::function<bool(int, int)> &progress)
{
    // The check runs before the transaction, so a refused source never opens one.
    checkImport(target, source, mapping);
    ImportResult result;
    db::Transaction tx(c);
    Importer imp(c, target, source, mapping);
    const int total = int(source.rows.size());
    for (int r = 0; r < total; ++r) {
        // Refused rows are logged and skipped but do not stop the import; only an exception or a
        // cancel stops it, and then the transaction is not committed.
        const RowPlan p = imp.plan(r);
        if (!p.empty) {
            ImportLogLine line;
            line.sourceRow = r;
            line.value = p.logValue;
            if (p.refusal.isEmpty()) {
                imp.write(p);
                line.imported = true;
                ++result.imported;
            } else {
                line.reason = p.refusal;
                ++result.refused;
            }
            result.lines << line;
        }
        // progress gets the rows done and the total after every row, blank rows included;
        // returning false throws the cancel message.
        if (progress && !progress(r + 1, total))
            throw ImportCheckError(importCancelledMessage());
    }
    tx.commit();
    return result;
}

} // namespace zg::maintenance
