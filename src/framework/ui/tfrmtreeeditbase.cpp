/*
 * Implements the base dialog for a hierarchical type table. loadTree reads the rows and builds a
 * tree under one root, placing each row by the level that m_levelFormat gives its code length. The
 * base dialog's actions add, edit, delete and export types. Add and edit open a TfrmTypeEdit from
 * createTypeEdit, and each change is written to the database before the tree is touched, so a
 * database error leaves the tree as it was. In picker mode, a double click, Enter and "确定" record
 * the chosen code and name and accept; "退出" clears them.
 */
#include "tfrmtreeeditbase.h"

#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/messages.h"
#include "framework/ui/tfrmbasedatabase.h"
#include "framework/ui/tfrmtypeedit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace zg::framework {

namespace {

// Stores each node's type code; the root's code is empty.
constexpr int CodeRole = Qt::UserRole + 1;

/// A node of the tree: nodes sort by their type codes, so that the tree
/// shows the types in code order (001, 001001, 002, ...) whatever their names.
class TypeNode : public QTreeWidgetItem
{
public:
    TypeNode(const QString &code, const QString &caption) : QTreeWidgetItem(QStringList{caption})
    {
        setData(0, CodeRole, code);
    }
    // QTreeWidget sorts siblings with this operator, so they are ordered by plain string
    // comparison of their codes: "001" < "001001" < "002".
    bool operator<(const QTreeWidgetItem &other) const override
    {
        return data(0, CodeRole).toString() < other.data(0, CodeRole).toString();
    }
};

} // namespace

TfrmTreeEditBase::TfrmTreeEditBase(QWidget *parent) : TfrmDialogBase(parent)
{
    auto *layout = new QHBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvType"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    // The filter catches Enter on the tree in picker mode; see eventFilter.
    m_tree->installEventFilter(this);
    layout->addWidget(m_tree, 1);

    auto *buttons = new QVBoxLayout;
    m_btnNew = actionButton(this, QStringLiteral("btnNew"), QStringLiteral("新增(F2)"), action(QStringLiteral("acNew")));
    m_btnEdit = actionButton(this, QStringLiteral("btnEdit"), QStringLiteral("修改(F3)"), action(QStringLiteral("acEdit")));
    m_btnDel = actionButton(this, QStringLiteral("btnDel"), QStringLiteral("删除(F5)"), action(QStringLiteral("acDel")));
    m_btnOK = actionButton(this, QStringLiteral("btnOK"), QStringLiteral("确定"), nullptr);
    m_btnExit = actionButton(this, QStringLiteral("btnExit"), QStringLiteral("退出"), nullptr);
    m_btnExport = actionButton(this, QStringLiteral("btnExport"), QStringLiteral("导出"), action(QStringLiteral("acExport")));
    for (QPushButton *b : {m_btnNew, m_btnEdit, m_btnDel, m_btnOK, m_btnExit, m_btnExport})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(action(QStringLiteral("acNew")), &QAction::triggered, this, &TfrmTreeEditBase::addType);
    connect(action(QStringLiteral("acEdit")), &QAction::triggered, this, &TfrmTreeEditBase::editType);
    connect(action(QStringLiteral("acDel")), &QAction::triggered, this, &TfrmTreeEditBase::deleteType);
    connect(action(QStringLiteral("acExport")), &QAction::triggered, this, &TfrmTreeEditBase::exportTypes);
    // "退出" and Esc leave without a selection.
    QAction *close = action(QStringLiteral("acClose"));
    // Clears the selection, so a caller that reads it after "退出" or Esc finds it empty.
    connect(close, &QAction::triggered, this, [this] {
        m_selectedCode.clear();
        m_selectedName.clear();
    });
    connect(m_btnExit, &QPushButton::clicked, close, &QAction::trigger);
    connect(m_btnOK, &QPushButton::clicked, this, &TfrmTreeEditBase::confirm);
    // A double click picks only in picker mode; otherwise it does nothing.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *node) {
        if (m_picker)
            pick(node);
    });
    resize(460, 420);
}

