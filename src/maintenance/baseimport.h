#pragma once

#include "maintenance/importsource.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>

namespace zg::db {
class Connection;
}

namespace zg::maintenance {

/// One kind of record the base-data import writes (the "导入表" choices):
/// the dictionary view whose field list offers the target fields, the
/// table written, the field whose value names a row in the log, and the
/// integer key the import numbers itself (highest + 1; empty when the
/// table has none to number).
struct ImportTarget
{
    QString caption;
    QString view;
    QString table;
    QString logField;
    QString keyColumn;

    bool isStock() const { return table == QLatin1String("D_Stock"); }
};

/// Every target kind, in the order the window offers them.
const QList<ImportTarget> &importTargets();
/// The kind of a caption; nullptr when there is none.
const ImportTarget *importTargetByCaption(const QString &caption);

/// A field offered as an import target: shown by its caption, stored as
/// its field name.
struct TargetField
{
    QString fieldName;
    QString caption;
};

/// The fields offered for a kind, from the view's field list in its order.
/// Not offered: the hidden fixed and key fields, the display names
/// TypeName, AreaName and DptName, fields that are not columns of the
/// table, and the running figures that bills keep (a client's receivable,
/// a supplier's payable, the goods' average cost): their opening values are
/// offered instead. For the opening stock only what the stock row takes.
/// Kinds whose view the dictionary lacks use the table's own captions.
QList<TargetField> targetFields(db::Connection &c, const ImportTarget &target);

/// One mapping row: the source column that feeds a target field.
struct FieldMapping
{
    QString sourceColumn;
    QString targetField;
};
using Mapping = QList<FieldMapping>;

/// The automatic mapping: for every source column, in the source's order,
/// whose name equals a target caption or field name (letter case ignored),
/// a row mapping it to that field. A field is mapped once.
Mapping autoMapping(const QStringList &sourceColumns, const QList<TargetField> &fields);

/// "该导入字段已存在于列表中！": a second row for a target already mapped.
QString targetAlreadyMappedMessage();

/// The mapping or the source cannot be imported at all ("数据检查失败！…").
/// `rows` are the source rows (0-based) the operator should look at, such
/// as the rows sharing a code.
class ImportCheckError : public std::runtime_error
{
public:
    ImportCheckError(const QString &message, const QList<int> &rows = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_rows(rows)
    {
    }
    QString message() const { return m_message; }
    QList<int> rows() const { return m_rows; }

private:
    QString m_message;
    QList<int> m_rows;
};

/// What became of one source row.
struct ImportLogLine
{
    int sourceRow = 0; ///< 0-based row below the header
    QString value;     ///< the row's value of the log field
    bool imported = false;
    QString reason;    ///< why it was refused
    /// "第3行：[可乐]导入成功！" or "第4行：[雪碧]导入失败！原因:…".
    QString text() const;
};

struct ImportResult
{
    int imported = 0;
    int refused = 0;
    QList<ImportLogLine> lines;
};

/// Checks that the mapping can be imported into the kind: at least one
/// mapped field, the required fields mapped (code and name of goods,
/// partners, stores and employees; goods code, store and quantity of the
/// opening stock), and no code (and, for suppliers, clients and stores, no
/// name) twice in the source. Throws ImportCheckError.
void checkImport(const ImportTarget &target, const SourceTable &source, const Mapping &mapping);

/// The first `limit` rows as they would be imported, one value per mapped
/// target field in mapping order (converted to the column's type, codes
/// turned into ids), each with the reason it would be refused, if any.
/// Reads the account set, writes nothing.
struct PreviewRow
{
    int sourceRow = 0;
    QVariantList values;
    QString refusal;
};
QList<PreviewRow> previewImport(db::Connection &c, const ImportTarget &target, const SourceTable &source,
                                const Mapping &mapping, int limit);

/// Imports the source rows into the account set in one transaction, after
/// checkImport. Every row is checked before it is written; a refused row
/// (no code or name, a code or name the account set already has, a value
/// that is not a number or date, text too long, an unknown goods, store or
/// referenced record, a stock row that already exists) is logged with its
/// reason and the rest are imported. Empty rows are passed over. Keys are
/// numbered highest + 1; find codes are made from the names when they are
/// not mapped; an opening receivable or payable also becomes the current
/// one. Opening stock writes D_Stock and moves the goods' average cost as a
/// purchase at the row's cost would.
///
/// Any other failure (the database refusing, a lost connection, `progress`
/// answering false to cancel) rolls everything back: nothing is imported,
/// and db::DbError (or ImportCheckError for a cancel) is thrown.
/// `progress` gets the rows done and the total.
ImportResult importBaseData(db::Connection &c, const ImportTarget &target, const SourceTable &source,
                            const Mapping &mapping, const std::function<bool(int done, int total)> &progress = {});

/// The message of a cancelled import.
QString importCancelledMessage();

} // namespace zg::maintenance
