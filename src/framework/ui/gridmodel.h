#pragma once

#include "framework/dictionary.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QHash>
#include <functional>

namespace zg::framework {

class RowSet;

/// The table a grid shows: the visible rows of a RowSet through the columns
/// of a field list. Column i of the model is field i of the list (hidden
/// fields included; the view hides them); a field the set does not have
/// shows empty cells. Captions are the fields' CFieldName, rows are numbered
/// from 1 in the vertical header.
///
/// Cells show by the field's kind (FieldDef::kind, from the schema): bit
/// fields as check boxes, money with two decimals and thousands separators,
/// quantities, prices and rates right-aligned with up to their scale's
/// decimals, dates as YYYY-MM-DD, date-times as YYYY-MM-DD HH:MM:SS. A field
/// of unknown kind goes by its value (numbers right-aligned without
/// trailing zeros). A display format set for a field wins over its kind.
///
/// The model is read-only unless setEditable(true); then every field that
/// is not IsReadOnly and that the set has can be edited. Every write, typed
/// or made by code, goes through setValue: the value is converted to the
/// field's kind (numbers rounded to its scale), stored in the set as a
/// pending change, and signalled (dataChanged, valueWritten), so footers and
/// totals follow; then the field's edit hook runs unless a HookGuard holds.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    /// The value as it is in the set, for any column.
    static constexpr int RawValueRole = Qt::UserRole + 1;

    /// Runs after a field of a row was written: the row, the field's name as
    /// declared, and the value it had before.
    using EditHook = std::function<void(int row, const QString &field, const QVariant &old)>;

    /// Detaches the edit hooks of a model while it lives, so that code
    /// writing computed results from inside a hook does not set the hooks
    /// off again. Nests.
    class HookGuard
    {
    public:
        explicit HookGuard(GridModel &m) : m_model(m) { ++m_model.m_hooksOff; }
        ~HookGuard() { --m_model.m_hooksOff; }
        HookGuard(const HookGuard &) = delete;
        HookGuard &operator=(const HookGuard &) = delete;

    private:
        GridModel &m_model;
    };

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
    /// Keeps a field from being typed into while the model is editable (a
    /// stored bill whose lines allow only some changes); false frees it.
    void setFieldLocked(const QString &fieldName, bool locked);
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

    /// The one write path: converts `value` to the field's kind (a text is
    /// parsed; numbers are rounded to the field's scale), stores it and
    /// signals it. Returns false and stores nothing when the row or field
    /// does not exist or the value is not one of the field's kind (text
    /// that is not a number for a numeric field, not a date for a date).
    /// Writes made by code need not be editable cells.
    bool setValue(int row, const QString &field, const QVariant &value);
    QVariant value(int row, const QString &field) const;
    /// Converts a value to a field's kind as setValue does; false when it
    /// cannot be. The cell editors use it to refuse text before it is stored.
    bool convert(int column, const QVariant &value, QVariant *out) const;

    /// Sets (or with an empty function removes) a field's edit hook.
    void setEditHook(const QString &field, EditHook hook);
    bool hooksDetached() const { return m_hooksOff > 0; }

    /// Tells the views that the set was loaded again (rows and columns may
    /// differ); columns follow the field list.
    void refresh();
    /// Sorts the set by a text like "Code ASC,Name DESC". The current and
    /// selected cells stay on their records.
    void setSort(const QString &sortText);
    /// Filters the set (see RowSet::setFilter); records that stay visible keep
    /// their current and selected cells.
    void setFilter(std::function<bool(const RowSet &, int)> predicate);
    /// Reads the rest of a set loaded with RowSet::loadFirst: the new rows
    /// are inserted after the shown ones, then the set's sort puts them in
    /// place (current and selected cells staying on their records). Does
    /// nothing for a complete set. Throws db::DbError.
    void completeLoad();
    /// Appends a new record (pending insert); returns its row.
    int appendRecord();
    /// Inserts a new record before `row` (at the end when out of range).
    int insertRecord(int row);
    /// Deletes a record (pending delete).
    void deleteRecord(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    /// A cell was written through setValue (typed or by code).
    void valueWritten(int row, const QString &field);

private:
    bool writeCell(int row, int column, const QVariant &converted);
    /// completeLoad for an operation on `row`: the row of the same record
    /// afterwards.
    int completeKeeping(int row);
    /// Signals a written cell and runs its hook unless a guard holds.
    void written(int row, const QString &field, const QVariant &old);

    void mapColumns();
    void relayout(const std::function<void()> &change);

    RowSet *m_rows = nullptr;
    FieldList m_fields;
    bool m_defaultFields = true; ///< fields made from the set's own columns
    QVector<int> m_setColumn;    ///< model column -> set column (-1: none)
    QHash<QString, QString> m_formats; ///< lower-case field name -> format
    QHash<QString, EditHook> m_hooks;  ///< lower-case field name -> hook
    int m_hooksOff = 0;
    bool m_editable = false;
    QSet<QString> m_locked; ///< lower-case fields kept from typing
};

} // namespace zg::framework
