/*
 * Implements the account-set chooser. AccountSetModel keeps every registry row and shows either
 * all of them or only those marked preview; TfrmAccount reloads it from the AccountRegistry, and
 * its buttons open, create, delete or reconnect, working on the row under the current index.
 * Opening switches the shared connection to the chosen database and loads its options into the
 * application context. InitView puts the connection on msdb, and deletion returns it there after
 * its admin login. Ctrl+Alt+Shift keys hide or show account sets and toggle the filter, and
 * showAccountChooser runs the dialog modally and reports whether a set was opened.
 */
#include "tfrmaccount.h"

#include "dialogs.h"
#include "app/accountsets.h"
#include "app/appcontext.h"
#include "app/rights_admin.h"
#include "db/connection.h"
#include "db/dbutils.h"
#include "db/serversettings.h"
#include "db/showmsg.h"
#include "tfrmconnecttoserver.h"
#include "tfrmcreateaccount.h"
#include "tfrmuserlogin.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zg::app {

namespace {

// One process-wide path for every chooser, set by StartUp through setIniPath and empty until then.
QString &iniPathSetting()
{
    static QString path;
    return path;
}

} // namespace

// ---------------------------------------------------------------- model

void AccountSetModel::setRows(const QList<AccountSetInfo> &rows)
{
    m_all = rows;
    refilter();
}

void AccountSetModel::setFilterVisible(bool on)
{
    m_filter = on;
    refilter();
}

void AccountSetModel::refilter()
{
    // A full reset rather than row signals, so views lose their current index; reload therefore
    // reads the current row before calling setRows.
    beginResetModel();
    m_shown.clear();
    for (const AccountSetInfo &r : std::as_const(m_all))
        if (!m_filter || r.preview)
            m_shown << r;
    endResetModel();
}

const AccountSetInfo *AccountSetModel::at(int row) const
{
    // Null for an invalid index (row -1) or a row past the end, so callers need no current row to
    // exist.
    return row >= 0 && row < m_shown.size() ? &m_shown[row] : nullptr;
}

int AccountSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int AccountSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant AccountSetModel::data(const QModelIndex &index, int role) const
{
    const AccountSetInfo *r = at(index.row());
    if (!r)
        return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return r->accSetName;
        case 1: return r->dbName;
        default: return {};
        }
    }
    // Column 2 has no display text, only a check state taken from isPos.
    if (role == Qt::CheckStateRole && index.column() == 2)
        return r->isPos ? Qt::Checked : Qt::Unchecked;
    return {};
}

QVariant AccountSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return QStringLiteral("帐套名称");
    case 1: return QStringLiteral("数据库名称");
    case 2: return QStringLiteral("POS帐套");
    }
    return {};
}

// ---------------------------------------------------------------- dialog

void TfrmAccount::setIniPath(const QString &path)
{
    iniPathSetting() = path;
}

QString TfrmAccount::iniPath()
{
    // An empty setting falls back to the user's default Connection.ini.
    return iniPathSetting().isEmpty() ? db::defaultIniPath() : iniPathSetting();
}

TfrmAccount::TfrmAccount(AccountRegistry &registry, QWidget *parent) : TfrmCommonBase(parent), m_registry(registry)
{
    setWindowTitle(QStringLiteral("选择帐套"));
    setObjectName(QStringLiteral("TfrmAccount"));

    auto *banner = new QLabel(QStringLiteral("欢迎使用我公司软件!"), this);
    banner->setObjectName(QStringLiteral("lblBanner"));
    banner->setAlignment(Qt::AlignCenter);
    banner->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: white; padding: 14px; "
                                         "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1d4e89, "
                                         "stop:1 #3a7bd5);"));

    m_model = new AccountSetModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdAccount"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_grid->setColumnWidth(1, 140);
    m_grid->setColumnWidth(2, 80);

    auto *buttons = new QVBoxLayout;
    auto button = [&](const char *caption, const char *name, void (TfrmAccount::*slot)()) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        // Not auto-default, so a focused button does not become the dialog's default for Enter.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button("选择帐套", "btnSelect", &TfrmAccount::openCurrent);
    button("新建帐套", "btnCreate", &TfrmAccount::createAccount);
    button("删除帐套", "btnDelete", &TfrmAccount::deleteAccount);
    button("更改连接", "btnConnection", &TfrmAccount::changeConnection);
    buttons->addStretch(1);
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("btnExit"));
    quit->setAutoDefault(false);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(quit);

    auto *body = new QHBoxLayout;
    body->addWidget(m_grid, 1);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(body);
    setFixedSize(560, 360);

    connect(m_grid, &QTableView::doubleClicked, this, &TfrmAccount::openCurrent);
}

void TfrmAccount::InitView()
{
    TfrmCommonBase::InitView();
    m_opened = false;
    if (connection())
        db::UseDatabase(*connection(), QStringLiteral("msdb"));
    // Starts with hidden account sets filtered out; Ctrl+Alt+Shift+P shows them.
    m_model->setFilterVisible(true);
    reload();
    m_grid->setFocus();
}

void TfrmAccount::reload()
{
    // Keeps the selection position across the reload, clamped to the new rows: row 4 with 3 rows
    // left selects row 2, and no current index (-1) selects row 0. An empty list selects nothing.
    const int row = m_grid->currentIndex().row();
    m_model->setRows(m_registry.list());
    if (m_model->rowCount() > 0)
        m_grid->selectRow(qBound(0, row, m_model->rowCount() - 1));
}

