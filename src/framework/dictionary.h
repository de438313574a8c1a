#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace zg::db {
class Connection;
}

namespace zg::framework {

/// What a field holds, from the schema column behind it: how a grid shows
/// it and which cell editor it gets. Unknown: no schema column was found (a
/// computed or aliased column); the grid goes by the value's own type.
enum class FieldKind { Unknown, Text, Int, Money, Qty, Price, Rate, Float, Bit, Date, DateTime };

/// One column of a dictionary view: what a grid shows for it.
struct FieldDef
{
    QString viewId;
    int itemNo = 0;
    QString fieldName;
    QString cFieldName;
    int fWidth = 0;       ///< 0 or less: the grid's default width
    bool isReadOnly = false;
    bool isVisible = true;
    bool isFix = false;   ///< kept out of the column chooser
    bool isKey = false;
    /// Derived from the schema when the list is loaded, never stored.
    FieldKind kind = FieldKind::Unknown;
    int scale = 0; ///< decimals the column keeps (money, qty 4; price, rate 6)

    bool isNumeric() const;
};
using FieldList = QList<FieldDef>;

/// A visible, editable field with a caption and a width (0: the grid's
/// default), for lists declared in code.
FieldDef fieldOf(const QString &name, const QString &caption, int width = 0);

/// The field kind of a schema column type (db/schema.h): identities and big
/// integers are Int, memos Text, blobs Unknown. The scale is the column's
/// own (db::ColumnDef::scale).
FieldKind fieldKindOf(int schemaColType);
/// Gives every field of `fields` the kind and scale of the column of the same
/// name in the first schema table the SQL reads (FROM and JOIN, in text
/// order) that has one; fields no such table has keep their kind.
void typeFieldsFromSql(FieldList &fields, const QString &sql);
/// The same from one table's columns (sub-grids over a table's rows).
void typeFieldsFromTable(FieldList &fields, const QString &table);

/// Field lists are stored as JSON text in S_VTable.Fields: an array of
/// objects with the FieldDef names as keys, ItemNo renumbered 1..n in list
/// order and ViewID the view's. The one writer of that text is the view
/// file's (db::ViewFile::fieldsJson), so seeded and saved lists agree.
QString fieldListToJson(const QString &viewId, const FieldList &fields);
/// Parses a stored field list; an empty or unreadable text gives no fields.
FieldList fieldListFromJson(const QString &json);
/// The first key field's name; empty when no field is a key.
QString GetKeyField(const FieldList &fields);

struct ModuleInfo
{
    QString code;
    QString name;
    QString groupCode;
    int mid = 0;
};

struct RightInfo
{
    QString code;
    QString name;
    bool isBase = false;
    QString active; ///< acNew, acEdit, acDel, acMakeRed, acPrint, acExport or other
};

struct BillNoRule
{
    QString billId;
    QString prefix;
    QString machineId;
    QDate billDate;
    int num = 1;
};

struct QueryField
{
    QString queryCode;
    QString cName;
    QString eName;
    QString tableName;
    int dType = 0;
    int rType = 0;
    bool isBase = false;
};

struct TemplateInfo
{
    int rptId = 0;
    QString moduleId;
    QString rptName;
};

struct LogEntry
{
    QDateTime occurTime;
    QString computerName;
    QString userName;
    QString explain;
};

/// Read access to the dictionary tables of the current account database.
/// Every value travels as a bound parameter.
class Dictionary
{
public:
    explicit Dictionary(db::Connection &c) : m_c(c) {}

    /// The view's SQL text, trimmed; empty when the view is not defined.
    QString GetViewSql(const QString &viewId) const;
    /// The stored field list with kinds and scales from the view's tables.
    FieldList LoadFieldList(const QString &viewId) const;
    /// Stores a field list with ItemNo renumbered 1..n in the given order.
    void saveFieldList(const QString &viewId, const FieldList &fields) const;

    std::optional<ModuleInfo> module(const QString &code) const;
    QList<ModuleInfo> modules() const;
    QList<RightInfo> rights() const;
    /// Rights codes granted to an operator in a module (or pseudo-module).
    QStringList grantedRights(const QString &userCode, const QString &moduleCode) const;

    std::optional<BillNoRule> billNoRule(const QString &billId) const;
    QList<BillNoRule> billNoRules() const;

    /// The query definition of a module's condition dialog; empty when none.
    QString queryCode(const QString &moduleCode) const;
    QList<QueryField> queryFields(const QString &queryCode) const;

    QList<TemplateInfo> templates(const QString &moduleCode) const;

    /// Log rows between two times (inclusive), oldest first.
    QList<LogEntry> log(const QDateTime &from, const QDateTime &to) const;

private:
    db::Connection &m_c;
};

} // namespace zg::framework
