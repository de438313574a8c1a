/*
 * Edits one operator's rights through a combo of module groups, a list of the group's modules and
 * a table of the group's rights with check marks. The marks live in m_checks: groupChanged builds
 * it from the group's rights and loads the operator's rights for the current module, and
 * showChecks redraws the table from it. Clicking a mark goes through m_checks' click rules and
 * records in m_editTargets the modules selected at that moment. Moving to another module while
 * marks are changed asks whether to grant them to those modules, and "授权" grants the current marks
 * to every selected module. m_suspended stops currentModuleChanged from acting while a grant runs.
 */
#include "tfrmsetright.h"

#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zg::app {

namespace {
/// How to pick modules in the list, under it and as its tool tip.
const QString kPickHint = QStringLiteral("挑选：CTRL+鼠标点击    多选：SHIFT+鼠标点击 或 鼠标拖动");
} // namespace

namespace {
// The role that holds the module code on list items and the right code on name cells.
constexpr int kCodeRole = Qt::UserRole + 1;
}

TfrmSetRight::TfrmSetRight(const QString &userCode, const QString &userName, QWidget *parent)
    : TfrmDialogBase(parent), m_userCode(userCode)
{
    setWindowTitle(QStringLiteral("设置权限"));
    setObjectName(QStringLiteral("TfrmSetRight"));

    m_user = new QLabel(userName, this);
    m_user->setObjectName(QStringLiteral("lblUser"));
    m_groups = new QComboBox(this);
    m_groups->setObjectName(QStringLiteral("cbxGroup"));
    m_groups->setEditable(false);

    m_modules = new QListWidget(this);
    m_modules->setObjectName(QStringLiteral("lstModule"));
    // Extended selection lets one grant cover several modules at once.
    m_modules->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_modules->setToolTip(kPickHint);

    m_rights = new QTableWidget(0, 2, this);
    m_rights->setObjectName(QStringLiteral("grdRight"));
    m_rights->setHorizontalHeaderLabels({QStringLiteral("权限名称"), QStringLiteral("选择权限")});
    // The marks are changed only through cellClicked and the checklist's rules, never by Qt
    // editing.
    m_rights->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rights->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rights->verticalHeader()->hide();
    m_rights->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    auto *grantButton = new QPushButton(QStringLiteral("授权"), this);
    grantButton->setObjectName(QStringLiteral("btnGrant"));
    grantButton->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("退出"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("当前用户："), this));
    top->addWidget(m_user);
    top->addStretch(1);
    top->addWidget(m_groups);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("模块列表："), this));
    left->addWidget(m_modules, 1);
    left->addWidget(new QLabel(kPickHint, this));
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("权限列表："), this));
    right->addWidget(m_rights, 1);
    auto *lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(right, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(grantButton);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(620, 440);

    connect(m_groups, &QComboBox::currentIndexChanged, this, &TfrmSetRight::groupChanged);
    connect(m_modules, &QListWidget::currentRowChanged, this, &TfrmSetRight::currentModuleChanged);
    connect(m_rights, &QTableWidget::cellClicked, this, &TfrmSetRight::rightClicked);
    connect(grantButton, &QPushButton::clicked, this, &TfrmSetRight::grant);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSetRight::InitView()
{
    TfrmDialogBase::InitView();
    if (RightsRefused() || !connection())
        return;
    // Blocked so that filling the combo does not run groupChanged for each item; it runs once at
    // the end. With no groups, the index is -1 and the group code is an empty string.
    const QSignalBlocker block(m_groups);
    m_groups->clear();
    for (const ModuleGroup &g : moduleGroups(*connection()))
        m_groups->addItem(g.name, g.code);
    m_groups->setCurrentIndex(m_groups->count() > 0 ? 0 : -1);
    groupChanged();
}

void TfrmSetRight::groupChanged()
{
    if (!connection())
        return;
    const QString group = m_groups->currentData().toString();
    // A new checklist for the group replaces the old one, along with the modules of any pending
    // edit.
    m_checks = RightChecklist(groupRights(*connection(), group));
    m_editTargets.clear();
    {
        // Blocked so that clearing the list and selecting row 0 do not reach currentModuleChanged,
        // which would ask about marks of the checklist just replaced.
        const QSignalBlocker block(m_modules);
        m_modules->clear();
        for (const framework::ModuleInfo &m : groupModules(*connection(), group)) {
            auto *item = new QListWidgetItem(m.name, m_modules);
            item->setData(kCodeRole, m.code);
        }
        if (m_modules->count() > 0)
            m_modules->setCurrentRow(0);
    }
    // With no modules, an empty list is loaded and every right shows unchecked.
    m_checks.load(currentModule().isEmpty() ? QStringList()
                                            : operatorRights(*connection(), m_userCode, currentModule()));
    showChecks();
}

void TfrmSetRight::currentModuleChanged()
{
    if (m_suspended || !connection())
        return;
    // Marks are granted to the modules selected when a mark was clicked, not to the current
    // selection. If the user declines, the load below discards them.
    if (m_checks.changed() && ConfirmMsg(kRightsChanged, framework::msg::kCaptionHint))
        grantTo(m_editTargets);
    const QString module = currentModule();
    m_checks.load(module.isEmpty() ? QStringList() : operatorRights(*connection(), m_userCode, module));
    m_editTargets.clear();
    showChecks();
}

void TfrmSetRight::rightClicked(int row, int column)
{
    if (column != 1)
        return;
    // The selection is taken at each click, so a later click replaces the earlier targets.
    m_editTargets = selectedModules();
    // A refused click shows the message. The table is redrawn either way, from whatever the
    // checklist now holds.
    if (m_checks.click(row) == RightChecklist::ClickResult::NoBaseRight)
        ShowMsgCaption(kNoBaseRight, MsgKind::Info, QString());
    showChecks();
}

void TfrmSetRight::grant()
{
    grantTo(selectedModules());
}

void TfrmSetRight::grantTo(const QStringList &modules)
{
    // Set during the grant so that a module change raised meanwhile does not ask again or reload.
    m_suspended = true;
    try {
        grantRights(*connection(), m_userCode, modules, m_checks.checkedCodes());
    } catch (const db::DbError &) {
        ShowMsg(kGrantFailed, MsgKind::Info);
    }
    m_suspended = false;
    // Cleared even after a failed grant, so the next module change does not offer the same marks
    // again.
    m_checks.setUnchanged();
}

void TfrmSetRight::showChecks()
{
    // The table is rebuilt from the checklist each time: setRowCount trims or adds rows, and every
    // cell gets a new item.
    m_rights->setRowCount(m_checks.size());
    for (int i = 0; i < m_checks.size(); ++i) {
        auto *name = new QTableWidgetItem(m_checks.right(i).name);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        name->setData(kCodeRole, m_checks.right(i).code);
        m_rights->setItem(i, 0, name);
        // The mark follows the click rules, so Qt must not toggle it itself.
        auto *mark = new QTableWidgetItem;
        mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        mark->setData(Qt::CheckStateRole, m_checks.isChecked(i) ? Qt::Checked : Qt::Unchecked);
        m_rights->setItem(i, 1, mark);
    }
}

QStringList TfrmSetRight::selectedModules() const
{
    QStringList out;
    // The codes of all selected modules, in list order; the current item counts only if it is
    // selected.
    for (int i = 0; i < m_modules->count(); ++i)
        if (m_modules->item(i)->isSelected())
            out << m_modules->item(i)->data(kCodeRole).toString();
    return out;
}

QString TfrmSetRight::currentModule() const
{
    const QListWidgetItem *item = m_modules->currentItem();
    // Without a current item the result is empty, and callers then load no rights.
    return item ? item->data(kCodeRole).toString() : QString();
}

} // namespace zg::app
