/*
 * Backs the master-data forms: it opens a dictionary view as a list and builds its record
 * statements, proposes codes, saves and deletes records, and edits type tables whose codes are
 * built level by level. Before any table or column name goes into SQL text it is looked up in the
 * account schema through schemaTable and schemaColumn. Key fields from the dictionary only have to
 * pass the identifier check in checkedKeyField. Values always travel as bound parameters. The code
 * helpers nextCodeAfter and childTypeCode do no database work; NextCode and newTypeCode run one
 * query and then pass the highest code found to them.
 */
#include "masterlist.h"

#include "framework/messages.h"

#include "db/connection.h"
#include "db/schema.h"
#include "framework/condition.h"
#include "framework/rowset.h"
#include "framework/systemlog.h"
#include "framework/xlsxexport.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <stdexcept>

namespace zg::framework {

namespace masterlistmsg {
QString recordInUse() { return QStringLiteral("该资料已发生了业务关系,不能删除。"); }
QString typeInUse() { return QStringLiteral("该资料已发生了业务关系,不能删除！"); }
QString confirmDelete() { return msg::kConfirmDelete; }
QString nothingToExport() { return msg::kNothingToExport; }
QString badViewSql() { return QStringLiteral("数据字典中的SQL语句有语法错误！ "); }
QString noDictionary() { return QStringLiteral("没有找到该模块的数据字典！ "); }
QString dictionaryFailed() { return QStringLiteral("存取数据库时失败！ "); }
QString noKeyField() { return QStringLiteral("数据字典中没有设置主键！ "); }
QString unsavedQuestion() { return QStringLiteral("资料未保存,确定要退出吗？"); }
QString badLevelCode() { return QStringLiteral("格式代码或编码不合法！ "); }
QString tooManyLevels() { return QStringLiteral("分类级数已超过最大数！ "); }
QString tooManyChildren() { return QStringLiteral("该结点下的子结点数将超过最大数！不能再增加结点 "); }
QString nodeHasChildren() { return QStringLiteral("该结点包含下级子结点,不能删除！ "); }
QString confirmDeleteType() { return QStringLiteral("您真的要删除该类别吗？"); }
QString noCurrentRecord() { return QStringLiteral("请先选择一条记录！"); }
QString saveFailedReason(const QString &reason)
{
    return QStringLiteral("保存数据失败！原因：") + reason;
}

// DuplicateKey returns the caller's own text; ForeignKey and Other fall through to the generic
// text, which carries the trimmed database reason.
QString saveFailure(const db::DbError &e, const QString &duplicate)
{
    switch (e.kind()) {
    case db::DbError::Kind::DuplicateKey:
        return duplicate;
    case db::DbError::Kind::ConnectionLost:
        return QStringLiteral("保存数据失败！与服务器的连接中断，数据没有保存，请稍后重试。（%1）").arg(e.text().trimmed());
    case db::DbError::Kind::Busy:
        return QStringLiteral("保存数据失败！数据正被其他用户修改，请稍后重试。（%1）").arg(e.text().trimmed());
    case db::DbError::Kind::ForeignKey:
    case db::DbError::Kind::Other:
        break;
    }
    return saveFailedReason(e.text().trimmed());
}
} // namespace masterlistmsg

namespace {

// This lookup is the only way table names reach SQL text here, so an unknown name throws before
// any statement is built.
const db::TableDef &schemaTable(const QString &table)
{
    const db::TableDef *t = db::Schema::account().table(table);
    if (!t)
        throw std::invalid_argument("unknown table: " + table.toStdString());
    return *t;
}

/// The schema's spelling of a column of a table.
QString schemaColumn(const db::TableDef &t, const QString &column)
{
    // Returns the schema's spelling of the column rather than the caller's, so the generated SQL
    // always uses the name as the schema defines it.
    const db::ColumnDef *col = t.column(column);
    if (!col)
        throw std::invalid_argument("unknown column: " + t.name.toStdString() + "." + column.toStdString());
    return col->name;
}

/// Key fields come from the dictionary and may carry a table alias.
QString checkedKeyField(const QString &keyField)
{
    // Accepts one optional alias and a dot followed by a name, such as "g.Code" or "Code"; text
    // like "Code desc" or "a.b.c" throws.
    static const QRegularExpression ident(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*\\.)?[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(keyField).hasMatch())
        throw std::invalid_argument("not a field name: " + keyField.toStdString());
    return keyField;
}

// An empty string is false, and only ASCII '0' to '9' count as digits.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar ch : s) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString zeros(int n)
{
    // A negative count gives an empty string, so a number wider than its slot is kept whole and
    // not cut.
    return QString(qMax(0, n), QLatin1Char('0'));
}

} // namespace

// ------------------------------------------------------------------ views

std::optional<MasterView> loadMasterView(db::Connection &c, const QString &viewId, QString *message)
{
    MasterView v;
    v.viewId = viewId;
    // Only database errors thrown while reading the dictionary are caught here; each failure path
    // writes `message`, so callers must always pass a valid pointer.
    try {
        const Dictionary dict(c);
        v.sqlTemplate = dict.GetViewSql(viewId);
        if (v.sqlTemplate.isEmpty()) {
            *message = masterlistmsg::noDictionary();
            return std::nullopt;
        }
        // The key field is trimmed, so a key made only of blanks counts as missing and gives
        // noKeyField().
        v.keyField = GetKeyField(dict.LoadFieldList(viewId)).trimmed();
    } catch (const db::DbError &) {
        *message = masterlistmsg::dictionaryFailed();
        return std::nullopt;
    }
    if (v.keyField.isEmpty()) {
        *message = masterlistmsg::noKeyField();
        return std::nullopt;
    }
    // The table is taken from the view's SQL only once the view and its key are known.
    v.table = TableNameOfSql(v.sqlTemplate);
    return v;
}

QString substituteCondition(const QString &sqlTemplate, const QString &condition)
{
    // Every slot gets the condition: a view may read its lines in several
    // places (one per kind of bill) and each must be narrowed alike.
    QString sql = sqlTemplate;
    // QString::replace substitutes every "%s" with the condition text as it is, with no escaping.
    sql.replace(QLatin1String("%s"), condition);
    return sql;
}

QString recordSql(const QString &sqlTemplate, const QString &condition, const QString &keyField)
{
    // Wrapping the condition in parentheses keeps an "or" inside it from binding to the key test:
    // "a=1 or b=2" becomes "(a=1 or b=2) and Code = :zgKey".
    const QString cond = condition.trimmed().isEmpty() ? QStringLiteral("1=1") : condition;
    // The key goes into the condition slot rather than after the statement,
    // so a view that sorts or groups after its condition still works.
    return substituteCondition(sqlTemplate, QLatin1Char('(') + cond + QStringLiteral(") and ") +
                                                checkedKeyField(keyField) + QStringLiteral(" = :zgKey"));
}

QString emptyRecordSql(const QString &sqlTemplate)
{
    // The always-false condition makes the statement return the view's columns with no row, which
    // is what a blank new record is built from.
    return substituteCondition(sqlTemplate, QStringLiteral("1<>1"));
}

QString defaultListOrder(const QString &sqlTemplate, const RowSet &rows)
{
    // Any "order by" anywhere in the template, even inside a subquery, counts as the view's own
    // order and suppresses "Code".
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!rows.hasColumn(QStringLiteral("Code")) || sqlTemplate.contains(orderBy))
        return {};
    return QStringLiteral("Code");
}

