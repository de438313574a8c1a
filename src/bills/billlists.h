#pragma once

#include "framework/condition.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace zg::bills {

// The rules behind the bill lists and the business history: which bill form
// a row opens, the conditions they open with and the history's filter. The
// conditions are WHERE texts for the "%s" slot of a dictionary view with
// every value bound as a named parameter ("zg..." names, which cannot
// collide with the condition dialog's ":condN").

/// A condition for a view's "%s" slot, its bound values and the caption the
/// list shows after "过滤条件：".
struct ListCondition
{
    QString sql;
    QVariantMap params;
    QString caption;
};

/// One bill list of the menu: its module code (also its view id), the
/// module code of the bill form its rows open and the head table it lists.
struct BillListDef
{
    QString moduleCode;
    QString formModule;
    QString masterTable;
};

/// Every bill list, in the order of the menu's list group.
const QList<BillListDef> &billLists();
/// The list of a module code; nullptr for any other code.
const BillListDef *billListOf(const QString &moduleCode);

/// Bills dated from `from` to `to`, both included: `column` compared bare
/// with the first day and the day after the last, so that an index on it
/// serves the list and a date-and-time column (till bills) keeps the whole
/// last day. Caption empty. `column` must be a plain (alias.)identifier;
/// anything else throws std::invalid_argument.
ListCondition billDateRange(const QString &column, const QDate &from, const QDate &to);

/// The condition a bill list opens with when none was handed in: the last
/// 15 days up to `today` for an operator who may query older bills
/// ("QueryHisBill"), otherwise today only; caption "[ 时间段: FROM至TO ]".
ListCondition defaultBillListCondition(const QString &column, const QDate &today, bool mayQueryHistory);
/// How many days before today a list with the "QueryHisBill" right starts.
inline constexpr int kListHistoryDays = 15;

/// The condition dialog's row for a range of bill dates of the head table
/// aliased `alias` ("单据日期 属于 FROM至TO"), so that the dialog opens on the
/// range the list shows.
framework::ConditionRow billDateRow(const QString &alias, const QDate &from, const QDate &to);
/// The first day of the default range of a list (see defaultBillListCondition).
QDate defaultListStart(const QDate &today, bool mayQueryHistory);

/// One kind of the business history: the text its rows carry in BillType,
/// the bill form that opens them, and the head and line tables.
struct HistoryKind
{
    QString billType;
    QString formModule;
    QString masterTable;
    QString detailTable; ///< empty when the kind has no lines
};

/// The kinds of the history in the order of its kind filter.
const QList<HistoryKind> &historyKinds();
/// The bill form of a row's BillType; empty for a type no form handles.
QString historyFormModule(const QString &billType);

/// What the history is filtered by. Empty texts filter nothing.
struct HistoryFilter
{
    QDate from;
    QDate to;
    QString billType; ///< one of historyKinds()' texts
    QString partner;  ///< part of the supplier's or client's name
    QString goods;    ///< part of a goods code or name the bill holds
};

/// How many days before today the history starts.
inline constexpr int kHistoryDays = 30;
/// The history's default: the last 30 days up to `today`.
HistoryFilter defaultHistoryFilter(const QDate &today);
/// The history's condition over its view (aliased "h": BillType, BillNo,
/// BillDate, PartnerName): the date range, the kind, the partner's name
/// containing the text, and bills holding a goods whose code or name
/// contains the goods text (in their lines, or as the assembled goods of an
/// assembly bill or model). Caption "FROM 至 TO" followed by the other parts
/// that are set. Texts compare without regard to case.
ListCondition historyCondition(const HistoryFilter &f);

/// Texts of the bill lists and the history.
namespace billlistmsg {
/// "过滤条件："
QString conditionLabel();
/// "不能处理该单据类型！" (a history row whose kind no form handles)
QString unknownBillType();
/// The bill form of a kind is not built yet: names the kind and the bill.
QString formNotAvailable(const QString &kindCaption, const QString &billNo);
/// Why "新增" and "删除" do nothing in a list.
QString editInBillForm();
/// Why "过滤" is off for an operator without "QueryHisBill".
QString todayOnly();
/// What "打印" says while lists cannot be printed yet.
QString printNotAvailable();
/// A date of the history's filter that is not a date.
QString badDate();
/// A history range whose start lies after its end.
QString dateOrder();
} // namespace billlistmsg

} // namespace zg::bills
