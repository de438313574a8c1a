#pragma once

#include <QStyledItemDelegate>

namespace zg::framework {

class EntryGrid;

/// The cell editors of the entry grid, one per field kind: a right-aligned
/// number edit that refuses what is not a number of the field's sign rule
/// (the editor stays open with a hint, nothing is stored), a date edit with
/// a calendar pop-up, an edit with a look-up button for look-up fields (Enter
/// or the button runs the look-up), and plain edits for texts. Bit fields
/// get no editor: the check box toggles with a click or the space key.
class EntryDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit EntryDelegate(EntryGrid *grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    /// The look-up of the cell being edited: stores the typed text, runs the
    /// field's look-up and moves on when it filled the line.
    void runLookup(QWidget *editor);
    QModelIndex indexOf(QWidget *editor) const;

    EntryGrid *m_grid;
};

} // namespace zg::framework