void loadMasterList(db::Connection &c, RowSet &rows, const QString &sqlTemplate, const QString &condition,
                    const QVariantMap &params, const QString &firstScreen)
{
    // An empty condition becomes "1=1" so the "%s" slot never leaves a bare WHERE or AND.
    const QString cond = condition.trimmed().isEmpty() ? QStringLiteral("1=1") : condition;
    const QString sql = substituteCondition(sqlTemplate, cond);
    // A screen's worth now, the rest when the grid has shown it (DbGrid).
    if (firstScreen.trimmed().isEmpty()) {
        rows.loadFirst(c, sql, params, kListFirstRows);
        return;
    }
    // The first-screen statement is the list condition and firstScreen joined by "and" in one
    // slot; the full statement `sql` is passed too, so loadFirst can read the remaining rows
    // later.
    const QString first = substituteCondition(sqlTemplate, QLatin1Char('(') + cond + QStringLiteral(") and (") +
                                                               firstScreen + QLatin1Char(')'));
    rows.loadFirst(c, first, sql, params, kListFirstRows);
}

// ------------------------------------------------------------------ codes

QString nextCodeAfter(const std::optional<QString> &maxCode, const QString &typeCode, int width)
{
    // With no code found the proposal starts at 1: type "01", width 4 gives "010001".
    if (!maxCode)
        return typeCode + zeros(width - 1) + QLatin1Char('1');
    // With a type code only the last `width` characters are the number: max "010009", width 4
    // gives "0009", then 10, then "010010". Without a type, "9999" gives "10000", which is wider
    // than 4 and is left unpadded.
    const QString digits = typeCode.isEmpty() ? *maxCode : maxCode->right(width);
    const QString number = QString::number(digits.toLongLong() + 1);
    return typeCode + zeros(width - int(number.size())) + number;
}