QTreeWidgetItem *TfrmTreeEditBase::rootNode() const
{
    // The root is the single top-level item that loadTree adds.
    return m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
}

QString TfrmTreeEditBase::codeOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, CodeRole).toString() : QString();
}

// Breadth-first search from the root. An empty code returns the root, and an unknown code returns
// nullptr.
QTreeWidgetItem *TfrmTreeEditBase::nodeOf(const QString &code) const
{
    QTreeWidgetItem *root = rootNode();
    if (!root || code.isEmpty())
        return root;
    QList<QTreeWidgetItem *> pending{root};
    while (!pending.isEmpty()) {
        QTreeWidgetItem *n = pending.takeFirst();
        if (codeOf(n) == code)
            return n;
        for (int i = 0; i < n->childCount(); ++i)
            pending << n->child(i);
    }
    return nullptr;
}

void TfrmTreeEditBase::InitView()
{
    TfrmDialogBase::InitView();
    if (RightsRefused())
        return;
    loadTree();
}

QTreeWidgetItem *TfrmTreeEditBase::addNode(QTreeWidgetItem *parent, const QString &code, const QString &name)
{
    auto *n = new TypeNode(code, name);
    parent->addChild(n);
    return n;
}

void TfrmTreeEditBase::loadTree()
{
    if (!connection() || m_table.isEmpty())
        return;
    // The wait cursor is restored on both the error path and the success path.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<TypeRow> rows;
    try {
        rows = loadTypes(*connection(), m_table);
    } catch (const db::DbError &e) {
        QApplication::restoreOverrideCursor();
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    // The tree is cleared only after the load succeeded, so a failed reload keeps the old tree.
    m_tree->clear();
    auto *root = new TypeNode(QString(), m_rootCaption);
    m_tree->addTopLevelItem(root);
    // last[level] is the node added most recently at each level, with the root at index 0. A row
    // attaches to the last node one level up, so it lands under its own parent only when rows
    // arrive with each parent before its children. For example, if "001" is level 1 and "001002"
    // is level 2, the second attaches under the first.
    QList<QTreeWidgetItem *> last(levelCount(m_levelFormat) + 1, nullptr);
    last[0] = root;
    for (const TypeRow &r : std::as_const(rows)) {
        const int level = levelOfCode(m_levelFormat, int(r.code.size()));
        // A code that fits no level, or whose parent level has no node yet,
        // stays out of the tree.
        if (level < 1 || !last.at(level - 1))
            continue;
        last[level] = addNode(last.at(level - 1), r.code, r.name);
    }
    // Sorting at the end puts siblings in code order whatever order the rows came in.
    m_tree->sortItems(0, Qt::AscendingOrder);
    root->setExpanded(true);
    m_tree->setCurrentItem(root);
    QApplication::restoreOverrideCursor();
}

void TfrmTreeEditBase::addType()
{
    // The new type goes under the current node; when the root is current, its empty code asks for
    // a top-level code.
    QTreeWidgetItem *parent = m_tree->currentItem();
    if (!parent || !connection())
        return;
    TypeCodeResult next;
    try {
        next = newTypeCode(*connection(), m_table, m_levelFormat, codeOf(parent));
    } catch (const db::DbError &) {
        return; // no new node when the code cannot be generated
    }
    if (!next.ok()) {
        ShowMsg(next.message, MsgKind::Info);
        return;
    }
    std::unique_ptr<TfrmTypeEdit> dlg(createTypeEdit());
    dlg->setCode(next.code);
    dlg->setName(QString());
    QVariantMap extra = newTypeDefaults();
    dlg->setExtraValues(extra);
    // A cancel or an empty name writes nothing.
    if (dlg->exec() != QDialog::Accepted || dlg->name().isEmpty())
        return;
    try {
        insertType(*connection(), m_table, next.code, dlg->name(), dlg->extraValues());
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    // The node is added only after the insert succeeded; the tree is sorted again because addChild
    // appends at the end.
    m_tree->setCurrentItem(addNode(parent, next.code, dlg->name()));
    m_tree->sortItems(0, Qt::AscendingOrder);
    parent->setExpanded(true);
}

void TfrmTreeEditBase::editType()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    if (!connection())
        return;
    // The root is not a stored type, so it cannot be edited or deleted.
    if (!node || node == rootNode()) {
        ShowMsg(msg::kChooseTypeFirst, MsgKind::Info);
        return;
    }
    const QString code = codeOf(node);
    std::unique_ptr<TfrmTypeEdit> dlg(createTypeEdit());
    dlg->setCode(code);
    dlg->setName(node->text(0));
    try {
        // The extra values are loaded before the dialog opens; if that fails, the dialog is not
        // shown.
        dlg->setExtraValues(typeValues(*connection(), m_table, code, dlg->extraColumns()));
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    if (dlg->exec() != QDialog::Accepted || dlg->name().isEmpty())
        return;
    try {
        updateType(*connection(), m_table, code, dlg->name(), dlg->extraValues());
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    // Only the caption changes; the code, and with it the node's place among its siblings, stays
    // the same.
    node->setText(0, dlg->name());
}

void TfrmTreeEditBase::deleteType()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    if (!connection())
        return;
    if (!node || node == rootNode()) {
        ShowMsg(msg::kChooseTypeFirst, MsgKind::Info);
        return;
    }
    // Checks run in this order: children, use in m_usages, operator confirmation, then the
    // database delete; any failure stops before the node is removed.
    if (node->childCount() > 0) {
        ShowMsg(masterlistmsg::nodeHasChildren(), MsgKind::Info);
        return;
    }
    const QString code = codeOf(node);
    try {
        if (typeInUse(*connection(), m_usages, code)) {
            ShowMsg(masterlistmsg::typeInUse(), MsgKind::Info);
            return;
        }
        if (!ConfirmMsg(masterlistmsg::confirmDeleteType(), framework::msg::kCaptionHint))
            return;
        // Qualified so that it calls the framework's free function rather than a member.
        framework::deleteType(*connection(), m_table, code);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    // Deleting a QTreeWidgetItem also removes it from its parent.
    delete node;
}

void TfrmTreeEditBase::exportTypes()
{
    if (!connection())
        return;
    QString file = chooseSaveFile(this, QStringLiteral("导出文件"), QStringLiteral("Excel Files(*.xlsx)"));
    if (file.isEmpty())
        return;
    // The extension is added only when missing, ignoring case: "types.XLSX" is kept as it is.
    if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    QString error;
    try {
        if (!exportTypesToXls(*connection(), m_table, file, &error))
            ShowMsg(error, MsgKind::Error);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
}

TfrmTypeEdit *TfrmTreeEditBase::createTypeEdit()
{
    // The dialog is parented to this form; the callers also own it through unique_ptr.
    return new TfrmTypeEdit(this);
}

void TfrmTreeEditBase::pick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    m_selectedCode = codeOf(node);
    // Picking the root gives an empty code and an empty name.
    m_selectedName = node == rootNode() ? QString() : node->text(0);
    accept();
}

void TfrmTreeEditBase::confirm()
{
    // Outside picker mode, "确定" only closes the dialog and records no selection.
    if (m_picker)
        pick(m_tree->currentItem());
    else
        accept();
}

bool TfrmTreeEditBase::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_tree && e->type() == QEvent::KeyPress && m_picker) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Enter is consumed in picker mode so it picks the current node instead of reaching the
        // dialog's own Enter handling; all other events go to the base class.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pick(m_tree->currentItem());
            return true;
        }
    }
    return TfrmDialogBase::eventFilter(o, e);
}

} // namespace zg::framework
