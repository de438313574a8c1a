#pragma once

#include "db/serversettings.h"
#include "framework/condition.h"
#include "reports/reportcatalog.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace zg::db {
class Connection;
}

namespace zg::reports {

// The rules of the report forms without windows: the condition a report
// opens with, the condition the dialog's rows make, the condition a
// drill-down hands to the detail, the report's SQL with its condition and
// the footer totals over all rows of the condition. Every value reaches the
// SQL as a bound parameter; the texts put into a view's "%s" slots hold
// only column names of the query definition and placeholders.

/// The condition of a report: the text of the view's "%s" slots with its
/// bound values, the caption shown after "查询条件：", and the rows the
/// condition dialog shows.
struct ReportCondition
{
    QString sql = QStringLiteral("1=1");
    QVariantMap params;
    QString caption;
    framework::ConditionRows rows;
};

/// The date row of the condition dialog for a range ("单据日期 属于 FROM至TO")
/// on `column` ("s.BillDate").
framework::ConditionRow dateRangeRow(const QString &column, const QDate &from, const QDate &to);

/// The condition a report opens with: the last `rangeDays` days up to
/// `today` (caption "[ 时间段: FROM至TO ]"); for an alert everything dated
/// up to today (caption "[ 截止日期: TODAY ]"); all rows ("1=1", empty
/// caption) for a report without a date range.
ReportCondition defaultReportCondition(const ReportDef &def, const QDate &today);

/// The condition made of the dialog's rows, or the message refusing them
/// (nothing changes then): a date range whose end lies before its start;
/// for a report that binds the range in its view, a condition without
/// the date range. No rows: all rows, empty caption.
struct ConditionResult
{
    ReportCondition condition;
    QString message;
    bool ok() const { return message.isEmpty(); }
};
ConditionResult reportConditionFromRows(const ReportDef &def, const framework::ConditionRows &rows);

/// The detail's condition for a summary row: the key test (`keyColumn` =
/// the row's id bound as :zgKey, or `keyColumn IS NULL` for a row without
/// id) joined with the summary's whole condition, so the detail shows
/// exactly the lines behind the row; caption "[货品：NAME  " followed by
/// the summary's caption without its "[".
/// With a second key (ReportDrill::keyField2) the row's second value
/// `key2` narrows the lines too and follows the name in the caption.
ReportCondition drillCondition(const ReportDrill &drill, const ReportCondition &summary, const QVariant &key,
                               const QString &name, const QVariant &key2 = {});

/// The view's SQL with its line blocks expanded (expandLineArms; blocks that
/// do not parse stay as the comments they are) and the condition in every
/// "%s" slot.
QString reportSql(const QString &sqlTemplate, const ReportCondition &condition, db::Driver driver);
/// The condition that narrows the report's first screen (ReportDef::
/// firstScreen, or the first ReportDef::firstScreenDays days of the date
/// range, bound as :zgFirstScreenTo); empty: the first rows of the whole
/// statement.
QString firstScreenCondition(const ReportDef &def, const ReportCondition &condition);

/// The kinds of lines a union line view is made of: the account schema's
/// views named after it ("vRptSaleLine" -> vRptSaleLine_Sale1, ...); empty
/// for a view without such.
QStringList lineViewArms(const QString &view);
/// Repeats every "/*each V*/ ... /*end*/" block of a report's SQL once per
/// kind of V (lineViewArms), the arm's view in place of V, the copies joined
/// by UNION ALL. Without the markers the text holds the same query over the
/// union view, so a block changes only how the backend reads the lines: a
/// sum or an order per kind uses that kind's own indexes. Throws
/// std::invalid_argument for an unknown view, a block without end or a block
/// inside another. A statement that is one block ordered after it (a
/// detail, "/*each V*/ select ... /*end*/ order by ...") is, for PostgreSQL,
/// a union of the kinds each ordered by itself in a sub-select, ordered
/// again outside: the form each backend merges without sorting every line.
/// For SQLite, the plain columns of each kind's closing GROUP BY in such a
/// statement spell "COLLATE BINARY", as SQLite spells the order it merges
/// the kinds in, so that grouped kinds come in that order unsorted.
QString expandLineArms(const QString &sql, db::Driver driver = db::Driver::Sqlite);
/// expandLineArms, or the text as written where its blocks do not parse (a
/// view edited by hand still runs: the markers are comments and the text
/// reads the union views).
QString expandedOrAsWritten(const QString &sql, db::Driver driver);

/// Sums of `fields` over every row of the report's SQL (the report as a
/// derived table), by field name; NULL sums as 0. Throws db::DbError.
QVariantMap reportTotals(db::Connection &c, const QString &sql, const QVariantMap &params, const QStringList &fields);

/// The SQL of the stock pivot by store (商品货位报表): every stocked goods
/// with one column "Store<StoreId>" per store, in the order given, holding
/// its stock there (0 without a stock row), and TotalQty over all stores.
/// Store ids are numbers from B_Store; names never enter the SQL.
QString goodsStockPivotSql(const QList<int> &storeIds);
/// Rewrites the view `viewId` for the current stores (B_Store by id): its
/// SQL, and its field list with one column per store captioned with the
/// store's name before "合计". Fields the operator arranged keep their
/// place and width; columns of stores that are gone are dropped. Throws
/// db::DbError.
void writeGoodsStockPivot(db::Connection &c, const QString &viewId);

/// Texts of the reports.
namespace reportmsg {
QString conditionLabel();    ///< "查询条件："
QString unknownBillType();   ///< "不能处理该类型单据！"
QString chooseStartDate();   ///< "请选择起始日期进行查询！ "
QString dateOrder();         ///< a date range whose end lies before its start
QString formNotAvailable(const QString &billType, const QString &billNo);
QString hiddenFigure();      ///< "******"
QString nothingToChart();    ///< no rows (or no figures the operator may see) to draw
} // namespace reportmsg

} // namespace zg::reports