QString NextCode(db::Connection &c, const QString &table, const QString &field, const QString &typeCode, int width)
{
    const db::TableDef &t = schemaTable(table);
    const QString col = schemaColumn(t, field);
    // Only codes whose length is exactly the type code plus `width` are considered, so codes of
    // other shapes cannot raise the proposal.
    const int length = width + int(typeCode.size());
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE length(%1) = :len").arg(col, t.name);
    QVariantMap params{{QStringLiteral("len"), length}};
    if (!typeCode.isEmpty()) {
        // The TypeCode column is looked up only when a type code is given, so a table without one
        // throws only in that case; escapeLike makes '%' or '_' in the type code match themselves.
        sql += QStringLiteral(" AND %1 LIKE :type ESCAPE '\\'").arg(schemaColumn(t, QStringLiteral("TypeCode")));
        params.insert(QStringLiteral("type"), escapeLike(typeCode) + QLatin1Char('%'));
    }
    // Codes of one length that hold digits only sort as their numbers, so the
    // first such code in descending order is the highest number.
    sql += QStringLiteral(" ORDER BY %1 DESC").arg(col);
    QSqlQuery q = c.exec(sql, params);
    std::optional<QString> max;
    // Rows are read in descending order until the first code made only of digits, which is then
    // the highest number; if none qualifies, `max` stays empty and numbering starts at 1.
    while (q.next()) {
        const QString code = q.value(0).toString();
        if (allDigits(code)) {
            max = code;
            break;
        }
    }
    return nextCodeAfter(max, typeCode, width);
}

// ------------------------------------------------------------------ saving

void saveMasterRecord(db::Connection &c, RowSet &rows, int row, const QString &table, const QString &keyField,
                      bool isNew, const QString &operatorName, const QString &logText)
{
    const db::TableDef &t = schemaTable(table);
    // The alias is dropped from the key field ("g.GoodsID" becomes "GoodsID") before the schema
    // lookup and before setting the row's value.
    const QString key = schemaColumn(t, keyField.section(QLatin1Char('.'), -1));
    db::Transaction tx(c);
    // A key from NextId is written only to a row that is really a pending insert, and never when
    // the key is the identity column, whose value the table supplies itself.
    if (isNew && row >= 0 && rows.rowState(row) == RowSet::RowState::Inserted &&
        key.compare(t.identityColumn, Qt::CaseInsensitive) != 0)
        rows.setValue(row, keyField.section(QLatin1Char('.'), -1), QVariant(NextId(c, t.name, key)));
    rows.applyBatch(c, t.name, {key});
    // The log line is written inside the same transaction as the row and before commit, so the two
    // are stored together.
    WriteLog(c, operatorName, logText);
    tx.commit();
}

bool mustAskBeforeClosing(const RowSet &rows, int row)
{
    // There is nothing to ask about without pending changes or with a row outside the set.
    if (!rows.hasPendingChanges() || row < 0 || row >= rows.rowCount())
        return false;
    for (const char *name : {"Code", "Name"}) {
        const QString col = QLatin1String(name);
        // A record whose Code and Name are both blank is closed without asking, even when it has
        // other pending changes.
        if (rows.hasColumn(col) && !rows.value(row, col).toString().trimmed().isEmpty())
            return true;
    }
    return false;
}

// ------------------------------------------------------------------ delete

bool isForeignKeyRefusal(const db::DbError &e)
{
    return e.kind() == db::DbError::Kind::ForeignKey;
}

