/*
 * Provides two forms: a dialog that edits one operator record and a list module that shows all
 * operators in a grid. The list loads rows into m_rows through loadOperators. It reads the full
 * record of the current row with readOperator, then opens the detail dialog, or TfrmSetRight for
 * rights, modally and reloads afterwards, reselecting by id. Before the base InitView runs, the
 * list turns away anyone who is not a system manager, and m_refused then blocks reload and addNew.
 * The detail dialog keeps the record shown in m_record and compares the password edit with a
 * placeholder to decide whether saveOperator gets a new password.
 */
#include "tfrmoperator.h"
#include "framework/masterlist.h"

#include "app/appcontext.h"
#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/rights.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/modules.h"
#include "tfrmsetright.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zg::app {

namespace {
// Stands for a stored password in the password edit: the hash is never shown,
// and nobody types these characters, so an untouched edit never matches an
// empty confirmation.
const QString kStoredPassword = QString(8, QChar(0x25CF));
/// The detail dialog's caption, also the object of its log lines.
const QString kDetailCaption = QStringLiteral("操作员设置");
} // namespace

// ---------------------------------------------------------------- detail

TfrmOperatorDetail::TfrmOperatorDetail(QWidget *parent) : TfrmDialogBase(parent)
{
    setWindowTitle(kDetailCaption);
    setObjectName(QStringLiteral("TfrmOperatorDetail"));

    // Makes one named line edit. Edits marked secret mask what is typed.
    auto edit = [this](const char *name, bool secret) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (secret)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    m_code = edit("edtCode", false);
    m_code->setMaxLength(30);
    m_name = edit("edtName", false);
    m_name->setMaxLength(50);
    m_password = edit("edtPassword", true);
    m_confirm = edit("edtConfirm", true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("操作员代码："), m_code);
    form->addRow(QStringLiteral("操作员名称："), m_name);
    form->addRow(QStringLiteral("操作员密码："), m_password);
    form->addRow(QStringLiteral("密码确认："), m_confirm);

    m_new = new QPushButton(QStringLiteral("新增(F2)"), this);
    m_new->setObjectName(QStringLiteral("spAddNew"));
    m_save = new QPushButton(QStringLiteral("保存(F4)"), this);
    m_save->setObjectName(QStringLiteral("spSave"));
    auto *exit = new QPushButton(QStringLiteral("退出(Esc)"), this);
    exit->setObjectName(QStringLiteral("spExit"));
    // With auto-default off, pressing Enter in an edit does not click one of these buttons.
    for (QPushButton *b : {m_new, m_save, exit})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_new);
    buttons->addWidget(m_save);
    buttons->addWidget(exit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_new, &QPushButton::clicked, this, &TfrmOperatorDetail::startNew);
    connect(m_save, &QPushButton::clicked, this, &TfrmOperatorDetail::save);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // The shortcut checks the button's enabled state, so F2 does nothing while "新增" is disabled
    // between showing a record and saving it.
    connect(action(QStringLiteral("acNew")), &QAction::triggered, this, [this] {
        if (m_new->isEnabled())
            startNew();
    });
    connect(action(QStringLiteral("acSave")), &QAction::triggered, this, [this] {
        if (m_save->isEnabled())
            save();
    });
    // textEdited fires only for typing, not for the setText calls in showRecord, so only a user
    // change enables saving again.
    for (QLineEdit *e : {m_code, m_name, m_password, m_confirm})
        connect(e, &QLineEdit::textEdited, this, [this] { m_save->setEnabled(true); });
}

void TfrmOperatorDetail::startNew()
{
    // A default record has id 0, which save treats as a new operator.
    m_record = OperatorRecord{};
    showRecord();
    m_code->setFocus();
}

void TfrmOperatorDetail::startEdit(const OperatorRecord &op)
{
    m_record = op;
    showRecord();
}

void TfrmOperatorDetail::showRecord()
{
    m_code->setText(m_record.code);
    m_name->setText(m_record.name);
    // The placeholder is shown when a hash is stored. The confirmation is always cleared.
    m_password->setText(m_record.hasPassword ? kStoredPassword : QString());
    m_confirm->clear();
    // While a record is being edited, "新增" is off and "保存" on; a successful save swaps them.
    m_new->setEnabled(false);
    m_save->setEnabled(true);
}

