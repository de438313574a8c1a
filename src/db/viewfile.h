#pragma once

#include <QList>
#include <QString>

namespace zg::db {

/// One column of a dictionary view as declared in a view file.
struct ViewFileField
{
    QString fieldName;
    QString caption;
    int width = 0;
    bool readOnly = false;
    bool visible = true;
    bool fix = false;
    bool key = false;
};

/// A dictionary view (an `S_VTable` row) declared in a readable file instead
/// of a TSV cell holding JSON. The file's base name is the view id:
///
///     # comment
///     type 基础数据
///     name 货品资料
///     sql
///     select a.*, t.Name as TypeName
///       from B_Goods a left join B_GoodsType t on t.Code = a.TypeCode
///      where %s
///     fields
///     # FieldName  caption   width  flags (key readonly hidden fix)
///     GoodsId      货品ID    0      key hidden fix
///     Code         货品代码  80
///
/// Field lines are split on ASCII blanks only, so captions may hold the
/// full-width space "　". A caption "-" means the field name itself.
struct ViewFile
{
    QString id;
    QString type;
    QString name;
    QString sql;
    QList<ViewFileField> fields;

    /// The field list as stored in `S_VTable.Fields`: a JSON array of
    /// objects with the `S_ViewDlt` column names as keys.
    QString fieldsJson() const;
};

/// Parses a view file. Throws std::runtime_error naming `source` and the
/// line for unknown head lines, flags or widths, or when the SQL is missing.
ViewFile parseViewFile(const QString &id, const QString &text, const QString &source);

} // namespace zg::db
