#include "tfrmaddeditbase.h"

#include "db/connection.h"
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

QString editorName(const QString &field)
{
    return QStringLiteral("edt") + field;
}

/// Read-only fields look read-only: the background of the window instead of
/// the white of a field that takes input.
void showReadOnly(QWidget *w, bool readOnly)
{
    w->setProperty("readOnlyLook", readOnly);
    QPalette pal = w->palette();
    const QPalette normal = QApplication::palette(w);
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
    auto *body = new QWidget(m_scroll);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_form = new QFormLayout;
    bodyLayout->addLayout(m_form);
    bodyLayout->addStretch(1);
    m_scroll->setWidget(body);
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
    const int chrome = qMax(0, sizeHint().height() - m_scroll->sizeHint().height());
    const int fields = m_scroll->widget()->sizeHint().height() + 2 * m_scroll->frameWidth();
    m_scroll->setMinimumHeight(qMax(0, qMin(fields, available.height() - chrome)));
    m_scroll->setMinimumWidth(m_scroll->widget()->sizeHint().width()
                              + m_scroll->verticalScrollBar()->sizeHint().width());
    layout()->activate();
    // Wide enough for an address or a company's full name without
    // squeezing: two fifths of the screen, between 520 and 640 pixels.
    const int roomy = qBound(520, available.width() * 2 / 5, 640);
    const int width = qMin(qMax(qMax(sizeHint().width(), minimumSizeHint().width()), roomy), available.width());
    return QSize(width, qMin(chrome + fields, available.height()));
}

