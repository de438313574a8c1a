#pragma once

#include "framework/dictionary.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zg::db {
class Connection;
}

namespace zg::framework {

/// One view of the view dictionary S_VTable as the dictionary editor edits
/// it: id, group, name, SQL text (with its "%s" condition slot) and field
/// list.
struct ViewRow
{
    QString id;
    QString type; ///< group: 单据, 基础数据 or 报表
    QString name;
    QString sql;
    FieldList fields;
};

/// A pending change of the editor: the row as edited and the id it was
/// loaded with (empty for a view that is not stored yet).
struct ViewChange
{
    QString originalId;
    ViewRow row;
};

/// The groups of the view dictionary in the order the editor offers them.
const QStringList &viewGroups();

/// Views of a group whose name contains `nameFilter` (all of the group when
/// it is empty), ordered by id. The group is trimmed. Throws db::DbError.
QList<ViewRow> listViews(db::Connection &c, const QString &group, const QString &nameFilter = {});
/// One view by id; nullopt when there is none.
std::optional<ViewRow> readView(db::Connection &c, const QString &id);

/// Writes the pending changes in one transaction: an update of the row found
/// by its original id (the id itself may change) or an insert for a new
/// view. Each field list is stored with its rows' ViewID set to the view's
/// id. A change without an id, a duplicate id or any other refusal throws
/// db::DbError and writes nothing.
void saveViews(db::Connection &c, const QList<ViewChange> &changes);
/// Deletes a view at once. Throws db::DbError.
void deleteView(db::Connection &c, const QString &id);

/// The statement that yields the columns of a view's SQL but no rows: the
/// condition slot "%s" becomes "1=2"; a text without the slot is wrapped as
/// a sub-query under "WHERE 1=2".
QString noRowsSql(const QString &sql);

/// The field list of a view's SQL text: the statement of noRowsSql is run
/// and each result column gives one field in column order (ItemNo 1, 2, ...,
/// caption = name, width 0, visible, not read-only, not fixed, not a key).
/// A column that `keep` already has (names compared case-insensitively)
/// keeps its spelling, caption, width and flags. Column names that the
/// server folded to lower case get their spelling back from the SQL text
/// or, failing that, from the schema catalogue. Throws db::DbError when the
/// statement does not run; nothing is changed then.
FieldList fieldListFromSql(db::Connection &c, const QString &viewId, const QString &sql, const FieldList &keep = {});

/// Texts of the dictionary editor.
inline const QString kSqlSyntaxError = QStringLiteral("SQL语句有语法错!");
inline const QString kAskGenerateFields = QStringLiteral("是否自动生成明细？");
inline const QString kViewIdEmpty = QStringLiteral("视图标识不能为空！");

} // namespace zg::framework