DeleteOutcome deleteMasterRecord(db::Connection &c, const QString &table, const QString &keyField,
                                 const QVariant &keyValue)
{
    const db::TableDef &t = schemaTable(table);
    const QString key = schemaColumn(t, keyField.section(QLatin1Char('.'), -1));
    try {
        // Here the database's references decide whether the delete is allowed; no usage is checked
        // beforehand.
        c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :key").arg(t.name, key), {{QStringLiteral("key"), keyValue}});
    } catch (const db::DbError &e) {
        if (isForeignKeyRefusal(e))
            return DeleteOutcome::InUse;
        throw;
    }
    return DeleteOutcome::Deleted;
}

// ------------------------------------------------------------------ type trees

int levelOfCode(const QString &levelFormat, int codeLength)
{
    // An empty code is the root, at level 0.
    if (codeLength == 0)
        return 0;
    int sum = 0;
    // Widths are added level by level until they reach the code length. With "33333", length 6
    // reaches 3 and then 6, giving level 2; length 4 reaches 3 and then 6, overshoots, and gives
    // -1.
    for (int i = 0; i < levelFormat.size(); ++i) {
        sum += levelFormat.at(i).digitValue();
        if (sum == codeLength)
            return i + 1;
        if (sum > codeLength)
            break;
    }
    return -1;
}

TypeCodeResult childTypeCode(const QString &levelFormat, const QString &parentCode,
                             const std::optional<QString> &maxChildCode)
{
    // With parent "001" (level 1) the child width is levelFormat.at(1) = 3. A parent of length 15
    // is at level 5, which has no level below it, so it gives tooManyLevels().
    const int p = levelOfCode(levelFormat, int(parentCode.size()));
    if (p < 0)
        return {{}, masterlistmsg::badLevelCode()};
    if (p >= levelCount(levelFormat))
        return {{}, masterlistmsg::tooManyLevels()};
    const int w = levelFormat.at(p).digitValue();
    if (w <= 0)
        return {{}, masterlistmsg::badLevelCode()};
    // Without existing children the first child is "001001". With max child "001007" the last
    // three characters give 8, so "001008"; "001999" would need 1000, which has four digits and
    // gives tooManyChildren().
    if (!maxChildCode)
        return {parentCode + zeros(w - 1) + QLatin1Char('1'), {}};
    const QString last = maxChildCode->right(w);
    if (!allDigits(last))
        return {{}, masterlistmsg::badLevelCode()};
    const QString number = QString::number(last.toLongLong() + 1);
    if (number.size() > w)
        return {{}, masterlistmsg::tooManyChildren()};
    return {parentCode + zeros(w - int(number.size())) + number, {}};
}

QList<TypeRow> loadTypes(db::Connection &c, const QString &table)
{
    const db::TableDef &t = schemaTable(table);
    QSqlQuery q = c.exec(QStringLiteral("SELECT Code, Name FROM %1 ORDER BY Code").arg(t.name));
    QList<TypeRow> rows;
    while (q.next())
        rows.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    return rows;
}

TypeCodeResult newTypeCode(db::Connection &c, const QString &table, const QString &levelFormat,
                           const QString &parentCode)
{
    const db::TableDef &t = schemaTable(table);
    const int p = levelOfCode(levelFormat, int(parentCode.size()));
    // A parent that fits no level, or sits at the deepest level, gets its refusal from
    // childTypeCode without querying the database.
    if (p < 0 || p >= levelCount(levelFormat))
        return childTypeCode(levelFormat, parentCode, std::nullopt);
    const int length = int(parentCode.size()) + levelFormat.at(p).digitValue();
    // The length filter together with the parent prefix selects only direct children. With an
    // empty parent the prefix matches everything and the length selects the top level.
    const QVariant max = c.scalar(QStringLiteral("SELECT MAX(Code) FROM %1 WHERE length(Code) = :len "
                                                 "AND Code LIKE :parent ESCAPE '\\'")
                                      .arg(t.name),
                                  {{QStringLiteral("len"), length},
                                   {QStringLiteral("parent"), escapeLike(parentCode) + QLatin1Char('%')}});
    return childTypeCode(levelFormat, parentCode,
                         max.isNull() ? std::nullopt : std::optional<QString>(max.toString().trimmed()));
}

