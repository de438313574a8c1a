#pragma once

#include "framework/dictionary.h"

#include <QHash>
#include <QTableView>

namespace zg::framework {

class GridModel;
class RowSet;

/// The data grid of the list, bill and report forms: a RowSet shown through
/// a view's field list.
///
/// - Columns come from a field list (BuildGridColumns) and go back to one
///   (currentFieldList, for SaveGridLayout): order as the operator arranged
///   the titles, widths, visibility, read-only, IsFix and IsKey.
/// - Rows are numbered in the indicator column; its corner shows "序号".
/// - A title click sorts by that column (again: the other direction) and
///   marks it; Ctrl+click adds the column as a further key. The marks give
///   the sort text "Code ASC,Name DESC", applied to the set without a query.
/// - An optional footer row under the rows, aligned with the columns, shows
///   a label ("合计"), sums of the rows the grid holds, or fixed values.
/// - Read-only unless told otherwise; Enter can act as Tab.
/// - A set loaded with RowSet::loadFirst shows its first rows at once; the
///   rest is read right after the first paint, then sorted and summed.
class DbGrid : public QTableView
{
    Q_OBJECT
public:
    struct SortMark
    {
        QString field;
        bool descending = false;
        bool operator==(const SortMark &o) const { return field == o.field && descending == o.descending; }
    };

    explicit DbGrid(QWidget *parent = nullptr);
    ~DbGrid() override;

    /// Shows a set (not owned). Columns follow the field list, or the set's
    /// own columns while no list was built.
    void setRowSet(RowSet *rows);
    RowSet *rowSet() const;
    GridModel *gridModel() const { return m_model; }
    /// Re-reads the set after it was loaded again; sort marks stay and apply.
    void refresh();

    /// Rebuilds the columns from a field list in stored order: caption,
    /// width (the default when FWidth is 0 or less), hidden when not
    /// IsVisible, read-only per IsReadOnly; IsFix and IsKey are kept. Sort
    /// marks are cleared.
    void BuildGridColumns(const FieldList &fields);
    /// The columns as they stand, in their on-screen order, numbered from 1.
    FieldList currentFieldList() const;
    /// Model column of a field, -1 when the grid has no such column.
    int fieldColumn(const QString &fieldName) const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void setEnterActsAsTab(bool on) { m_enterAsTab = on; }
    bool enterActsAsTab() const { return m_enterAsTab; }

    QList<SortMark> sortMarks() const { return m_marks; }
    void setSortMarks(const QList<SortMark> &marks);
    /// "Code ASC,Name DESC" from the marks in marking order; empty without.
    QString sortText() const;
    /// Position (0 = first key) of a column's mark, -1 when unmarked.
    int sortMarkPosition(int column, bool *descending = nullptr) const;

    /// Footer: a label under one column, the grid's own sum of a numeric
    /// column, or a fixed value (totals computed elsewhere). The footer row
    /// shows while any of them is set.
    void setFooterLabel(const QString &field, const QString &text = QStringLiteral("合计"));
    void setFooterSum(const QString &field);
    void setFooterValue(const QString &field, const QVariant &value);
    void clearFooter();
    bool hasFooter() const { return !m_footerDefs.isEmpty(); }
    /// The text the footer shows under a field (empty when none).
    QString footerText(const QString &field) const;
    /// Footer values of the visible columns in on-screen order: labels and
    /// fixed values as given, sums as numbers, empty cells invalid.
    QVariantList footerValues() const;
    /// Where the footer cell of a field is drawn, in grid coordinates; empty
    /// when the field has no visible column or no footer shows.
    QRect footerCellRect(const QString &field) const;
    QWidget *footerWidget() const;

    /// Writes the grid as an Excel file: visible columns in on-screen order,
    /// titles, every row in the current order, and the footer row when one
    /// shows. Returns false with the reason when it cannot be written.
    bool exportToXls(const QString &fileName, QString *error = nullptr) const;

signals:
    /// The sort marks changed; `text` is the new sort text.
    void sortChanged(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void updateGeometries() override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    friend class FooterBar;
    enum class FooterKind { Label, Sum, Value };
    struct FooterDef
    {
        FooterKind kind;
        QVariant value;
    };

    void titleClicked(int column, Qt::KeyboardModifiers modifiers);
    void applySort();
    void recomputeFooter();
    void setFooterDef(const QString &field, FooterKind kind, const QVariant &value);
    QVariant footerValue(int column) const;
    void fitVerticalRange();
    /// A set still loading (RowSet::loadFirst) reads its rest once the
    /// first screen was painted, or at once while the grid is hidden.
    void scheduleCompletion();
    void completeLoad();
    void layoutFooter();

    GridModel *m_model;
    class FooterBar *m_footer;
    QList<SortMark> m_marks;
    QHash<QString, FooterDef> m_footerDefs; ///< lower-case field -> footer cell
    QHash<int, QVariant> m_sums;            ///< model column -> computed sum
    QVector<int> m_widths;                  ///< model column -> width while shown
    bool m_readOnly = true;
    bool m_enterAsTab = false;
    bool m_inGeometries = false;
    bool m_completionWanted = false;
};

} // namespace zg::framework
