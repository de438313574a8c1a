#pragma once

#include "framework/dictionary.h"

#include <QAbstractTableModel>
#include <QHash>
#include <functional>

namespace zg::framework {

class RowSet;

/// The table a grid shows: the visible rows of a RowSet through the columns
/// of a field list. Column i of the model is field i of the list (hidden
/// fields included; the view hides them); a field the set does not have
/// shows empty cells. Captions are the fields' CFieldName, rows are numbered
/// from 1 in the vertical header. Numbers are right-aligned and shown
/// without trailing zeros unless the field has a display format; dates as
/// YYYY-MM-DD, date-times as YYYY-MM-DD HH:MM:SS.
///
/// The model is read-only unless setEditable(true); then every field that
/// is not IsReadOnly and that the set has can be edited, and edits go to the
/// set as pending changes (RowSet::setValue).
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    /// The value as it is in the set, for any column.
    static constexpr int RawValueRole = Qt::UserRole + 1;

    explicit GridModel(QObject *parent = nullptr);

    /// Shows a set (not owned; it must outlive the model or be replaced).
    void setRowSet(RowSet *rows);
    RowSet *rowSet() const { return m_rows; }

    /// One model column per field, in list order. An empty list shows every
    /// column of the set under its own name.
    void setFields(const FieldList &fields);
    const FieldList &fields() const { return m_fields; }
    const FieldDef &field(int column) const { return m_fields.at(column); }
    void setField(int column, const FieldDef &f);
    /// Model column of a field (case-insensitive), -1 when absent.
    int fieldColumn(const QString &fieldName) const;

    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    /// A display format for a field's numbers in the usual picture form:
    /// "0.00" (two decimals), "0.##" (up to two), "#,##0.00" (thousands
    /// separated); a format without digit places ("******") is shown as it is
    /// instead of the value. Empty: the default display.
    void setDisplayFormat(const QString &fieldName, const QString &format);
    QString displayFormat(const QString &fieldName) const;
    /// The text a cell of the column shows for a value.
    QString displayText(int column, const QVariant &value) const;
    /// A number in a picture format (see setDisplayFormat).
    static QString formatNumber(double value, const QString &format);

    /// Tells the views that the set was loaded again (rows and columns may
    /// differ); columns follow the field list.
    void refresh();
    /// Sorts the set by a text like "Code ASC,Name DESC". The current and
    /// selected cells stay on their records.
    void setSort(const QString &sortText);
    /// Filters the set (see RowSet::setFilter); records that stay visible keep
    /// their current and selected cells.
    void setFilter(std::function<bool(const RowSet &, int)> predicate);
    /// Appends a new record (pending insert); returns its row.
    int appendRecord();
    /// Deletes a record (pending delete).
    void deleteRecord(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void mapColumns();
    void relayout(const std::function<void()> &change);

    RowSet *m_rows = nullptr;
    FieldList m_fields;
    bool m_defaultFields = true; ///< fields made from the set's own columns
    QVector<int> m_setColumn;    ///< model column -> set column (-1: none)
    QHash<QString, QString> m_formats; ///< lower-case field name -> format
    bool m_editable = false;
};

} // namespace zg::framework
