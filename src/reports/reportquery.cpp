/*
 * Turns a report's catalogue entry and the condition dialog's rows into the SQL condition, bound
 * parameters and caption that a report runs with. It also expands a report view's marked line
 * blocks into one UNION ALL arm per kind of line. defaultReportCondition or
 * reportConditionFromRows makes a ReportCondition, and drillCondition narrows it for a detail.
 * reportSql then expands the blocks and puts the condition text into each "%s" slot, and
 * reportTotals wraps the finished SQL to sum the footer fields. Column names built into SQL text
 * must pass isIdentifier, and values travel only as parameters; writeGoodsStockPivot regenerates a
 * stock-by-store view and its field list from the current stores.
 */
#include "reportquery.h"

#include "db/connection.h"
#include "db/schema.h"
#include "db/serversettings.h"
#include "framework/dictionary.h"
#include "framework/formsql.h"
#include "printing/reportexpression.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <QSqlRecord>

namespace zg::reports {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

QString dayText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate dayOf(const QString &text)
{
    // Only the first ten characters are read, so a value that carries a time part still parses;
    // any other form gives an invalid date.
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

bool isDateRow(const framework::ConditionRow &r)
{
    return r.dType == framework::dtype::DateRange;
}

/// Plain identifiers only: names come from the catalogue, never from input.
bool isIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar ch : name)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != QLatin1Char('_') && ch != QLatin1Char('.'))
            return false;
    return true;
}

} // namespace

framework::ConditionRow dateRangeRow(const QString &column, const QDate &from, const QDate &to)
{
    framework::ConditionRow r;
    // Example: "s.BillDate" gives eName "BillDate" and tableName "s"; a name without a dot leaves
    // tableName empty.
    r.eName = column.section(QLatin1Char('.'), -1);
    r.tableName = column.contains(QLatin1Char('.')) ? column.section(QLatin1Char('.'), 0, 0) : QString();
    r.cName = S("单据日期");
    r.dType = framework::dtype::DateRange;
    r.rType = 2;
    // Takes the first operator the DateRange kind offers; an empty list yields a
    // default-constructed value.
    r.op = framework::operatorsFor(framework::dtype::DateRange).value(0);
    r.cValue1 = dayText(from);
    r.cValue2 = dayText(to);
    r.cValue = r.cValue1 + S("至") + r.cValue2;
    return r;
}

ReportCondition defaultReportCondition(const ReportDef &def, const QDate &today)
{
    // The alert range starts at a fixed early day, so every dated row up to today plus daysAhead
    // falls inside it; for example, daysAhead 3 ends the range three days after today.
    if (def.rangeDays == kUntilToday) {
        // Alerts: everything dated up to today, as a range the dialog shows.
        const QDate until = today.addDays(def.daysAhead);
        ConditionResult r = reportConditionFromRows(def, {dateRangeRow(def.dateColumn, QDate(1900, 1, 1), until)});
        r.condition.caption = S("[ 截止日期: %1 ]").arg(dayText(until));
        return r.condition;
    }
    // Apart from kUntilToday, which is checked above, a negative rangeDays means no date range:
    // the default ReportCondition, "1=1" with no params and no caption.
    if (def.rangeDays < 0)
        return {};
    // Example: rangeDays 30 starts the range 30 days before today and ends it on today.
    const QDate from = today.addDays(-def.rangeDays);
    ConditionResult r = reportConditionFromRows(def, {dateRangeRow(def.dateColumn, from, today)});
    r.condition.caption = S("[ 时间段: %1至%2 ]").arg(dayText(from), dayText(today));
    return r.condition;
}

