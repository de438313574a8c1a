#pragma once

#include "framework/dictionary.h"
#include "framework/formsql.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace zg::db {
class Connection;
class DbError;
} // namespace zg::db

namespace zg::framework {

class RowSet;

// The logic behind the master-data forms: the list of a dictionary view
// with its condition, code proposals, deleting a record the database may
// refuse, and the type trees with their level-coded keys.
//
// Table and column names must be names of the account schema (anything else
// throws std::invalid_argument); key fields come from the dictionary's field
// lists and must be plain identifiers. Every value is a bound parameter.

/// Texts the master-data forms show.
namespace masterlistmsg {
QString recordInUse();       ///< "该资料已发生了业务关系,不能删除。" (the database refused a delete)
QString typeInUse();         ///< "该资料已发生了业务关系,不能删除！" (a type tree's own check)
QString confirmDelete();     ///< "你真的要删除该资料吗？"
QString nothingToExport();   ///< "没有可以导出的数据！"
QString badViewSql();        ///< "数据字典中的SQL语句有语法错误！ "
QString noDictionary();      ///< "没有找到该模块的数据字典！ "
QString dictionaryFailed();  ///< "存取数据库时失败！ "
QString noKeyField();        ///< "数据字典中没有设置主键！ "
QString unsavedQuestion();   ///< "资料未保存,确定要退出吗？"
QString badLevelCode();      ///< "格式代码或编码不合法！ "
QString tooManyLevels();     ///< "分类级数已超过最大数！ "
QString tooManyChildren();   ///< "该结点下的子结点数将超过最大数！不能再增加结点 "
QString nodeHasChildren();   ///< "该结点包含下级子结点,不能删除！ "
QString confirmDeleteType(); ///< "您真的要删除该类别吗？"
QString noCurrentRecord();   ///< "请先选择一条记录！" (F3, F5, Enter or Del on an empty list)
/// The message of a failed save of a master record: `duplicate` when a key
/// or unique constraint refused it; when the connection to the server was
/// lost, that (nothing was saved); else "保存数据失败！原因：" and the
/// database's reason. Whatever happened, the reason reaches the operator.
QString saveFailure(const db::DbError &e, const QString &duplicate);
/// "保存数据失败！原因：" and the reason.
QString saveFailedReason(const QString &reason);
} // namespace masterlistmsg

/// The level format of every type tree: five levels of three characters.
inline const QString kTypeLevelFormat = QStringLiteral("33333");

// ------------------------------------------------------------------ views

/// A dictionary view opened as a master-data list: its SQL with the "%s"
/// slot, the key field and the table it reads from.
struct MasterView
{
    QString viewId;
    QString sqlTemplate;
    QString keyField;
    QString table; ///< TableNameOfSql(sqlTemplate)
};

/// Reads a view for a list form. Returns nothing and sets `message` to the
/// text the form shows: noDictionary() when the view has no SQL,
/// dictionaryFailed() on a database error, noKeyField() when its field list
/// marks no key.
std::optional<MasterView> loadMasterView(db::Connection &c, const QString &viewId, QString *message);

/// The template with `condition` put in every "%s" slot.
QString substituteCondition(const QString &sqlTemplate, const QString &condition);

/// SQL of one record of a view: the list's condition and the key compared
/// with the bound parameter ":zgKey". An empty condition counts as "1=1".
QString recordSql(const QString &sqlTemplate, const QString &condition, const QString &keyField);
/// SQL giving the view's columns and no row (a new record).
QString emptyRecordSql(const QString &sqlTemplate);

/// The column a list is ordered by when it opens, the same on every
/// backend: "Code" when the rows have one and the view's SQL has no ORDER
/// BY of its own; empty otherwise (the view's order stands).
QString defaultListOrder(const QString &sqlTemplate, const RowSet &rows);

/// Loads the list: the template with the condition (and its bound
/// parameters). Throws db::DbError; the set keeps its previous rows then.
/// Only the first kListFirstRows rows are read at once (RowSet::loadFirst):
/// a grid showing the set reads the rest after its first paint; anything
/// that needs every row reads them first. A `firstScreen` condition narrows
/// the statement of the first rows (RowSet::loadFirst with two statements):
/// it must keep exactly a beginning of the list's rows in the view's order,
/// such as the rows of the first few goods of a list ordered by goods.
void loadMasterList(db::Connection &c, RowSet &rows, const QString &sqlTemplate, const QString &condition,
                    const QVariantMap &params = {}, const QString &firstScreen = {});
inline constexpr int kListFirstRows = 500;

// ------------------------------------------------------------------ codes

/// The proposal for the next code from the highest numeric code found:
/// `maxCode` is that code (nothing when none was found). Without a type the
/// whole code is the number; with one, its last `width` characters. The
/// number + 1 is left-padded with zeros to `width` (a wider number is kept
/// whole) and put after the type code. No code at all gives width − 1
/// zeros and "1" after the type code.
QString nextCodeAfter(const std::optional<QString> &maxCode, const QString &typeCode, int width);

/// Proposes the next free numeric code of `field` in `table`: among the
/// codes of length `width` (plus the type code's length) that consist of
/// digits only — with a type code, only those of rows whose TypeCode starts
/// with it — the highest one, through nextCodeAfter. Codes with other
/// characters are ignored. Throws db::DbError.
QString NextCode(db::Connection &c, const QString &table, const QString &field, const QString &typeCode,
                 int width);

// ------------------------------------------------------------------ saving

/// Writes the pending changes of an edit dialog's record in one
/// transaction: a new record (`isNew`) first gets the next key
/// (NextId over `keyField`, unless the key is the table's identity column),
/// then the row goes to `table` by its key, then the log line `logText` for
/// `operatorName`. On failure nothing is written, the changes stay pending
/// and db::DbError is thrown.
void saveMasterRecord(db::Connection &c, RowSet &rows, int row, const QString &table, const QString &keyField,
                      bool isNew, const QString &operatorName, const QString &logText);

/// Whether closing an edit dialog must ask unsavedQuestion() first: the
/// record has unsaved changes and its Code or Name (those it has) is filled.
bool mustAskBeforeClosing(const RowSet &rows, int row);

// ------------------------------------------------------------------ delete

/// True when the database refused a statement because another row refers
/// to the one touched: a foreign-key violation on either backend (SQLite
/// 787 or its message, PostgreSQL SQLSTATE 23503).
bool isForeignKeyRefusal(const db::DbError &e);

enum class DeleteOutcome { Deleted, InUse };

/// Deletes the record of `table` whose `keyField` equals `keyValue`. The
/// database's references decide whether it may go: a refusal gives InUse
/// and leaves the record. Other database errors are thrown.
DeleteOutcome deleteMasterRecord(db::Connection &c, const QString &table, const QString &keyField,
                                 const QVariant &keyValue);

// ------------------------------------------------------------------ type trees

/// The level of a code in a level format: 0 for the empty code (the root),
/// n when the widths of the first n levels add up to the code's length,
/// -1 when no level fits.
int levelOfCode(const QString &levelFormat, int codeLength);
/// Number of levels of a format.
inline int levelCount(const QString &levelFormat)
{
    return int(levelFormat.size());
}

/// A new code under a parent, or the message refusing it.
struct TypeCodeResult
{
    QString code;
    QString message;
    bool ok() const { return message.isEmpty(); }
};

/// The code of a new child of `parentCode` given the highest code among its
/// children (nothing when it has none): badLevelCode() when the parent's
/// code fits no level, tooManyLevels() under the deepest level,
/// tooManyChildren() when the next number would not fit the level's width.
TypeCodeResult childTypeCode(const QString &levelFormat, const QString &parentCode,
                             const std::optional<QString> &maxChildCode);

struct TypeRow
{
    QString code;
    QString name;
};

/// The rows of a type table by code, codes and names trimmed.
QList<TypeRow> loadTypes(db::Connection &c, const QString &table);

/// The code of a new child of `parentCode` in a type table (childTypeCode
/// with the highest existing child). Throws db::DbError.
TypeCodeResult newTypeCode(db::Connection &c, const QString &table, const QString &levelFormat,
                           const QString &parentCode);

/// Writes a new type, with further columns of the table in `extra`.
void insertType(db::Connection &c, const QString &table, const QString &code, const QString &name,
                const QVariantMap &extra = {});
/// Renames a type (and writes the further columns in `extra`).
void updateType(db::Connection &c, const QString &table, const QString &code, const QString &name,
                const QVariantMap &extra = {});
/// Reads the further columns of a type (those named in `columns`).
QVariantMap typeValues(db::Connection &c, const QString &table, const QString &code, const QStringList &columns);
void deleteType(db::Connection &c, const QString &table, const QString &code);

/// Writes a type table (code and name under the captions "代码" and
/// "名称", by code) as an .xlsx file. Returns false with the reason when
/// the file cannot be written; database errors are thrown.
bool exportTypesToXls(db::Connection &c, const QString &table, const QString &fileName, QString *error = nullptr);

/// A column of master data that holds type codes: a type in use there
/// cannot be deleted from its tree.
struct TypeUsage
{
    QString table;
    QString column;
};
/// True when any of the usages holds exactly this code.
bool typeInUse(db::Connection &c, const QList<TypeUsage> &usages, const QString &code);

} // namespace zg::framework
