/*
 * Adds line entry to the data grid. It pads lines and tests them for emptiness over the row set,
 * inserts and deletes lines through the grid model, keeps per-field look-ups and sign rules, and
 * handles the Insert, Down and Ctrl+Del keys. The delegate calls checkEntry to check typed text,
 * showHint to report a refusal and runLookup for look-up cells. insertLine and deleteLine both
 * emit linesChanged. padLines runs again after a look-up, a goods fill or a deletion, so the
 * filler count is restored whenever empty lines may have been used up or removed. Look-ups and
 * sign rules are keyed by lower-case field name, so field names match regardless of case.
 */
#include "entrygrid.h"

#include "framework/rowset.h"
#include "framework/ui/entrydelegate.h"
#include "framework/ui/gridmodel.h"

#include <QKeyEvent>
#include <QToolTip>

namespace zg::framework {

namespace entrymsg {
QString notANumber()
{
    return QStringLiteral("你输入的不是数值,请输入数值！");
}
QString notNegative()
{
    return QStringLiteral("不能输入负数！");
}
QString notADate()
{
    return QStringLiteral("输入的日期格式错误！");
}
QString notFound()
{
    return QStringLiteral("没有找到符合条件的资料！");
}
} // namespace entrymsg

// The delegate supplies an editor per field kind. The grid is made editable, Enter moves like Tab,
// and single cells are selected instead of whole rows.
EntryGrid::EntryGrid(QWidget *parent) : DbGrid(parent)
{
    setItemDelegate(new EntryDelegate(this));
    setReadOnly(false);
    setEnterActsAsTab(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
}

void EntryGrid::setFillerLines(int count)
{
    // A negative count is taken as 0. Raising the count pads at once; lowering it removes no
    // lines.
    m_fillers = qMax(0, count);
    padLines();
}

void EntryGrid::setLookup(const QString &field, Lookup lookup)
{
    // An empty function removes the field's look-up instead of storing it.
    if (lookup)
        m_lookups.insert(field.toLower(), std::move(lookup));
    else
        m_lookups.remove(field.toLower());
}

bool EntryGrid::runLookup(int row, const QString &field, const QString &text)
{
    const auto it = m_lookups.constFind(field.toLower());
    // For a field without a look-up, or a row outside the model, this returns false without
    // calling anything.
    if (it == m_lookups.constEnd() || row < 0 || row >= gridModel()->rowCount())
        return false;
    const Lookup lookup = *it; // the look-up may replace the grid's look-ups
    if (!lookup(row, text))
        return false;
    // The look-up may have filled or added lines, so the filler count is restored.
    padLines();
    return true;
}

void EntryGrid::setAllowNegative(const QString &field, bool allow)
{
    if (allow)
        m_noNegative.remove(field.toLower());
    else
        m_noNegative.insert(field.toLower());
}

bool EntryGrid::isEmptyLine(int row) const
{
    const RowSet *rows = rowSet();
    // With no set, or a row outside it, the line counts as not empty.
    if (!rows || row < 0 || row >= rows->rowCount())
        return false;
    // With a key field, only that field decides: a null or blank value such as "  " makes the line
    // empty whatever its other cells hold.
    if (!m_keyField.isEmpty()) {
        const QVariant v = rows->value(row, m_keyField);
        return v.isNull() || v.toString().trimmed().isEmpty();
    }
    // Without a key field, the line is empty only when every column is null or blank.
    for (int c = 0; c < rows->columnCount(); ++c) {
        const QVariant v = rows->value(row, c);
        if (!v.isNull() && !v.toString().trimmed().isEmpty())
            return false;
    }
    return true;
}

QList<int> EntryGrid::filledLines() const
{
    QList<int> out;
    for (int r = 0; r < gridModel()->rowCount(); ++r) {
        if (!isEmptyLine(r))
            out << r;
    }
    return out;
}

void EntryGrid::padLines()
{
    if (!rowSet())
        return;
    // Each insertLine call appends one line and emits linesChanged, so padding from 2 lines to 10
    // emits the signal 8 times.
    while (gridModel()->rowCount() < m_fillers)
        insertLine(-1);
}

void EntryGrid::removeEmptyLines()
{
    // Walks from the last row upwards, so deleting a row never shifts a row that is still to be
    // checked.
    for (int r = gridModel()->rowCount() - 1; r >= 0; --r) {
        if (isEmptyLine(r))
            gridModel()->deleteRecord(r);
    }
}

int EntryGrid::insertLine(int row)
{
    // Returns -1 without a set; lineForFill passes that value on.
    if (!rowSet())
        return -1;
    const int added = gridModel()->insertRecord(row);
    if (!m_lineNumberField.isEmpty()) {
        // The next number after the highest present, so numbers stay unique
        // when a line is inserted between others.
        qlonglong highest = 0;
        // The new line's own number is still empty and reads as 0, so it does not raise the
        // maximum. With 1, 2 and 5 present, the new line gets 6.
        for (int r = 0; r < gridModel()->rowCount(); ++r)
            highest = qMax(highest, rowSet()->value(r, m_lineNumberField).toLongLong());
        // The number is written inside a HookGuard scope on the model.
        GridModel::HookGuard quiet(*gridModel());
        gridModel()->setValue(added, m_lineNumberField, highest + 1);
    }
    emit linesChanged();
    return added;
}

void EntryGrid::deleteLine(int row)
{
    if (row < 0 || row >= gridModel()->rowCount())
        return;
    // Keeps the current column, so the cursor stays in that column after the delete.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    gridModel()->deleteRecord(row);
    padLines();
    // After padding, the cursor goes to the same row, or to the new last row when the deleted one
    // was last. For example, deleting row 4 of 5 rows with no fillers puts it on row 3.
    if (gridModel()->rowCount() > 0)
        setCurrentIndex(gridModel()->index(qMin(row, gridModel()->rowCount() - 1), column));
    emit linesChanged();
}

int EntryGrid::lineForFill()
{
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // The current line is preferred when it is empty. The result is -1 only when insertLine fails
    // for lack of a set.
    if (current >= 0 && isEmptyLine(current))
        return current;
    for (int r = 0; r < gridModel()->rowCount(); ++r) {
        if (isEmptyLine(r))
            return r;
    }
    return insertLine(-1);
}

void EntryGrid::fillChosen(int goodsId, bool moreFollow)
{
    Q_UNUSED(moreFollow);
    // Does nothing without a fill function or a set. When the fill is refused, the lines stay as
    // they were, except for any line lineForFill may have appended.
    if (!m_goodsFill || !rowSet())
        return;
    const int row = lineForFill();
    if (row < 0 || !m_goodsFill(row, goodsId))
        return;
    padLines();
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // The cursor moves to the filled line and keeps its column.
    setCurrentIndex(gridModel()->index(row, column));
}

QString EntryGrid::checkEntry(int column, const QString &text) const
{
    // A column outside the model is not checked and is never refused.
    if (column < 0 || column >= gridModel()->columnCount())
        return {};
    const FieldDef &f = gridModel()->field(column);
    QVariant v;
    // A failed conversion gives the date hint for date and date-time fields and the number hint
    // for every other kind.
    if (!gridModel()->convert(column, text, &v)) {
        if (f.kind == FieldKind::Date || f.kind == FieldKind::DateTime)
            return entrymsg::notADate();
        return entrymsg::notANumber();
    }
    // The sign rule applies only to numeric fields that setAllowNegative marked as not taking
    // negatives.
    if (f.isNumeric() && !allowsNegative(f.fieldName) && v.toDouble() < 0)
        return entrymsg::notNegative();
    return {};
}

void EntryGrid::showHint(QWidget *editor, const QString &hint)
{
    m_hint = hint;
    if (editor) {
        editor->setToolTip(hint);
        // The tooltip appears just below the editor's bottom-left corner, in screen coordinates.
        QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), hint, editor);
    }
    // The signal is sent even when there is no editor to show the hint at.
    emit entryRefused(hint);
}

void EntryGrid::keyPressEvent(QKeyEvent *e)
{
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    // A key is plain when none of Ctrl, Alt or Shift is held.
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    // The line keys act only outside editing and only with a set. All other keys, and these keys
    // while editing, go to the data grid.
    if (state() != QAbstractItemView::EditingState && rowSet()) {
        if (e->key() == Qt::Key_Insert && plain) {
            // Insert places the new line before the current one, or at the end when there is no
            // current cell.
            const int row = insertLine(current.isValid() ? current.row() : -1);
            setCurrentIndex(gridModel()->index(row, column));
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Down && plain && current.isValid() && current.row() == gridModel()->rowCount() - 1) {
            // Down on the last line starts a new line, unless it is the
            // empty line already waiting for input.
            if (!isEmptyLine(current.row())) {
                const int row = insertLine(-1);
                setCurrentIndex(gridModel()->index(row, column));
            }
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier) && current.isValid()) {
            deleteLine(current.row());
            e->accept();
            return;
        }
    }
    DbGrid::keyPressEvent(e);
}

} // namespace zg::framework