const AccountSetInfo *TfrmAccount::current() const
{
    return m_model->at(m_grid->currentIndex().row());
}

void TfrmAccount::openCurrent()
{
    // Stays false on every early return; only the successful path sets it, just before accept.
    m_opened = false;
    const AccountSetInfo *row = current();
    db::Connection *c = connection();
    if (!row || !c)
        return;
    if (row->status != AccountKind) {
        ShowMsg(kWrongAccountKind, MsgKind::Info);
        return;
    }
    // A copy, so the values used below do not depend on the model's list.
    const AccountSetInfo chosen = *row;
    // A failed switch leaves the dialog open for another choice.
    if (!db::UseDatabase(*c, chosen.dbName))
        return;
    LoadAccountOptions(*c, m_registry, chosen.accSetId, appContext());
    m_opened = true;
    accept();
}

void TfrmAccount::createAccount()
{
    TfrmCreateAccount dlg(m_registry, this);
    dlg.SetConnection(connection());
    dlg.exec();
    // Reloads after the create dialog closes, whether or not a set was created.
    reload();
}

void TfrmAccount::deleteAccount()
{
    const AccountSetInfo *row = current();
    db::Connection *c = connection();
    if (!row || !c)
        return;
    const QString name = row->accSetName;
    const QString dbName = row->dbName;

    // A registry row whose database is gone is just removed.
    if (!db::DatabaseExists(*c, dbName)) {
        m_registry.remove(dbName);
        reload();
        return;
    }
    bool admin = false;
    // The admin login runs against the set's own database; if the switch fails no login is shown
    // and nothing is deleted.
    if (db::UseDatabase(*c, dbName)) {
        TfrmAdminLogin login(this);
        login.SetConnection(c);
        login.exec();
        admin = login.loggedIn();
    }
    // Back on msdb in every case, including a cancelled login, before the confirmation.
    db::UseDatabase(*c, QStringLiteral("msdb"));
    if (!admin)
        return;
    if (!ConfirmMsg(QStringLiteral("你真的要删除 [ %1 ] 吗？").arg(name)))
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // An empty reason means success; otherwise the reason is shown after the standard text. The
    // list is reloaded either way.
    const QString why = deleteAccountSet(*c, m_registry, dbName);
    if (!why.isEmpty())
        ShowMsg(QStringLiteral("删除帐套失败! 失败原因：可能有人在使用该帐套。\n") + why, MsgKind::Info);
    reload();
    QApplication::restoreOverrideCursor();
}

void TfrmAccount::changeConnection()
{
    hide();
    // The chooser is hidden while the connection dialog runs, which is why that dialog is given
    // the chooser's parent.
    TfrmConnectToServer dlg(iniPath(), parentWidget());
    dlg.exec();
    show();
    if (dlg.saved()) {
        ShowMsg(QStringLiteral("更改服务器连接后需退出系统，然后请重新进入。"), MsgKind::Info);
        m_opened = false;
        // A saved connection ends the chooser with opened false, so StartUp returns false and the
        // program ends; the new settings apply from the next start.
        reject();
    }
}

bool TfrmAccount::hotKey(QKeyEvent *e)
{
    // Needs Ctrl, Alt and Shift together, other modifiers ignored: Ctrl+Alt+H alone does nothing.
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (mods != (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return false;
    switch (e->key()) {
    case Qt::Key_H:
        // H and G consume the key even with no current row or a declined confirmation.
        if (const AccountSetInfo *row = current()) {
            const AccountSetInfo r = *row;
            if (ConfirmMsg(QStringLiteral("您真的要设置〖") + r.accSetName + QStringLiteral("〗为隐藏状态吗？"))) {
                // Hiding clears preview and turns the filter back on so the set drops out of the
                // list at once; G sets preview again but keeps the current filter.
                setAccountPreview(m_registry, r.accSetId, false);
                m_model->setFilterVisible(true);
                reload();
            }
        }
        return true;
    case Qt::Key_G:
        if (const AccountSetInfo *row = current()) {
            const AccountSetInfo r = *row;
            if (ConfirmMsg(QStringLiteral("您真的要设置帐套〖") + r.accSetName + QStringLiteral("〗为可见状态吗？"))) {
                setAccountPreview(m_registry, r.accSetId, true);
                reload();
            }
        }
        return true;
    case Qt::Key_P:
        // P shows all account sets including hidden ones; O goes back to the visible ones.
        m_model->setFilterVisible(false);
        reload();
        return true;
    case Qt::Key_O:
        m_model->setFilterVisible(true);
        reload();
        return true;
    default:
        return false;
    }
}

void TfrmAccount::keyPressEvent(QKeyEvent *e)
{
    if (hotKey(e))
        return;
    TfrmCommonBase::keyPressEvent(e);
}

bool TfrmAccount::eventFilter(QObject *o, QEvent *e)
{
    // The chooser sees its keys before its controls.
    if (e->type() == QEvent::KeyPress && hotKey(static_cast<QKeyEvent *>(e)))
        return true;
    return TfrmCommonBase::eventFilter(o, e);
}

} // namespace zg::app

namespace zg::app {

bool showAccountChooser(db::Connection &c, AccountRegistry &registry, QWidget *parent)
{
    TfrmAccount dlg(registry, parent);
    dlg.SetConnection(&c);
    dlg.exec();
    // Returns the dialog's opened flag, which openCurrent sets just before accepting and
    // changeConnection clears before rejecting.
    return dlg.opened();
}

} // namespace zg::app