void TfrmAddEditBase::setFields(const QList<EditField> &fields)
{
    m_fields = fields;
    buildEditors();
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

void TfrmAddEditBase::buildEditors()
{
    while (m_form->rowCount() > 0)
        m_form->removeRow(0);
    m_editors.clear();
    for (const EditField &f : std::as_const(m_fields)) {
        QWidget *w = nullptr;
        const QString field = f.field;
        switch (f.kind) {
        case EditKind::Memo: {
            auto *e = new QPlainTextEdit(this);
            e->setReadOnly(f.readOnly);
            showReadOnly(e, f.readOnly);
            connect(e, &QPlainTextEdit::textChanged, this, [this, e, field] { fieldEdited(field, e->toPlainText()); });
            w = e;
            break;
        }
        case EditKind::Check: {
            auto *e = new QCheckBox(this);
            e->setEnabled(!f.readOnly);
            connect(e, &QCheckBox::toggled, this, [this, field](bool on) { fieldEdited(field, on ? 1 : 0); });
            w = e;
            break;
        }
        case EditKind::Choice: {
            auto *e = new QComboBox(this);
            e->addItems(f.items);
            e->setCurrentIndex(-1);
            e->setEnabled(!f.readOnly);
            connect(e, &QComboBox::activated, this, [this, e, field] { fieldEdited(field, e->currentText()); });
            w = e;
            break;
        }
        default: {
            QLineEdit *e = nullptr;
            if (f.kind == EditKind::Date) {
                auto *d = new DateLineEdit(this);
                d->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
                d->setReadOnlyField(f.readOnly);
                e = d;
            } else {
                e = new QLineEdit(this);
                e->setReadOnly(f.readOnly);
            }
            showReadOnly(e, f.readOnly);
            if (f.kind == EditKind::Integer)
                e->setValidator(new QIntValidator(e));
            else if (f.kind == EditKind::Number)
                e->setValidator(new QDoubleValidator(e));
            const EditKind kind = f.kind;
            connect(e, &QLineEdit::textEdited, this, [this, field, kind](const QString &text) {
                const QString t = text.trimmed();
                QVariant v = text;
                if (kind == EditKind::Integer)
                    v = t.isEmpty() ? QVariant() : QVariant(t.toLongLong());
                else if (kind == EditKind::Number)
                    v = t.isEmpty() ? QVariant() : QVariant(t.toDouble());
                else if (kind == EditKind::Date) {
                    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
                    v = d.isValid() ? QVariant(d) : QVariant();
                }
                fieldEdited(field, v);
            });
            w = e;
            break;
        }
        }
        w->setObjectName(editorName(field));
        m_editors.insert(field.toLower(), w);
        m_form->addRow(f.caption, w);
    }
}

QWidget *TfrmAddEditBase::editor(const QString &field) const
{
    return m_editors.value(field.toLower());
}

void TfrmAddEditBase::wrapEditor(const QString &field, const QList<QWidget *> &extras, bool hideEditor)
{
    QWidget *w = editor(field);
    if (!w)
        return;
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    delete m_form->replaceWidget(w, box);
    row->addWidget(w, 1);
    // A lone stand-in such as a drop-down takes the editor's width; check
    // boxes and radio buttons keep their own size and are packed left.
    const bool alone = hideEditor && extras.size() == 1 && !qobject_cast<QAbstractButton *>(extras.first());
    for (QWidget *x : extras)
        row->addWidget(x, alone ? 1 : 0);
    if (hideEditor) {
        w->hide();
        if (!alone)
            row->addStretch(1);
    }
}

QVariant TfrmAddEditBase::value(const QString &field) const
{
    if (m_row < 0 || m_row >= m_rows.rowCount())
        return {};
    return m_rows.value(m_row, field);
}

void TfrmAddEditBase::setValue(const QString &field, const QVariant &v)
{
    if (m_row < 0)
        startRow();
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
    m_row = -1;
    if (!m_sqlTemplate.isEmpty() && connection()) {
        try {
            if (m_editMode == 0) {
                m_rows.load(*connection(), emptyRecordSql(m_sqlTemplate));
            } else {
                QVariantMap params = m_params;
                params.insert(QStringLiteral("zgKey"), m_keyValue);
                m_rows.load(*connection(), recordSql(m_sqlTemplate, m_condition, m_keyField), params);
                if (m_rows.rowCount() > 0)
                    m_row = 0;
            }
        } catch (const db::DbError &) {
            // The dialog opens empty; the list shows the view's own error.
        }
    }
    const bool viewOnly = m_editMode == 2;
    if (viewOnly)
        setViewOnlyLook();
    if (viewOnly)
        setButtons(false, false, false);
    else
        setButtons(false, true, false);
    if (m_editMode == 0)
        startRow();
    showRecord();
}

void TfrmAddEditBase::setViewOnlyLook()
{
    // Every field visibly read-only, not only refusing input: the fields
    // take the window's background, the other editors are disabled.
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
    setActionState(QStringLiteral("acNew"), canNew && mayAdd,
                   !mayAdd ? msg::kNoRightForAction : viewOnly ? msg::kViewOnly : msg::kFinishRecordFirst);
    setActionState(QStringLiteral("acSave"), canSave, viewOnly ? msg::kViewOnly : msg::kSavedAlready);
    setActionState(QStringLiteral("acCopy"), canCopy, viewOnly ? msg::kViewOnly : msg::kFinishRecordFirst);
}

void TfrmAddEditBase::startRow()
{
    if (m_rows.columnCount() == 0)
        return;
    m_row = m_rows.appendRow();
    m_loading = true;
    NewRowDefaults();
    m_loading = false;
}

void TfrmAddEditBase::showRecord()
{
    m_loading = true;
    for (const EditField &f : std::as_const(m_fields)) {
        QWidget *w = editor(f.field);
        const QVariant v = value(f.field);
        const QSignalBlocker block(w);
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (f.kind == EditKind::Date && !v.isNull())
                e->setText(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
            else
                e->setText(v.isNull() ? QString() : v.toString().trimmed());
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->setPlainText(v.toString());
        } else if (auto *cb = qobject_cast<QCheckBox *>(w)) {
            cb->setChecked(v.toInt() == 1);
        } else if (auto *co = qobject_cast<QComboBox *>(w)) {
            co->setCurrentIndex(co->findText(v.toString().trimmed()));
        }
    }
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
    setButtons(false, true, false);
}

void TfrmAddEditBase::addNew()
{
    m_keyValue = QVariant();
    if (m_rows.hasPendingChanges())
        return;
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
    if (!m_fields.isEmpty())
        if (QWidget *w = editor(m_fields.first().field))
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
        if (m_codeWidth > 0 && m_rows.hasColumn(QStringLiteral("Code")) &&
            value(QStringLiteral("Code")).toString().trimmed().isEmpty()) {
            const QString type =
                m_codeTypeField.isEmpty() ? QString() : value(m_codeTypeField).toString().trimmed();
            m_rows.setValue(m_row, QStringLiteral("Code"), NextCode(*connection(), table, QStringLiteral("Code"), type, m_codeWidth));
            showRecord();
        }
        if (!m_rows.hasPendingChanges()) {
            ShowMsg(msg::kNothingToSave, MsgKind::Info);
            return false;
        }
        const bool isNew = m_editMode == 0;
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
    dialog->setListSql(sqlTemplate, QStringLiteral("1=1"));
    dialog->setKeyField(keyField);
    dialog->setKeyValue(QVariant());
    dialog->setEditMode(0);
    dialog->SetConnection(c);
    dialog->exec();
}

} // namespace zg::framework