void TfrmOperatorDetail::save()
{
    db::Connection *c = connection();
    // Without a connection, save does nothing and shows no message.
    if (!c)
        return;
    if (m_code->text().trimmed().isEmpty()) {
        ShowMsg(kOperatorCodeEmpty, MsgKind::Info);
        m_code->setFocus();
        return;
    }
    if (m_name->text().trimmed().isEmpty()) {
        ShowMsg(kOperatorNameEmpty, MsgKind::Info);
        m_name->setFocus();
        return;
    }
    if (m_password->text() != m_confirm->text()) {
        ShowMsg(kPasswordMismatch, MsgKind::Info);
        m_password->setFocus();
        return;
    }
    OperatorRecord op = m_record;
    op.code = m_code->text().trimmed();
    op.name = m_name->text().trimmed();
    // newPassword is set only when the edit differs from what showRecord put there. For a new
    // record with both edits empty, "" equals "", so nullopt is passed; typing "abc" twice passes
    // "abc".
    const QString shown = m_record.hasPassword ? kStoredPassword : QString();
    std::optional<QString> newPassword;
    if (m_password->text() != shown)
        newPassword = m_password->text();
    // Decided before saveOperator assigns the id, so the log line says add or change correctly.
    const bool isNew = op.id == 0;
    try {
        op.id = saveOperator(*c, op, newPassword);
    } catch (const db::DbError &e) {
        // saveFailure builds the message from the database error, with kOperatorSaveFailed as the
        // fallback text, and the dialog stays on the record.
        ShowMsg(framework::masterlistmsg::saveFailure(e, kOperatorSaveFailed), MsgKind::Info);
        m_code->setFocus();
        return;
    }
    // Set after the first successful save and never cleared while the dialog lives.
    m_savedAny = true;
    WriteLog((isNew ? QStringLiteral("新增") : QStringLiteral("修改")) + kDetailCaption);
    // When the stored row is found, it replaces m_record, so the id and hasPassword shown next
    // come from the database.
    if (const auto stored = readOperator(*c, op.id))
        m_record = *stored;
    showRecord();
    // After saving, "新增" is available and "保存" waits for the next edit.
    m_new->setEnabled(true);
    m_save->setEnabled(false);
}

// ---------------------------------------------------------------- list

TfrmOperator::TfrmOperator(QWidget *parent) : TfrmCommonBase(parent)
{
    setWindowTitle(QStringLiteral("操作员及权限设置"));
    setObjectName(QStringLiteral("TfrmOperator"));
    setModuleCode(QStringLiteral("frmOperator"));
    setViewId(QStringLiteral("frmOperator"));

    auto *tools = new QHBoxLayout;
    // Each button takes its action as the default action, so the action's shortcut and enabled
    // state drive it. setText afterwards replaces the action's text on the button, and with no
    // such action the button does nothing.
    auto tool = [&](const char *name, const QString &actionName, const char *caption, void (TfrmOperator::*slot)()) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        if (QAction *a = action(actionName)) {
            b->setDefaultAction(a);
            if (slot)
                connect(a, &QAction::triggered, this, slot);
        }
        b->setText(QString::fromUtf8(caption));
        tools->addWidget(b);
        return b;
    };
    tool("tbNew", QStringLiteral("acNew"), "新增", &TfrmOperator::addNew);
    tool("tbEdit", QStringLiteral("acEdit"), "修改", &TfrmOperator::editCurrent);
    tool("tbDel", QStringLiteral("acDel"), "删除", &TfrmOperator::deleteCurrent);
    // This button has no action, so it has no shortcut and is not disabled along with the actions.
    auto *grant = new QToolButton(this);
    grant->setObjectName(QStringLiteral("tbAA"));
    grant->setText(QStringLiteral("授权"));
    connect(grant, &QToolButton::clicked, this, &TfrmOperator::grantCurrent);
    tools->addWidget(grant);
    // No slot is connected here; the button only triggers acClose.
    tool("tbClose", QStringLiteral("acClose"), "退出", nullptr);
    tools->addStretch(1);

    m_grid = new framework::DbGrid(this);
    m_grid->setObjectName(QStringLiteral("gdBaseData"));
    // The grid shows m_rows directly, and refresh() redraws it after each load.
    m_grid->setRowSet(&m_rows);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(m_grid, 1);
    resize(520, 400);

    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TfrmOperator::editCurrent);
}

