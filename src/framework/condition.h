#pragma once

#include "framework/dictionary.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace zg::db {
class Connection;
}

namespace zg::framework {

/// One row of a query condition as the condition dialog keeps it for its
/// opening form (the structure of Q_QueryCondition): the field it came from,
/// the operator word and the values.
struct ConditionRow
{
    QString eName;     ///< column
    QString cName;     ///< caption of the field
    QString tableName; ///< alias put before the column, may be empty
    int dType = 0;     ///< comparison kind
    int rType = 0;     ///< input kind
    QString op;        ///< operator word ("等于", "包含", ...)
    QString cValue1;   ///< value, or start of a date range
    QString cValue2;   ///< end of a date range
    QString cValue;    ///< the value as shown to the operator
};
using ConditionRows = QList<ConditionRow>;

/// Comparison kinds of Q_QueryField.DType.
namespace dtype {
inline constexpr int Text = 1;
inline constexpr int Number = 2;
inline constexpr int DateRange = 3;
inline constexpr int CodePrefix = 4;
inline constexpr int QuotedEqual = 5;
inline constexpr int UnquotedEqual = 6;
} // namespace dtype

/// How the dialog takes a value for an input kind (Q_QueryField.RType).
enum class ValueInput {
    Edit,      ///< 1: free text
    DateRange, ///< 2: start and end
    Picker,    ///< 11..15, 25: a look-up; the id is stored, the name shown
    TypeTree,  ///< 21..24: a code tree; the code is stored, the name shown
    List,      ///< 31..33: a fixed list of words
};
ValueInput valueInputOf(int rType);

/// The operator words offered for a comparison kind, and the index of the
/// preselected one (-1 when the kind is unknown and nothing is offered).
QStringList operatorsFor(int dType);
int defaultOperatorIndex(int dType);

/// The words of a list input kind (31, 32, 33); empty for other kinds.
QStringList listItemsFor(int rType);

/// The look-up or tree an input kind picks from (RType 11..15, 21..25).
enum class PickKind { None, Client, Supplier, Store, ExeMan, Employ, SIOType, GoodsType, ClientType, StoreType, Area };
PickKind pickKindOf(int rType);

/// A record picked for a condition value: the id (or code) the condition
/// compares and the name the operator sees.
struct PickedValue
{
    QString id;
    QString name;
};
/// Lets the operator pick the value of a picker or tree input: runs the
/// kind's look-up with an empty text (its selection opens unfiltered) and
/// returns the record's id and name (ClientId, SupplierId, StoreId,
/// EmployId, TypeId; the code for types and areas), or nothing when nothing
/// was chosen. Database errors are thrown.
std::optional<PickedValue> pickConditionValue(db::Connection &c, PickKind kind);

/// The values typed into the date panel, as the condition stores them: both
/// texts with their time ("YYYY-MM-DD HH:MM:00") when the hour part of both
/// is filled, otherwise their first ten characters (the dates).
struct DateRangeValues
{
    QString start;
    QString end;
};
DateRangeValues dateRangeValues(const QString &startText, const QString &endText);

/// What the operator entered for one new row.
struct ConditionInput
{
    std::optional<QueryField> field; ///< the chosen field, none when not chosen
    QString op;                      ///< operator word, empty when none chosen
    QString text;     ///< Edit: the typed text; List: the chosen word; Picker/TypeTree: the shown name
    QString pickedId; ///< Picker/TypeTree: the id or code behind `text`
    QString dateStart, dateEnd; ///< DateRange: the two texts as typed
};

/// Which input the operator must correct.
enum class ConditionFocus { None, Field, Operator, Value, DateStart, DateEnd };

/// A new row, or the message refusing it (nothing is added then).
struct ConditionAddResult
{
    std::optional<ConditionRow> row;
    QString message;
    ConditionFocus focus = ConditionFocus::None;
};

/// Checks an input in the dialog's order (field, operator, value, number,
/// dates) and builds the row it adds.
ConditionAddResult makeConditionRow(const ConditionInput &in);

/// The message blocking OK when a required field (IsBase) has no row: the
/// first such field in the list's order. Empty when OK may proceed.
QString missingRequiredMessage(const QList<QueryField> &fields, const ConditionRows &rows);

/// A WHERE condition built from the rows: `sql` with named parameters bound
/// through `params` (":cond1", ":cond2", ... so they do not collide with the
/// view's own), the same condition with the values written as quoted
/// literals in `literalSql` (for texts that travel without parameters), and
/// the caption "[ part  part  ]". An empty row list gives empty conditions
/// (callers use "1=1") and the caption "[ ]".
struct BuiltCondition
{
    QString sql;
    QVariantMap params;
    QString literalSql;
    QString caption;
};

/// Builds the condition of the rows, in list order, joined by " and ".
/// Columns are the rows' dictionary names (alias "." column); a name that is
/// not a plain identifier makes the row match nothing ("1=0"), as does a
/// date range whose bounds are not dates. Date ranges compare the column
/// itself with the bounds (column >= start and column < the day after the
/// end; with times column >= start and column <= end) so an index serves
/// them. A text row with an operator other than "等于"/"包含" adds nothing.
BuiltCondition BuildCondition(const ConditionRows &rows);

/// Operator-visible texts of the condition dialog.
namespace conditionmsg {
QString chooseField();
QString chooseOperator();
QString enterValue();
QString notANumber();
QString enterDates();
QString requiredField(const QString &cName);
} // namespace conditionmsg

/// A text as an SQL string literal: in single quotes, quotes doubled.
QString sqlQuote(const QString &text);
/// A text for a LIKE pattern with the escape character '\': '%', '_' and
/// '\' are escaped so they match themselves.
QString escapeLike(const QString &text);

} // namespace zg::framework
