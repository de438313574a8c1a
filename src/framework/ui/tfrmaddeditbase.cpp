/*
 * A base dialog for adding, editing or only viewing one master record (edit modes 0, 1 and 2). The
 * field panel reads its values from row `m_row` of a RowSet and reports edits back into it.
 * `InitView` loads either the columns alone, for a new record, or the keyed record, and mode 2
 * makes every editor read-only. A value typed or set into an empty dialog starts a new row first.
 * `save` proposes a missing code, writes the record through `saveMasterRecord`, then switches to
 * edit mode. Closing with unsaved changes asks first and cancels them on consent.
 */
#include "tfrmaddeditbase.h"

#include "db/connection.h"
#include "db/schema.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/masterlist.h"
#include "framework/messages.h"
#include "framework/ui/datelineedit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QGroupBox>
#include <QKeyEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>


namespace zg::framework {

namespace {

/// Read-only fields look read-only: the background of the window instead of
/// the white of a field that takes input.
void showReadOnly(QWidget *w, bool readOnly)
{
    w->setProperty("readOnlyLook", readOnly);
    QPalette pal = w->palette();
    const QPalette normal = QApplication::palette(w);
    // Colours come from the application palette for this widget rather than its current one, so
    // calling again with false restores the normal Base colour.
    pal.setColor(QPalette::Base, readOnly ? normal.color(QPalette::Window) : normal.color(QPalette::Base));
    w->setPalette(pal);
}

} // namespace

TfrmAddEditBase::TfrmAddEditBase(QWidget *parent) : TfrmDialogBase(parent)
{
    auto *layout = new QVBoxLayout(this);
    // The fields scroll when they are taller than the screen; the buttons
    // below them always stay in view.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("fieldArea"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_panel = new FieldPanel(m_scroll);
    m_panel->setObjectName(QStringLiteral("fieldBody"));
    // The panel pulls every shown value through `value()`, so it always reads the current row, and
    // checks rights through `HasModuleRight`.
    m_panel->setSource([this](const QString &field) { return value(field); });
    m_panel->setRightCheck([this](const QString &right) { return HasModuleRight(right); });
    connect(m_panel, &FieldPanel::edited, this, &TfrmAddEditBase::fieldEdited);
    m_scroll->setWidget(m_panel);
    layout->addWidget(m_scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btnCopy = actionButton(this, QStringLiteral("spCopy"), QStringLiteral("复制"), action(QStringLiteral("acCopy")));
    m_btnCopy->hide();
    m_btnNew = actionButton(this, QStringLiteral("spAddNew"), QStringLiteral("新增(F2)"), action(QStringLiteral("acNew")));
    m_btnSave = actionButton(this, QStringLiteral("spSave"), QStringLiteral("保存(F4)"), action(QStringLiteral("acSave")));
    m_btnExit = actionButton(this, QStringLiteral("spExit"), QStringLiteral("退出(Esc)"), action(QStringLiteral("acClose")));
    for (QPushButton *b : {m_btnCopy, m_btnNew, m_btnSave, m_btnExit})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(action(QStringLiteral("acNew")), &QAction::triggered, this, &TfrmAddEditBase::addNew);
    connect(action(QStringLiteral("acSave")), &QAction::triggered, this, [this] { save(); });
    connect(action(QStringLiteral("acCopy")), &QAction::triggered, this, &TfrmAddEditBase::copy);
}

TfrmAddEditBase::~TfrmAddEditBase() = default;

QSize TfrmAddEditBase::preferredWindowSize(const QRect &available)
{
    // As tall as the fields need, but never taller than the screen: on a
    // 1366x768 screen the buttons stay reachable and the fields scroll.
    layout()->activate();
    // chrome is everything around the scroll area (buttons, margins), measured as the difference
    // of the two size hints.
    const int chrome = qMax(0, sizeHint().height() - m_scroll->sizeHint().height());
    const int fields = m_scroll->widget()->sizeHint().height() + 2 * m_scroll->frameWidth();
    // Example: fields 900 px high, 768 px available, chrome 60: the area gets 708 px and scrolls;
    // fields 400 px high get all 400.
    m_scroll->setMinimumHeight(qMax(0, qMin(fields, available.height() - chrome)));
    // The width includes a vertical scroll bar, so a scrolling panel does not squeeze its fields.
    m_scroll->setMinimumWidth(m_scroll->widget()->sizeHint().width()
                              + m_scroll->verticalScrollBar()->sizeHint().width());
    // Activated again so the size hints below include the new minimums.
    layout()->activate();
    // Wide enough for an address or a company's full name without
    // squeezing: two fifths of the screen, between 520 and 640 pixels.
    const int roomy = qBound(520, available.width() * 2 / 5, 640);
    const int width = qMin(qMax(qMax(sizeHint().width(), minimumSizeHint().width()), roomy), available.width());
    return QSize(width, qMin(chrome + fields, available.height()));
}

void TfrmAddEditBase::setFields(const QList<EditField> &fields, const QString &table)
{
    m_panel->setFields(fields, table);
}

void TfrmAddEditBase::setListSql(const QString &sqlTemplate, const QString &condition, const QVariantMap &params)
{
    m_sqlTemplate = sqlTemplate;
    m_condition = condition;
    m_params = params;
}

void TfrmAddEditBase::setCodeProposal(int width, const QString &typeField)
{
    m_codeWidth = width;
    m_codeTypeField = typeField;
}

QVariant TfrmAddEditBase::value(const QString &field) const
{
    // With no current row, or a row that no longer exists after `cancelChanges`, the value is an
    // invalid QVariant.
    if (m_row < 0 || m_row >= m_rows.rowCount())
        return {};
    return m_rows.value(m_row, field);
}

void TfrmAddEditBase::setValue(const QString &field, const QVariant &v)
{
    // A value set by code into an empty dialog starts the new row first, as typing does.
    if (m_row < 0)
        startRow();
    // `startRow` does nothing when no columns are loaded, so `m_row` may still be -1; fields the
    // set lacks are ignored.
    if (m_row < 0 || !m_rows.hasColumn(field))
        return;
    m_rows.setValue(m_row, field, v);
    showRecord();
}

void TfrmAddEditBase::InitView()
{
    TfrmDialogBase::InitView();
    if (RightsRefused())
        return;
    // Reset first, so a failed or empty load leaves no current row.
    m_row = -1;
    if (!m_sqlTemplate.isEmpty() && connection()) {
        try {
            // Mode 0 loads only through `emptyRecordSql` and leaves the row to `startRow`; the
            // other modes pass the key as the zgKey parameter.
            if (m_editMode == 0) {
                m_rows.load(*connection(), emptyRecordSql(m_sqlTemplate));
            } else {
                QVariantMap params = m_params;
                params.insert(QStringLiteral("zgKey"), m_keyValue);
                m_rows.load(*connection(), recordSql(m_sqlTemplate, m_condition, m_keyField), params);
                // Only the first returned row is shown.
                if (m_rows.rowCount() > 0)
                    m_row = 0;
            }
        } catch (const db::DbError &) {
            // The dialog opens empty; the list shows the view's own error.
        }
    }
    const bool viewOnly = m_editMode == 2;
    m_panel->setConnection(connection());
    if (viewOnly)
        setViewOnlyLook();
    // View-only disables all three actions; otherwise only Save starts enabled.
    if (viewOnly)
        setButtons(false, false, false);
    else
        setButtons(false, true, false);
    // A new-record dialog gets its row and defaults before anything is shown.
    if (m_editMode == 0)
        startRow();
    showRecord();
}

void TfrmAddEditBase::setViewOnlyLook()
{
    // Every field visibly read-only, not only refusing input: the fields
    // take the window's background, the other editors are disabled; so are
    // the widgets a dialog put beside or instead of them.
    m_panel->setEditable(false, msg::kViewOnly);
    // This covers all descendants, so widgets a subclass placed outside the panel are made
    // read-only too.
    const QList<QWidget *> fields = findChildren<QWidget *>();
    for (QWidget *w : fields) {
        if (auto *d = dynamic_cast<DateLineEdit *>(w)) {
            d->setReadOnlyField(true);
            showReadOnly(d, true);
        } else if (auto *e = qobject_cast<QLineEdit *>(w); e && !qobject_cast<QComboBox *>(w->parentWidget())) {
            e->setReadOnly(true);
            showReadOnly(e, true);
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->setReadOnly(true);
            showReadOnly(m, true);
        } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QComboBox *>(w) ||
                   (qobject_cast<QAbstractButton *>(w) && !qobject_cast<QPushButton *>(w))) {
            w->setEnabled(false);
        }
    }
}

void TfrmAddEditBase::setButtons(bool canNew, bool canSave, bool canCopy)
{
    // "新增" stays off when the operator lacks the right to add. A button
    // that cannot act says why in its tool tip.
    const bool mayAdd =
        actionTag(QStringLiteral("acNew")) == 1 || appContext().OperatorCode.isEmpty() || ModuleCode().isEmpty();
    const bool viewOnly = m_editMode == 2;
    // The tool tip gives the first reason that applies: no right, then view-only, otherwise an
    // unfinished record.
    setActionState(QStringLiteral("acNew"), canNew && mayAdd,
                   !mayAdd ? msg::kNoRightForAction : viewOnly ? msg::kViewOnly : msg::kFinishRecordFirst);
    setActionState(QStringLiteral("acSave"), canSave, viewOnly ? msg::kViewOnly : msg::kSavedAlready);
    setActionState(QStringLiteral("acCopy"), canCopy, viewOnly ? msg::kViewOnly : msg::kFinishRecordFirst);
}

void TfrmAddEditBase::startRow()
{
    // Without loaded columns no row can be appended and `m_row` keeps its value.
    if (m_rows.columnCount() == 0)
        return;
    m_row = m_rows.appendRow();
    // `fieldEdited` ignores edits reported while the defaults are written.
    m_loading = true;
    NewRowDefaults();
    m_loading = false;
}

void TfrmAddEditBase::showRecord()
{
    // Any edited signal raised while the panel fills its editors is ignored by `fieldEdited`, so
    // showing a record never marks it changed.
    m_loading = true;
    m_panel->showValues();
    m_loading = false;
}

void TfrmAddEditBase::fieldEdited(const QString &field, const QVariant &v)
{
    if (m_loading || m_editMode == 2)
        return;
    // The first value typed into an empty dialog starts the new row.
    if (m_row < 0)
        startRow();
    if (m_row < 0 || !m_rows.hasColumn(field))
        return;
    m_rows.setValue(m_row, field, v);
    // Any accepted edit enables Save and disables New and Copy until the next save.
    setButtons(false, true, false);
}

void TfrmAddEditBase::addNew()
{
    m_keyValue = QVariant();
    // New does nothing while changes are pending.
    if (m_rows.hasPendingChanges())
        return;
    // A dialog whose first load failed has no columns; here it tries to load them again, and a
    // second failure leaves it as it was.
    if (m_rows.columnCount() == 0 && !m_sqlTemplate.isEmpty() && connection()) {
        try {
            m_rows.load(*connection(), emptyRecordSql(m_sqlTemplate));
        } catch (const db::DbError &) {
            return;
        }
    }
    m_editMode = 0;
    startRow();
    showRecord();
    setButtons(false, true, false);
    // Focus goes to the editor of the first declared field, if it has one.
    if (!fields().isEmpty())
        if (QWidget *w = editor(fields().first().field))
            w->setFocus();
}

bool TfrmAddEditBase::save()
{
    if (m_editMode == 2 || !connection() || m_row < 0)
        return false;
    if (!CheckFields())
        return false;
    const QString table = TableNameOfSql(m_sqlTemplate);
    try {
        // A code is proposed only when `setCodeProposal` gave a width, the set has a Code column
        // and it is blank. `NextCode` gets the table, the type field's value (or empty) and the
        // width.
        if (m_codeWidth > 0 && m_rows.hasColumn(QStringLiteral("Code")) &&
            value(QStringLiteral("Code")).toString().trimmed().isEmpty()) {
            const QString type =
                m_codeTypeField.isEmpty() ? QString() : value(m_codeTypeField).toString().trimmed();
            m_rows.setValue(m_row, QStringLiteral("Code"), NextCode(*connection(), table, QStringLiteral("Code"), type, m_codeWidth));
            showRecord();
        }
        // Checked after the proposal, since a proposed code is itself a pending change.
        if (!m_rows.hasPendingChanges()) {
            ShowMsg(msg::kNothingToSave, MsgKind::Info);
            return false;
        }
        const bool isNew = m_editMode == 0;
        // The log text is the action word followed by the module name.
        saveMasterRecord(*connection(), m_rows, m_row, table, m_keyField, isNew, appContext().OperatorName,
                         (isNew ? QStringLiteral("新增") : QStringLiteral("修改")) + ModuleName());
    } catch (const db::DbError &e) {
        SaveFailed(e);
        return false;
    }
    // The record exists now: a further save of it is an edit.
    m_keyValue = value(m_keyField.section(QLatin1Char('.'), -1));
    m_editMode = 1;
    showRecord();
    // After a save, New and Copy are enabled and Save is off until the next edit.
    setButtons(true, false, true);
    emit saved();
    SaveSucceeded();
    return true;
}

void TfrmAddEditBase::SaveFailed(const db::DbError &e)
{
    ShowMsg(masterlistmsg::saveFailure(e, masterlistmsg::saveFailedReason(e.text())), MsgKind::Error);
}

void TfrmAddEditBase::copy()
{
    setButtons(false, true, false);
    CopyRecord();
}

void TfrmAddEditBase::done(int r)
{
    // When changes must be confirmed, a refusal keeps the dialog open with them. On consent they
    // are cancelled, which may remove an appended row, so `m_row` is cleared if it no longer
    // exists.
    if (mustAskBeforeClosing(m_rows, m_row)) {
        if (!ConfirmMsg(masterlistmsg::unsavedQuestion(), framework::msg::kCaptionHint))
            return;
        m_rows.cancelChanges();
        if (m_row >= m_rows.rowCount())
            m_row = -1;
    }
    TfrmDialogBase::done(r);
}

void ShowAddDialog(TfrmAddEditBase *dialog, db::Connection *c, const QString &sqlTemplate, const QString &keyField)
{
    if (!dialog)
        return;
    // A new record needs no key filter, so the condition matches everything. Mode 0 with an empty
    // key makes `InitView` load the columns and start a row.
    dialog->setListSql(sqlTemplate, QStringLiteral("1=1"));
    dialog->setKeyField(keyField);
    dialog->setKeyValue(QVariant());
    dialog->setEditMode(0);
    dialog->SetConnection(c);
    dialog->exec();
}

} // namespace zg::framework