ConditionResult reportConditionFromRows(const ReportDef &def, const framework::ConditionRows &rows)
{
    ConditionResult out;
    const framework::ConditionRow *dateRow = nullptr;
    for (const framework::ConditionRow &r : rows) {
        if (!isDateRow(r))
            continue;
        // The first date row whose end lies before its start refuses the whole set, and the
        // condition is returned at its default.
        if (r.cValue2 < r.cValue1) { // same fixed text form: text order is time order
            out.message = reportmsg::dateOrder();
            return out;
        }
        // The date row is the one naming def.dateColumn either qualified or bare; when several
        // match, the last one wins.
        if (r.tableName + QLatin1Char('.') + r.eName == def.dateColumn || r.eName == def.dateColumn)
            dateRow = &r;
    }
    ReportCondition &c = out.condition;
    c.rows = rows;
    // firstScreenTo binds :zgFirstScreenTo to the range's start day plus firstScreenDays, e.g.
    // start plus 7. It must run after c.params is assigned, because that assignment replaces the
    // whole map.
    const auto firstScreenTo = [&] {
        if (def.firstScreenDays > 0 && dateRow)
            c.params.insert(QStringLiteral("zgFirstScreenTo"),
                            dayText(dayOf(dateRow->cValue1).addDays(def.firstScreenDays)));
    };
    // For a view that binds the range itself, the date row is taken out of the built SQL and given
    // as :zgDateFrom and :zgDateTo instead. zgDateTo is the day after the chosen end day.
    if (def.rangeInView) {
        if (!dateRow) {
            out.message = reportmsg::chooseStartDate();
            return out;
        }
        framework::ConditionRows rest;
        for (const framework::ConditionRow &r : rows)
            if (&r != dateRow)
                rest << r;
        const framework::BuiltCondition built = framework::BuildCondition(rest);
        // With no other rows BuildCondition gives empty SQL, which is replaced by "1=1" so that
        // the "%s" slots still hold a valid expression.
        c.sql = built.sql.trimmed().isEmpty() ? QStringLiteral("1=1") : built.sql;
        c.params = built.params;
        c.params.insert(QStringLiteral("zgDateFrom"), dayText(dayOf(dateRow->cValue1)));
        c.params.insert(QStringLiteral("zgDateTo"), dayText(dayOf(dateRow->cValue2).addDays(1)));
        // The caption is built from every row, the date row included, so it still shows the range.
        c.caption = framework::BuildCondition(rows).caption;
        firstScreenTo();
        return out;
    }
    const framework::BuiltCondition built = framework::BuildCondition(rows);
    const bool all = built.sql.trimmed().isEmpty();
    c.sql = all ? QStringLiteral("1=1") : built.sql;
    c.params = built.params;
    // Empty condition SQL means all rows, and the caption is then cleared.
    c.caption = all ? QString() : built.caption;
    firstScreenTo();
    return out;
}

QString firstScreenCondition(const ReportDef &def, const ReportCondition &condition)
{
    if (def.firstScreenDays <= 0)
        return def.firstScreen;
    // Rows ordered by the date column first: those before the bound day are
    // a beginning of them. Without a date range (the condition dialog's date
    // row removed) the whole statement is read at once.
    if (!condition.params.contains(QStringLiteral("zgFirstScreenTo")) || !isIdentifier(def.dateColumn))
        return {};
    // Example: "s.BillDate < :zgFirstScreenTo".
    return def.dateColumn + QStringLiteral(" < :zgFirstScreenTo");
}

ReportCondition drillCondition(const ReportDrill &drill, const ReportCondition &summary, const QVariant &key,
                               const QString &name, const QVariant &key2)
{
    // Both key columns go into SQL text, so anything but a plain name throws before any text is
    // made.
    if (!isIdentifier(drill.keyColumn) || (!drill.keyColumn2.isEmpty() && !isIdentifier(drill.keyColumn2)))
        throw std::invalid_argument("report drill-down on a column that is not a plain name");
    ReportCondition c = summary;
    if (key.isNull()) {
        // The summary's condition stays in parentheses, so an OR inside it cannot escape the key
        // test.
        c.sql = QStringLiteral("%1 IS NULL AND (%2)").arg(drill.keyColumn, summary.sql);
    } else {
        c.sql = QStringLiteral("%1 = :zgKey AND (%2)").arg(drill.keyColumn, summary.sql);
        // The key is bound as a 64-bit integer, so a key that is not a number becomes 0.
        c.params.insert(QStringLiteral("zgKey"), key.toLongLong());
    }
    QString second;
    if (!drill.keyColumn2.isEmpty()) {
        // Rates are kept to six places: the row's rate within half a
        // millionth picks exactly its lines, whatever way the backend hands
        // the figure back.
        if (key2.isNull()) {
            c.sql = QStringLiteral("%1 IS NULL AND %2").arg(drill.keyColumn2, c.sql);
        } else {
            // Example: a rate of 0.17 matches values strictly between 0.1699995 and 0.1700005.
            c.sql = QStringLiteral("%1 > :zgKey2Low AND %1 < :zgKey2High AND %2").arg(drill.keyColumn2, c.sql);
            const double v = key2.toDouble();
            c.params.insert(QStringLiteral("zgKey2Low"), v - 0.0000005);
            c.params.insert(QStringLiteral("zgKey2High"), v + 0.0000005);
        }
        // The rate is shown with up to 12 significant digits, so 0.17 prints as 0.17.
        second = S(" %1：%2").arg(drill.label2, QString::number(key2.toDouble(), 'g', 12));
    }
    // The new caption opens its own "[": "[ 时间段: A至B ]" with label 货品 becomes "[货品：NAME  时间段: A至B
    // ]".
    const QString rest = summary.caption.startsWith(QLatin1Char('[')) ? summary.caption.mid(1) : summary.caption;
    c.caption = S("[%1：%2%3  %4").arg(drill.label, name, second, rest.trimmed());
    return c;
}

