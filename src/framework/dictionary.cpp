/*
 * Turns the account database's dictionary tables into typed values for the forms: view field
 * lists, modules, rights, bill-number rules, query fields, report templates and log rows. A view's
 * field list is stored as JSON in S_VTable. LoadFieldList parses it with fieldListFromJson, then
 * typeFieldsFromSql gives each field a kind and scale from the schema tables its SQL names, so
 * kinds are rebuilt on every load and never saved. Each Dictionary reader runs one statement with
 * bound parameters on the shared connection m_c and maps each row by position into a plain struct,
 * so the SELECT column order and the struct's member order must stay in step.
 */
#include "dictionary.h"

#include "db/connection.h"
#include "db/schema.h"
#include "db/viewfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <iterator>

namespace zg::framework {

using db::Connection;

// Text, Bit, Date, DateTime and Unknown are not numeric; a new numeric kind has to be listed here
// for this to return true.
bool FieldDef::isNumeric() const
{
    switch (kind) {
    case FieldKind::Int:
    case FieldKind::Money:
    case FieldKind::Qty:
    case FieldKind::Price:
    case FieldKind::Rate:
    case FieldKind::Float:
        return true;
    default:
        return false;
    }
}

// Only the name, caption and width are set; everything else keeps FieldDef's defaults: visible,
// editable, not fixed, not a key, kind Unknown, scale 0.
FieldDef fieldOf(const QString &name, const QString &caption, int width)
{
    FieldDef f;
    f.fieldName = name;
    f.cFieldName = caption;
    f.fWidth = width;
    return f;
}

namespace {

/// The field kind of each schema type, in db::ColType order.
constexpr FieldKind kTypeKinds[] = {
    FieldKind::Int,      // Int
    FieldKind::Int,      // BigInt
    FieldKind::Int,      // Identity
    FieldKind::Text,     // Text
    FieldKind::Text,     // Memo
    FieldKind::Money,    // Money
    FieldKind::Qty,      // Qty
    FieldKind::Price,    // Price
    FieldKind::Rate,     // Rate
    FieldKind::Float,    // Float
    FieldKind::Bit,      // Bit
    FieldKind::Date,     // Date
    FieldKind::DateTime, // DateTime
    FieldKind::Unknown,  // Blob
};
// The table is indexed by the enum's integer value, so the build fails when its length differs
// from the count of types up to Blob; inserting a type without a matching entry is caught here.
static_assert(std::size(kTypeKinds) == size_t(db::ColType::Blob) + 1, "one entry per schema type");

} // namespace

FieldKind fieldKindOf(int schemaColType)
{
    // Values below 0 or past Blob give Unknown instead of reading outside the table, and the Blob
    // index itself maps to Unknown too.
    return schemaColType >= 0 && size_t(schemaColType) < std::size(kTypeKinds) ? kTypeKinds[schemaColType]
                                                                                : FieldKind::Unknown;
}

namespace {

void typeFields(FieldList &fields, const QList<const db::TableDef *> &tables)
{
    // For each field, the first table in `tables` that has a column of the trimmed field name
    // decides, and the break stops later tables from overriding it. The order of `tables`
    // therefore sets precedence, and fields that no table matches keep their current kind and
    // scale.
    for (FieldDef &f : fields) {
        for (const db::TableDef *t : tables) {
            if (const db::ColumnDef *col = t->column(f.fieldName.trimmed())) {
                f.kind = fieldKindOf(int(col->type));
                // std::max clamps a negative scale to 0.
                f.scale = std::max(col->scale(), 0); // the places the column keeps
                break;
            }
        }
    }
}

} // namespace

void typeFieldsFromSql(FieldList &fields, const QString &sql)
{
    // Built once and reused. Case-insensitive, so FROM, From and from all match. Only a plain
    // identifier is captured, so a bracketed or quoted table name yields no table.
    static const QRegularExpression tableRef(QStringLiteral("\\b(?:from|join)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QList<const db::TableDef *> tables;
    // Every FROM or JOIN in the text counts, subqueries included. Names the account schema does
    // not know are dropped, and repeats are kept once, in first-appearance order. For example,
    // "select Code from B_Goods join B_Store" gives B_Goods then B_Store, so a Code column present
    // in both takes B_Goods's type.
    for (auto it = tableRef.globalMatch(sql); it.hasNext();) {
        if (const db::TableDef *t = db::Schema::account().table(it.next().captured(1)); t && !tables.contains(t))
            tables << t;
    }
    typeFields(fields, tables);
}

void typeFieldsFromTable(FieldList &fields, const QString &table)
{
    // An unknown table leaves the fields untouched.
    if (const db::TableDef *t = db::Schema::account().table(table))
        typeFields(fields, {t});
}

QString fieldListToJson(const QString &viewId, const FieldList &fields)
{
    // Copies the seven stored attributes of each field into a db::ViewFile and lets its fieldsJson
    // write the text; the fields' own viewId, itemNo, kind and scale are not passed on.
    db::ViewFile v;
    v.id = viewId;
    for (const FieldDef &f : fields)
        v.fields << db::ViewFileField{f.fieldName, f.cFieldName, f.fWidth, f.isReadOnly, f.isVisible, f.isFix, f.isKey};
    return v.fieldsJson();
}

FieldList fieldListFromJson(const QString &json)
{
    FieldList out;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // Text that does not parse as a JSON array, empty text included, returns an empty list.
    if (!doc.isArray())
        return out;
    // Keys are read one by one with QJsonValue defaults, so a missing key gives an empty string, 0
    // or false. An element that is not an object becomes a field holding those defaults.
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        FieldDef f;
        f.viewId = o.value(QStringLiteral("ViewID")).toString();
        f.itemNo = o.value(QStringLiteral("ItemNo")).toInt();
        f.fieldName = o.value(QStringLiteral("FieldName")).toString();
        f.cFieldName = o.value(QStringLiteral("CFieldName")).toString();
        f.fWidth = o.value(QStringLiteral("FWidth")).toInt();
        f.isReadOnly = o.value(QStringLiteral("IsReadOnly")).toBool();
        // A missing IsVisible means visible, matching FieldDef's default.
        f.isVisible = o.value(QStringLiteral("IsVisible")).toBool(true);
        f.isFix = o.value(QStringLiteral("IsFix")).toBool();
        f.isKey = o.value(QStringLiteral("IsKey")).toBool();
        out << f;
    }
    return out;
}

QString GetKeyField(const FieldList &fields)
{
    for (const FieldDef &f : fields)
        if (f.isKey)
            return f.fieldName;
    return {};
}

QString Dictionary::GetViewSql(const QString &viewId) const
{
    // toString turns a null value into empty text, so a NULL VTSql reads the same as an undefined
    // view.
    return m_c.scalar(QStringLiteral("SELECT VTSql FROM S_VTable WHERE VTableID = :id"), {{QStringLiteral("id"), viewId}})
        .toString()
        .trimmed();
}

FieldList Dictionary::LoadFieldList(const QString &viewId) const
{
    // Fields and VTSql come from the same row, so the JSON is typed with that view's own SQL. A
    // missing view gives an empty list, and so does unreadable JSON.
    QSqlQuery q = m_c.exec(QStringLiteral("SELECT Fields, VTSql FROM S_VTable WHERE VTableID = :id"),
                           {{QStringLiteral("id"), viewId}});
    if (!q.next())
        return {};
    FieldList fields = fieldListFromJson(q.value(0).toString());
    typeFieldsFromSql(fields, q.value(1).toString());
    return fields;
}

void Dictionary::saveFieldList(const QString &viewId, const FieldList &fields) const
{
    // Rows are matched by VTableID only; nothing here checks how many rows changed, so an unknown
    // id silently updates nothing.
    m_c.exec(QStringLiteral("UPDATE S_VTable SET Fields = :f WHERE VTableID = :id"),
             {{QStringLiteral("f"), fieldListToJson(viewId, fields)}, {QStringLiteral("id"), viewId}});
}

std::optional<ModuleInfo> Dictionary::module(const QString &code) const
{
    QSqlQuery q = m_c.exec(QStringLiteral("SELECT ModuleCode, ModuleName, MGroupCode, MID FROM S_Module "
                                          "WHERE ModuleCode = :c"),
                           {{QStringLiteral("c"), code}});
    // With no module of that code the result is nullopt; with several rows only the first one read
    // is used.
    if (!q.next())
        return std::nullopt;
    // Columns 0 to 3 are ModuleCode, ModuleName, MGroupCode and MID, in ModuleInfo's member order.
    return ModuleInfo{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()};
}

QList<ModuleInfo> Dictionary::modules() const
{
    QList<ModuleInfo> out;
    // Ordered by group, then MID, then code, so the modules of a group come together in MID order.
    QSqlQuery q = m_c.exec(QStringLiteral("SELECT ModuleCode, ModuleName, MGroupCode, MID FROM S_Module "
                                          "ORDER BY MGroupCode, MID, ModuleCode"));
    while (q.next())
        out << ModuleInfo{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()};
    return out;
}

QList<RightInfo> Dictionary::rights() const
{
    QList<RightInfo> out;
    QSqlQuery q = m_c.exec(QStringLiteral("SELECT RightCode, RightName, IsBase, Active FROM S_Right ORDER BY RightCode"));
    while (q.next())
        out << RightInfo{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() == 1, q.value(3).toString()};
    return out;
}

QStringList Dictionary::grantedRights(const QString &userCode, const QString &moduleCode) const
{
    QStringList out;
    QSqlQuery q = m_c.exec(QStringLiteral("SELECT RightCode FROM S_UserRight WHERE UserCode = :u AND ModuleCode = :m "
                                          "ORDER BY RightCode"),
                           {{QStringLiteral("u"), userCode}, {QStringLiteral("m"), moduleCode}});
    // An operator with no rows for the module gets an empty list; the codes come sorted.
    while (q.next())
        out << q.value(0).toString();
    return out;
}

namespace {
// Shared by both bill-number readers, whose SELECT must list BillID, Prefix, MachineID, BillDate
// and Num in that order. Prefix and MachineID are trimmed of padding blanks. BillDate is read as
// text, and its first ten characters are parsed as yyyy-MM-dd, so a value carrying a time part
// still parses, while any other layout gives an invalid QDate.
BillNoRule ruleFrom(const QSqlQuery &q)
{
    return BillNoRule{q.value(0).toString(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                      QDate::fromString(q.value(3).toString().left(10), QStringLiteral("yyyy-MM-dd")),
                      q.value(4).toInt()};
}
} // namespace

std::optional<BillNoRule> Dictionary::billNoRule(const QString &billId) const
{
    QSqlQuery q = m_c.exec(QStringLiteral("SELECT BillID, Prefix, MachineID, BillDate, Num FROM B_BillNo WHERE BillID = :b"),
                           {{QStringLiteral("b"), billId}});
    if (!q.next())
        return std::nullopt;
    return ruleFrom(q);
}

QList<BillNoRule> Dictionary::billNoRules() const
{
    QList<BillNoRule> out;
    QSqlQuery q = m_c.exec(QStringLiteral("SELECT BillID, Prefix, MachineID, BillDate, Num FROM B_BillNo ORDER BY BillID"));
    while (q.next())
        out << ruleFrom(q);
    return out;
}

QString Dictionary::queryCode(const QString &moduleCode) const
{
    // No row for the module, or a NULL QueryCode, reads as empty text.
    return m_c.scalar(QStringLiteral("SELECT QueryCode FROM Q_ModuleQuery WHERE ModuleCode = :m"),
                      {{QStringLiteral("m"), moduleCode}})
        .toString();
}

QList<QueryField> Dictionary::queryFields(const QString &queryCode) const
{
    QList<QueryField> out;
    // With no ORDER BY, the fields come in whatever order the database returns them. IsBase is
    // true only for a stored 1.
    QSqlQuery q = m_c.exec(QStringLiteral("SELECT QueryCode, CName, EName, TableName, DType, RType, IsBase "
                                          "FROM Q_QueryField WHERE QueryCode = :q"),
                           {{QStringLiteral("q"), queryCode}});
    while (q.next())
        out << QueryField{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toInt(),    q.value(5).toInt(),    q.value(6).toInt() == 1};
    return out;
}

QList<TemplateInfo> Dictionary::templates(const QString &moduleCode) const
{
    QList<TemplateInfo> out;
    QSqlQuery q = m_c.exec(QStringLiteral("SELECT RptId, ModuleId, RptName FROM M_Report WHERE ModuleId = :m ORDER BY RptId"),
                           {{QStringLiteral("m"), moduleCode}});
    while (q.next())
        out << TemplateInfo{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
    return out;
}

QList<LogEntry> Dictionary::log(const QDateTime &from, const QDateTime &to) const
{
    QList<LogEntry> out;
    QSqlQuery q = m_c.exec(QStringLiteral("SELECT OccurTime, ComputerName, UserName, ExPlain FROM M_SystemLog "
                                          "WHERE OccurTime >= :a AND OccurTime <= :b ORDER BY OccurTime"),
                           {{QStringLiteral("a"), from}, {QStringLiteral("b"), to}});
    while (q.next()) {
        QDateTime t = q.value(0).toDateTime();
        // Falls back to parsing the text as yyyy-MM-dd HH:mm:ss when the driver hands back a value
        // that does not convert to a date-time; a value in any other layout stays invalid.
        if (!t.isValid())
            t = QDateTime::fromString(q.value(0).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        out << LogEntry{t, q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    }
    return out;
}

} // namespace zg::framework
