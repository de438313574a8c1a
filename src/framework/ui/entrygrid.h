#pragma once

#include "framework/ui/dbgrid.h"

#include <QHash>
#include <QSet>
#include <functional>

namespace zg::framework {

/// Texts the entry grid shows at a refused cell.
namespace entrymsg {
QString notANumber(); ///< "你输入的不是数值,请输入数值！"
QString notNegative(); ///< "不能输入负数！"
QString notADate();   ///< "输入的日期格式错误！"
QString notFound();   ///< "没有找到符合条件的资料！"
} // namespace entrymsg

/// The grid a form enters lines in (bill lines, a goods' components, extra
/// bar codes, opening stock per store): the data grid made editable over a
/// row set, with one editor per field kind and the keys of line entry.
///
/// A form declares its lines once (see docs/entry-grid.md): the columns with
/// their kinds (BuildGridColumns with a typed field list), the key field
/// whose emptiness tells a filler line from a filled one, the filler lines,
/// the look-ups, the sign rules and the edit hooks on the model
/// (GridModel::setEditHook, GridModel::HookGuard).
///
/// - Editors: numbers in a right-aligned edit that refuses text which is not
///   a number, or a negative number where the field forbids one: the cell
///   stays in edit with the hint shown at it and nothing is stored. Dates in
///   a date edit with a calendar pop-up; bit fields as check boxes (click or
///   space); look-up fields in an edit with a button: Enter or the button
///   runs the field's look-up with the typed text.
/// - Keys: Enter moves like Tab; Insert inserts a line before the current
///   one; Down on the last line appends one unless the last line is empty;
///   Ctrl+Del deletes the current line. Lines are numbered in the indicator
///   column (and in the line-number field when one is declared).
/// - Filler lines: empty lines are kept up to the declared count, so that a
///   new document shows a page of lines to type in.
class EntryGrid : public DbGrid
{
    Q_OBJECT
public:
    /// Resolves the text typed into a look-up cell (empty: let the operator
    /// choose) and fills the line; false when nothing was found or chosen.
    using Lookup = std::function<bool(int row, const QString &text)>;
    /// Fills a line with a goods chosen in the goods selector.
    using GoodsFill = std::function<bool(int row, int goodsId)>;

    explicit EntryGrid(QWidget *parent = nullptr);

    /// The field whose empty value marks an empty (filler) line.
    void setLineKeyField(const QString &field) { m_keyField = field; }
    QString lineKeyField() const { return m_keyField; }
    /// Keeps at least `count` lines, empty ones appended (0: none).
    void setFillerLines(int count);
    int fillerLines() const { return m_fillers; }
    /// New lines get the next number (highest present + 1) in this field.
    void setLineNumberField(const QString &field) { m_lineNumberField = field; }
    void setLookup(const QString &field, Lookup lookup);
    bool hasLookup(const QString &field) const { return m_lookups.contains(field.toLower()); }
    /// A field's look-up (empty when none), so a form can wrap it.
    Lookup lookupOf(const QString &field) const { return m_lookups.value(field.toLower()); }
    /// Runs a field's look-up for a line; false when there is none or it
    /// found nothing.
    bool runLookup(int row, const QString &field, const QString &text);
    /// Whether a numeric field takes negative numbers (the default).
    void setAllowNegative(const QString &field, bool allow);
    bool allowsNegative(const QString &field) const { return !m_noNegative.contains(field.toLower()); }
    void setGoodsFill(GoodsFill fill) { m_goodsFill = std::move(fill); }

    /// A line whose key field is empty (or any line when no key is declared
    /// and every cell is empty).
    bool isEmptyLine(int row) const;
    /// Rows of the lines that are not empty, in their order.
    QList<int> filledLines() const;
    /// Appends empty lines up to the filler count.
    void padLines();
    /// Removes the empty lines (before a save or a print).
    void removeEmptyLines();
    /// Inserts an empty line before `row` (at the end for -1 or past the
    /// end); returns its row.
    int insertLine(int row = -1);
    /// Deletes a line and pads again.
    void deleteLine(int row);
    /// The line a fill goes to: the current line when it is empty, else the
    /// first empty line, else a new one.
    int lineForFill();

    /// Whether a cell editor is open.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    /// The hint of the last refusal, empty after a stored edit.
    QString lastHint() const { return m_hint; }
    /// Checks text typed into a cell as the cell's editor does; the hint
    /// when it would be refused, else empty.
    QString checkEntry(int column, const QString &text) const;
    /// Shows a hint at a cell editor and remembers it (lastHint).
    void showHint(QWidget *editor, const QString &hint);
    void clearHint() { m_hint.clear(); }

public slots:
    /// The goods selector's chosen signal: fills the line for a fill with
    /// the goods (GoodsFill) and pads the lines again.
    void fillChosen(int goodsId, bool moreFollow);

signals:
    /// A typed value was refused; the cell stays in edit.
    void entryRefused(const QString &hint);
    /// Lines were inserted or deleted by the keys or the commands.
    void linesChanged();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString m_keyField;
    QString m_lineNumberField;
    int m_fillers = 0;
    QHash<QString, Lookup> m_lookups; ///< lower-case field -> look-up
    QSet<QString> m_noNegative;       ///< lower-case fields without negatives
    GoodsFill m_goodsFill;
    QString m_hint;
};

} // namespace zg::framework