QStringList lineViewArms(const QString &view)
{
    // The account schema declares a union line view's kinds as views named
    // after it: vRptSaleLine_Sale1, vRptSaleLine_Sale2, ...
    QStringList arms;
    // The prefix match ignores case: vRptSaleLine finds vRptSaleLine_Sale1 but not vRptSaleLines.
    // The arms come in the order of the schema's view list.
    const QString prefix = view + QLatin1Char('_');
    for (const db::ViewDef &v : db::Schema::account().views())
        if (v.name.startsWith(prefix, Qt::CaseInsensitive))
            arms << v.name;
    return arms;
}

namespace {

/// SQLite merges a union ordered as a whole by ordering each part, the
/// order's columns spelled with their collation; a part grouped by those
/// columns hands its groups over in that order (and without a sort before
/// the first row) only when its GROUP BY spells the collation as well. So
/// the plain column terms of a part's closing GROUP BY get "COLLATE
/// BINARY", the collation every column of ours has.
QString groupedInBinaryOrder(const QString &part)
{
    static const QRegularExpression groupBy(QStringLiteral("\\bgroup\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression column(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    // Finds where the last "group by" ends; only that closing clause is rewritten.
    qsizetype at = -1;
    for (auto it = groupBy.globalMatch(part); it.hasNext();)
        at = it.next().capturedEnd();
    if (at < 0)
        return part;
    const QString tail = part.mid(at);
    // Only a GROUP BY that ends the part: a list of terms and nothing else.
    if (tail.contains(QLatin1Char('(')) || tail.contains(QRegularExpression(
                                                  QStringLiteral("\\b(having|order|limit|union|select)\\b"),
                                                  QRegularExpression::CaseInsensitiveOption)))
        return part;
    QStringList terms = tail.split(QLatin1Char(','));
    for (QString &t : terms) {
        const QString name = t.trimmed();
        // Only bare or table-qualified names get the collation: " g.Code" becomes " g.Code COLLATE
        // BINARY", while an expression or a number is left as written.
        if (column.match(name).hasMatch())
            t = QLatin1Char(' ') + name + QStringLiteral(" COLLATE BINARY");
    }
    // The text before the clause is kept, and the rebuilt term list is closed with a newline.
    return part.left(at) + terms.join(QLatin1Char(',')) + QLatin1Char('\n');
}

} // namespace

QString expandLineArms(const QString &sql, db::Driver driver)
{
    static const QString open = QStringLiteral("/*each ");
    static const QString close = QStringLiteral("/*end*/");
    QString out;
    qsizetype from = 0;
    // Each pass copies the text before the next block, then the block's expansion, and then
    // continues after the block's end marker.
    for (;;) {
        const qsizetype at = sql.indexOf(open, from);
        if (at < 0) {
            // An end marker left over after the last block is an error, not plain text.
            if (sql.indexOf(close, from) >= 0)
                throw std::invalid_argument("report SQL: an end marker without its block");
            out += sql.mid(from);
            return out;
        }
        const qsizetype nameEnd = sql.indexOf(QStringLiteral("*/"), at + open.size());
        // The end is searched from the block's start, so the first end marker after the opening
        // belongs to this block.
        const qsizetype end = sql.indexOf(close, at);
        if (nameEnd < 0 || end < 0)
            throw std::invalid_argument("report SQL: a block without its end marker");
        const QString view = sql.mid(at + open.size(), nameEnd - at - open.size()).trimmed();
        const QStringList arms = lineViewArms(view);
        if (arms.isEmpty())
            throw std::invalid_argument("report SQL: a block over a view without kinds");
        const QString body = sql.mid(nameEnd + 2, end - nameEnd - 2);
        // A second opening before the end means a nested block, which this one-level scan refuses
        // by throwing.
        if (body.contains(open))
            throw std::invalid_argument("report SQL: a block inside another");
        // Whole-word matching leaves longer names alone: vRptSaleLine does not match inside
        // vRptSaleLine_Sale1, because underscore is a word character.
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(view));
        QStringList copies;
        for (const QString &arm : arms)
            copies << QString(body).replace(word, arm);
        // A whole statement ordered after its block (a detail): PostgreSQL
        // merges kinds that come in that order only from a union in a
        // sub-select whose parts are ordered themselves; SQLite merges the
        // statement's own union and sorts the sub-select form whole.
        static const QRegularExpression orderTail(QStringLiteral("^\\s*order\\s+by\\s+([^;()]+?)\\s*$"),
                                                  QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch tail = orderTail.match(sql.mid(end + close.size()));
        // The PostgreSQL form needs the block to open the statement and only an ORDER BY after it,
        // so it returns at once. Two arms give "select * from (select * from (arm1 order by T)
        // zg_kind0 union all select * from (arm2 order by T) zg_kind1) zg_kinds order by T".
        if (driver == db::Driver::Postgres && sql.left(at).trimmed().isEmpty() && tail.hasMatch()) {
            const QString terms = tail.captured(1);
            QStringList ordered;
            for (int i = 0; i < copies.size(); ++i)
                ordered << QStringLiteral("select * from (") + copies[i] + QStringLiteral("\n order by ") + terms
                               + QStringLiteral(") zg_kind") + QString::number(i);
            return QStringLiteral("select * from (\n%1\n) zg_kinds\n order by %2")
                .arg(ordered.join(QStringLiteral("\n union all\n")), terms);
        }
        // For SQLite the order tail only has to follow the block; text before the block is
        // allowed.
        if (driver == db::Driver::Sqlite && tail.hasMatch())
            for (QString &copy : copies)
                copy = groupedInBinaryOrder(copy);
        out += sql.mid(from, at - from);
        out += copies.join(QStringLiteral("\n union all\n"));
        from = end + close.size();
    }
}

QString expandedOrAsWritten(const QString &sql, db::Driver driver)
{
    // Blocks that do not parse (a view edited by hand) leave the text as it
    // is: the markers are comments and the text reads the union views.
    try {
        return expandLineArms(sql, driver);
    } catch (const std::invalid_argument &) {
        return sql;
    }
}

QString reportSql(const QString &sqlTemplate, const ReportCondition &condition, db::Driver driver)
{
    QString sql = expandedOrAsWritten(sqlTemplate, driver);
    // Expansion runs first, so every "%s" copied into each arm is filled too; an empty condition
    // becomes "1=1".
    sql.replace(QStringLiteral("%s"), condition.sql.trimmed().isEmpty() ? QStringLiteral("1=1") : condition.sql);
    return sql;
}

QVariantMap reportTotals(db::Connection &c, const QString &sql, const QVariantMap &params, const QStringList &fields)
{
    QVariantMap out;
    if (fields.isEmpty())
        return out;
    QStringList parts;
    for (const QString &f : fields) {
        // Field names go into the SQL text as both column and alias, so only plain names without a
        // dot pass.
        if (!isIdentifier(f) || f.contains(QLatin1Char('.')))
            throw std::invalid_argument("report footer on a field that is not a plain name");
        // Example: "COALESCE(SUM(zgt.Amount), 0) AS Amount" over the report taken as the derived
        // table zgt.
        parts << QStringLiteral("COALESCE(SUM(zgt.%1), 0) AS %1").arg(f);
    }
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM (%2) zgt").arg(parts.join(QStringLiteral(", ")), sql), params);
    // One row is expected; with none the map stays empty. Each total is converted to double.
    if (q.next())
        for (int i = 0; i < fields.size(); ++i)
            out.insert(fields.at(i), q.value(i).toDouble());
    return out;
}

QString goodsStockPivotSql(const QList<int> &storeIds)
{
    QString columns;
    // Each store adds a correlated sub-select with its id formatted in, e.g. id 12 gives column
    // Store12.
    for (const int id : storeIds)
        columns += QStringLiteral("       COALESCE((select b.Quantity from D_Stock b where b.GoodsId = g.GoodsId and b.StoreId = %1), 0)"
                                  " as Store%1,\n")
                       .arg(id);
    // The "%s" in the WHERE clause is left for reportSql to fill with the condition.
    return QStringLiteral("select g.Code as GoodsCode,\n"
                          "       g.Name as GoodsName,\n"
                          "       g.Unit1 as Unit,\n"
                          "       g.Model as Model,\n")
        + columns
        + QStringLiteral("       COALESCE(d.TotalQty, 0) as TotalQty,\n"
                         "       g.GoodsId\n"
                         "  from B_Goods g\n"
                         "  left join (select GoodsId, sum(Quantity) as TotalQty from D_Stock group by GoodsId) d"
                         " on d.GoodsId = g.GoodsId\n"
                         " where g.IsStock = 1 and %s\n"
                         " order by g.Code");
}

void writeGoodsStockPivot(db::Connection &c, const QString &viewId)
{
    QList<int> ids;
    QHash<QString, QString> names; // "store12" -> name
    // Stores are read in id order, so new store columns are added in that order.
    QSqlQuery q = c.exec(QStringLiteral("SELECT StoreId, Name FROM B_Store ORDER BY StoreId"));
    while (q.next()) {
        ids << q.value(0).toInt();
        // Keys are lower-case "store<id>", to match the field names that are lower-cased below.
        names.insert(QStringLiteral("store%1").arg(q.value(0).toInt()), q.value(1).toString());
    }
    const framework::Dictionary dict(c);
    const framework::FieldList stored = dict.LoadFieldList(viewId);
    framework::FieldList fields;
    QSet<QString> present;
    for (const framework::FieldDef &f : stored) {
        const QString key = f.fieldName.toLower();
        const bool storeColumn = key.startsWith(QLatin1String("store"));
        // Every field whose lower-cased name starts with "store" counts as a store column; one
        // without a current store is dropped.
        if (storeColumn && !names.contains(key))
            continue; // a store that is gone
        framework::FieldDef kept = f;
        if (storeColumn)
            kept.cFieldName = names.value(key);
        // New store columns go just before the totalqty field; a stored list without that field
        // gets no new store columns.
        if (key == QLatin1String("totalqty")) {
            // New stores go before the total, in id order.
            for (const int id : ids) {
                const QString k = QStringLiteral("store%1").arg(id);
                // A store is new when no stored field carries its name; present keeps it from
                // being added twice.
                const bool known = std::any_of(stored.begin(), stored.end(),
                                               [&](const framework::FieldDef &s) { return s.fieldName.toLower() == k; });
                if (!known && !present.contains(k)) {
                    // A new store column is captioned with the store's name and has width 80.
                    fields << framework::fieldOf(QStringLiteral("Store%1").arg(id), names.value(k), 80);
                    present.insert(k);
                }
            }
        }
        fields << kept;
        present.insert(key);
    }
    // The view's SQL is rewritten first, then the field list is saved.
    framework::UpdateViewSql(c, viewId, goodsStockPivotSql(ids));
    dict.saveFieldList(viewId, fields);
}

namespace reportmsg {
QString conditionLabel() { return S("查询条件："); }
QString unknownBillType() { return S("不能处理该类型单据！"); }
QString chooseStartDate() { return S("请选择起始日期进行查询！ "); }
QString dateOrder() { return S("结束日期不能早于开始日期，请重新选择日期范围！"); }
QString formNotAvailable(const QString &billType, const QString &billNo)
{
    return S("“%1”的单据界面尚未完成，暂时不能打开单据 %2。").arg(billType, billNo);
}
QString hiddenFigure() { return printing::withheldFigure(); }
QString nothingToChart() { return S("没有可以画成图表的数据！"); }
} // namespace reportmsg

} // namespace zg::reports
