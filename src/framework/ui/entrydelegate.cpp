/*
 * Creates, fills and stores the entry grid's cell editors according to each field's kind, and
 * checks typed text before it reaches the model. createEditor tags every editor it makes with its
 * row and column, which indexOf reads back. setEditorData and setModelData move values between the
 * model and the editor. eventFilter catches the commit keys so that a refused text keeps the
 * editor open with its hint. In look-up cells, Enter and the button go to runLookup: it stores the
 * typed text, asks the grid to run the field's look-up, then closes the editor towards the next
 * cell or shows the not-found hint.
 */
#include "entrydelegate.h"

#include "framework/rowset.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/gridmodel.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>

namespace zg::framework {

namespace {

// Dynamic properties of an editor: its model row and column, and whether it is a look-up cell.
// eventFilter and runLookup read them because they receive only the editor widget.
const char *const kRowProperty = "zgRow";
const char *const kColumnProperty = "zgColumn";
const char *const kLookupProperty = "zgLookup";

// These are the keys on which the base delegate's event filter commits the editor, so a refused
// text must be caught on them first.
bool isCommitKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

} // namespace

EntryDelegate::EntryDelegate(EntryGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QModelIndex EntryDelegate::indexOf(QWidget *editor) const
{
    // Rebuilds the index from the properties set in createEditor, so it is always the cell the
    // editor was opened on.
    return m_grid->model()->index(editor->property(kRowProperty).toInt(), editor->property(kColumnProperty).toInt());
}

QWidget *EntryDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const FieldDef &f = m_grid->gridModel()->field(index.column());
    QWidget *editor = nullptr;
    if (f.kind == FieldKind::Bit)
        return nullptr; // the check box itself is the editor
    // The look-up test comes before the kind tests, so a look-up field gets the look-up edit
    // whatever its kind.
    if (m_grid->hasLookup(f.fieldName)) {
        auto *edit = new QLineEdit(parent);
        edit->setProperty(kLookupProperty, true);
        // The button of the cell: the look-up with what was typed so far.
        QAction *button = edit->addAction(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                          QLineEdit::TrailingPosition);
        button->setObjectName(QStringLiteral("acLookup"));
        button->setToolTip(QStringLiteral("选择"));
        // createEditor is const, hence the const_cast to reach runLookup from the button's slot.
        connect(button, &QAction::triggered, this, [this, edit] { const_cast<EntryDelegate *>(this)->runLookup(edit); });
        editor = edit;
    } else if (f.kind == FieldKind::Date) {
        auto *edit = new QDateEdit(parent);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        editor = edit;
    } else if (f.kind == FieldKind::DateTime) {
        auto *edit = new QDateTimeEdit(parent);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        edit->setCalendarPopup(true);
        editor = edit;
    } else if (f.isNumeric()) {
        auto *edit = new QLineEdit(parent);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor = edit;
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    // The base delegate may return no editor; only an editor that exists is tagged.
    if (editor) {
        editor->setProperty(kRowProperty, index.row());
        editor->setProperty(kColumnProperty, index.column());
    }
    return editor;
}

void EntryDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant raw = index.data(GridModel::RawValueRole);
    // A QDateEdit is also a QDateTimeEdit, so this branch serves both date editors. The display
    // format tells them apart: only the date-time one contains an 'H'.
    if (auto *dt = qobject_cast<QDateTimeEdit *>(editor)) {
        // Empty or unreadable dates start from today.
        QVariant v;
        if (!m_grid->gridModel()->convert(index.column(), raw, &v) || v.isNull())
            v = QDateTime::currentDateTime();
        if (dt->displayFormat().contains(QLatin1Char('H')))
            dt->setDateTime(v.toDateTime());
        else
            dt->setDate(v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate());
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // Line edits start from the cell's edit-role text, not from its raw value.
        edit->setText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void EntryDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *dt = qobject_cast<QDateTimeEdit *>(editor)) {
        // The date-time editor stores a QDateTime and the date editor stores a QDate, again told
        // apart by the 'H' in the format.
        model->setData(index, dt->displayFormat().contains(QLatin1Char('H')) ? QVariant(dt->dateTime())
                                                                               : QVariant(dt->date()));
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // Runs the same check as eventFilter, for an editor left without a commit key (for example
        // by clicking elsewhere).
        const QString hint = m_grid->checkEntry(index.column(), edit->text());
        if (!hint.isEmpty()) {
            // Leaving a refused cell another way (a click elsewhere) stores
            // nothing either.
            m_grid->showHint(editor, hint);
            return;
        }
        // The hint is cleared only when the model accepted the value.
        if (model->setData(index, edit->text()))
            m_grid->clearHint();
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void EntryDelegate::runLookup(QWidget *editor)
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return;
    const QModelIndex index = indexOf(editor);
    const QString field = m_grid->gridModel()->field(index.column()).fieldName;
    const QString text = edit->text().trimmed();
    // Stores the typed text in the model through setModelData before the look-up runs.
    emit commitData(editor);
    // A look-up that opens a dialog may rebuild the grid's rows, which
    // takes the editor away: then there is nothing left to close.
    const QPointer<QWidget> alive(editor);
    const bool found = m_grid->runLookup(index.row(), field, text);
    if (!alive)
        return;
    if (found) {
        m_grid->clearHint();
        // EditNextItem closes the editor and moves on to the next cell.
        emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
    } else {
        m_grid->showHint(editor, entrymsg::notFound());
    }
}

bool EntryDelegate::eventFilter(QObject *o, QEvent *e)
{
    auto *editor = qobject_cast<QWidget *>(o);
    if (editor && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // In a look-up cell, Enter runs the look-up and is consumed, so it neither commits nor
        // moves. Tab still goes on to the checks below.
        if (editor->property(kLookupProperty).toBool() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            runLookup(editor);
            return true;
        }
        if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && isCommitKey(key)) {
            const QString hint = m_grid->checkEntry(indexOf(editor).column(), edit->text());
            if (!hint.isEmpty()) {
                // The cell stays in edit with the hint; nothing is stored.
                m_grid->showHint(editor, hint);
                return true;
            }
        }
    }
    // All other keys and events, including commit keys whose text passed the check, get the base
    // delegate's handling.
    return QStyledItemDelegate::eventFilter(o, e);
}

} // namespace zg::framework
