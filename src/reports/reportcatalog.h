#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "reports/reportchart.h"

namespace zg::reports {

/// Where a summary row leads: the detail report opened with the summary's
/// condition and a test of the row's key.
struct ReportDrill
{
    QString target;    ///< module code of the detail report
    QString keyField;  ///< result column holding the row's id ("GoodsId")
    QString keyColumn; ///< the column the detail's condition tests ("s.GoodsId")
    QString nameField; ///< result column naming the row ("GoodsName")
    QString label;     ///< caption word before the name ("货品")
    bool skipsNull = false; ///< a row without id opens nothing (else: the rows without one)
    /// A second value the row stands for (the discount rate of a cashier's
    /// row): its result column, the column the detail tests (a rate, equal
    /// to within half a millionth) and its caption word; empty: none.
    QString keyField2;
    QString keyColumn2;
    QString label2;
};

/// rangeDays of the alerts: the date column up to and including today.
inline constexpr int kUntilToday = -2;

/// One report of the catalogue. The report's SQL is its dictionary view
/// (view id = module code, src/reports/dict/<ModuleCode>.view); this
/// declaration holds what the form adds: the default condition, the footer,
/// the drill-down and the cost columns.
struct ReportDef
{
    QString moduleCode;
    /// Days before today the default date range starts (0: today only);
    /// -1: the report has no date range and opens on all rows;
    /// kUntilToday: everything up to today (alerts: due on or before today).
    int rangeDays = -1;
    /// kUntilToday: the day the range ends, counted from today (the
    /// shelf-life alert looks 30 days ahead).
    int daysAhead = 0;
    /// The date column of the condition, as the query definition names it.
    QString dateColumn = QStringLiteral("s.BillDate");
    /// The view binds the range itself (:zgDateFrom, :zgDateTo: opening
    /// balances, running balances); the condition slot gets the other rows.
    bool rangeInView = false;
    QString footerLabel;    ///< field showing "合计"; empty: no footer
    QStringList footerSums; ///< fields summed over every row of the condition
    std::optional<ReportDrill> drill;
    /// Detail reports: the BillType texts whose bills a row opens.
    QStringList billTypes;
    /// The stock pivot: the view is rewritten for the current stores before
    /// it opens (writeGoodsStockPivot).
    bool pivotByStore = false;
    /// Columns shown as "******" to an operator without the cost right.
    QStringList costFields;
    /// The chart of the current rows (summaries and analyses); none: the
    /// report has no chart.
    std::optional<ReportChart> chart;
    /// A condition narrowing the statement of the first screen to a
    /// beginning of the report's rows (framework::loadMasterList): for a
    /// report that must read and order every row before its first one,
    /// such as the stock movement list, ordered by goods with running
    /// balances, which shows the first goods at once and the rest after.
    QString firstScreen;
    /// For a report ordered by its date column first: the first screen is
    /// the first this many days of the condition's date range (the bills
    /// of a year's first week), read before the whole range.
    int firstScreenDays = 0;
};

/// Every report built, in menu order.
const QList<ReportDef> &reportDefs();
/// The report of a module code; nullptr for any other code.
const ReportDef *reportDef(const QString &moduleCode);

/// The bill form (module code) that opens a bill of a BillType text of the
/// reports ("进货开单" -> "frmBuy", ...); empty for an unknown text.
QString billFormOfType(const QString &billType);

/// The BillType texts of the purchase, sales, stock and cash bills.
const QStringList &purchaseBillTypes();
const QStringList &salesBillTypes();
const QStringList &stockBillTypes();

} // namespace zg::reports