TfrmOperator::~TfrmOperator() = default;

void TfrmOperator::InitView()
{
    db::Connection *c = connection();
    if (!c)
        return;
    // The check comes before TfrmCommonBase::InitView. The zero-delay timer lets reject run once
    // the event loop is back, after the dialog has started.
    if (!framework::IsSysManager(*c, appContext().OperatorCode)) {
        m_refused = true;
        ShowMsg(kOnlySysManager, MsgKind::Info);
        QTimer::singleShot(0, this, [this] { reject(); });
        return;
    }
    TfrmCommonBase::InitView();
    // When the base refuses the rights, the grid keeps no columns and nothing is loaded.
    if (RightsRefused())
        return;
    m_grid->BuildGridColumns(operatorFields(*c));
    reload();
}

void TfrmOperator::reload(int keepId)
{
    if (!connection() || m_refused)
        return;
    loadOperators(*connection(), m_rows);
    m_grid->refresh();
    // The row stays 0 when keepId is 0 or not found, and the last match wins. With keepId 7 found
    // in row 3, row 3 is selected.
    int row = 0;
    for (int r = 0; r < m_rows.rowCount(); ++r)
        if (keepId != 0 && m_rows.value(r, QStringLiteral("OperatorId")).toInt() == keepId)
            row = r;
    if (m_rows.rowCount() > 0)
        m_grid->selectRow(row);
}

std::optional<OperatorRecord> TfrmOperator::current()
{
    const int row = m_grid->currentIndex().row();
    // The current row is -1 when there is none, and then no record is read.
    if (!connection() || row < 0 || row >= m_rows.rowCount())
        return std::nullopt;
    // Read again from the database rather than from the grid row, so flags such as sysManager come
    // from the stored record.
    return readOperator(*connection(), m_rows.value(row, QStringLiteral("OperatorId")).toInt());
}

void TfrmOperator::addNew()
{
    if (m_refused)
        return;
    TfrmOperatorDetail dlg(this);
    dlg.SetConnection(connection());
    dlg.startNew();
    dlg.exec();
    // operatorId is the last saved id, or 0 when nothing was saved, in which case the first row is
    // selected.
    reload(dlg.operatorId());
}

void TfrmOperator::editCurrent()
{
    const std::optional<OperatorRecord> op = current();
    if (!op)
        return;
    // System managers are refused here, before any dialog opens.
    if (op->sysManager) {
        ShowMsg(kCannotEditSysManager, MsgKind::Info);
        return;
    }
    TfrmOperatorDetail dlg(this);
    dlg.SetConnection(connection());
    dlg.startEdit(*op);
    dlg.exec();
    // When nothing was saved, operatorId is still the edited id from startEdit. The fallback only
    // matters for a 0 id.
    reload(dlg.operatorId() != 0 ? dlg.operatorId() : op->id);
}

void TfrmOperator::deleteCurrent()
{
    const std::optional<OperatorRecord> op = current();
    if (!op)
        return;
    if (op->sysManager) {
        ShowMsg(kCannotDeleteSysManager, MsgKind::Info);
        return;
    }
    if (!ConfirmMsg(framework::masterlistmsg::confirmDelete()))
        return;
    // The log line is written before the delete, so it is recorded even when the delete fails.
    WriteLog(QStringLiteral("删除") + ModuleName());
    try {
        deleteOperator(*connection(), op->id);
    } catch (const db::DbError &e) {
        // The error is shown and the list is still reloaded, with the first row selected.
        ShowMsg(e.text(), MsgKind::Info);
    }
    reload();
}

void TfrmOperator::grantCurrent()
{
    const std::optional<OperatorRecord> op = current();
    if (!op)
        return;
    if (op->sysManager) {
        ShowMsg(kSysManagerHasAllRights, MsgKind::Info);
        return;
    }
    // The rights editor works on the operator's code; the name is only shown as a label.
    TfrmSetRight dlg(op->code, op->name, this);
    dlg.SetConnection(connection());
    dlg.exec();
}

void registerOperatorForms()
{
    // The factory creates a fresh form for each open, parented to the caller's widget.
    framework::Modules::add(QStringLiteral("frmOperator"), [](QWidget *parent) { return new TfrmOperator(parent); });
}

} // namespace zg::app