namespace {

/// "a = :x0, b = :x1" style pieces for the further columns of a type row.
void extraColumns(const db::TableDef &t, const QVariantMap &extra, QStringList *names, QVariantMap *params)
{
    int i = 0;
    // Parameters are named by position (x0, x1, …) in the map's key order, and names are appended
    // in that same order, so index i in `names` always matches ":x<i>".
    for (auto it = extra.cbegin(); it != extra.cend(); ++it, ++i) {
        names->append(schemaColumn(t, it.key()));
        const db::ColumnDef *col = t.column(it.key());
        // Each value goes through the column's stored() conversion before it is bound.
        params->insert(QStringLiteral("x%1").arg(i), col ? col->stored(it.value()) : it.value());
    }
}

} // namespace

void insertType(db::Connection &c, const QString &table, const QString &code, const QString &name,
                const QVariantMap &extra)
{
    const db::TableDef &t = schemaTable(table);
    QStringList names;
    QVariantMap params{{QStringLiteral("code"), code}, {QStringLiteral("name"), name}};
    extraColumns(t, extra, &names, &params);
    QString cols = QStringLiteral("Code, Name");
    QString values = QStringLiteral(":code, :name");
    // Column and value lists are extended with the same index, so each name lines up with its
    // ":x<i>" placeholder.
    for (int i = 0; i < names.size(); ++i) {
        cols += QStringLiteral(", ") + names.at(i);
        values += QStringLiteral(", :x%1").arg(i);
    }
    c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.name, cols, values), params);
}

void updateType(db::Connection &c, const QString &table, const QString &code, const QString &name,
                const QVariantMap &extra)
{
    const db::TableDef &t = schemaTable(table);
    QStringList names;
    QVariantMap params{{QStringLiteral("code"), code}, {QStringLiteral("name"), name}};
    extraColumns(t, extra, &names, &params);
    QString set = QStringLiteral("Name = :name");
    for (int i = 0; i < names.size(); ++i)
        set += QStringLiteral(", %1 = :x%2").arg(names.at(i)).arg(i);
    // Code is only the WHERE key; the update changes Name and the extra columns but never the code
    // itself.
    c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE Code = :code").arg(t.name, set), params);
}

QVariantMap typeValues(db::Connection &c, const QString &table, const QString &code, const QStringList &columns)
{
    QVariantMap out;
    if (columns.isEmpty())
        return out;
    const db::TableDef &t = schemaTable(table);
    QStringList names;
    for (const QString &col : columns)
        names << schemaColumn(t, col);
    // Names are checked against the schema, but the result map uses the caller's spellings. With
    // no such code the map stays empty.
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM %2 WHERE Code = :code").arg(names.join(QStringLiteral(", ")), t.name),
                         {{QStringLiteral("code"), code}});
    if (q.next()) {
        for (int i = 0; i < columns.size(); ++i)
            out.insert(columns.at(i), q.value(i));
    }
    return out;
}

void deleteType(db::Connection &c, const QString &table, const QString &code)
{
    const db::TableDef &t = schemaTable(table);
    c.exec(QStringLiteral("DELETE FROM %1 WHERE Code = :code").arg(t.name), {{QStringLiteral("code"), code}});
}

bool exportTypesToXls(db::Connection &c, const QString &table, const QString &fileName, QString *error)
{
    const db::TableDef &t = schemaTable(table);
    RowSet rows;
    rows.load(c, QStringLiteral("SELECT Code, Name FROM %1 ORDER BY Code").arg(t.name));
    FieldList fields(2);
    fields[0].fieldName = QStringLiteral("Code");
    fields[0].cFieldName = QStringLiteral("代码");
    fields[1].fieldName = QStringLiteral("Name");
    fields[1].cFieldName = QStringLiteral("名称");
    // The captions come from `fields`, and the rows are written in the order of the SELECT, which
    // is by code.
    return ExportDataSetToXls(fileName, true, rows, fields, {}, error);
}

bool typeInUse(db::Connection &c, const QList<TypeUsage> &usages, const QString &code)
{
    // Each usage is checked in turn, and the first valid result means the type is in use; the
    // usages after it are not queried.
    for (const TypeUsage &u : usages) {
        const db::TableDef &t = schemaTable(u.table);
        const QString col = schemaColumn(t, u.column);
        const QVariant hit = c.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :code LIMIT 1").arg(t.name, col),
                                      {{QStringLiteral("code"), code}});
        if (hit.isValid())
            return true;
    }
    return false;
}

} // namespace zg::framework
