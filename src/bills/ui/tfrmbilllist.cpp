/*
 * Lists the bills of one module under a condition bar showing the current filter's caption. The
 * condition comes either from setListCondition before InitView or from a default reaching back
 * from the working date; search replaces it through the condition dialog and requeries. In normal
 * mode, opening a row opens the bill in its own form and requeries afterwards. In pick mode, used
 * by the bill form's search, it only records the row's bill number and accepts the dialog. New,
 * delete and print are refused with messages.
 */
#include "tfrmbilllist.h"

#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/masterlist.h"
#include "framework/messages.h"
#include "framework/rowset.h"
#include "framework/ui/billopener.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/tfrmcondition.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zg::bills {

namespace {

// Returns the working date when it is valid, otherwise the system date.
QDate today()
{
    const QDate d = appContext().WorkDate;
    return d.isValid() ? d : QDate::currentDate();
}

} // namespace

TfrmBillList::TfrmBillList(QWidget *parent) : TfrmBaseDataBase(parent)
{
    setObjectName(QStringLiteral("frmBillList"));
    setWindowTitle(QStringLiteral("单据列表"));

    m_conditionBar = new QWidget(this);
    m_conditionBar->setObjectName(QStringLiteral("pnlCondition"));
    auto *bar = new QHBoxLayout(m_conditionBar);
    bar->setContentsMargins(8, 4, 8, 4);
    auto *label = new QLabel(billlistmsg::conditionLabel(), m_conditionBar);
    m_conditionText = new QLabel(QStringLiteral("全部"), m_conditionBar);
    m_conditionText->setObjectName(QStringLiteral("lblCondition"));
    m_conditionText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(label);
    bar->addWidget(m_conditionText, 1);
    // The condition bar goes in at index 1 of the form's layout, just after its first item.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_conditionBar);

    // Bills are made, changed and deleted in their own form.
    hideTool(QStringLiteral("tbNew"));
    hideTool(QStringLiteral("tbDel"));
    action(QStringLiteral("acSearch"))->setText(QStringLiteral("过滤"));
    action(QStringLiteral("acSearch"))->setToolTip(QStringLiteral("过滤(Ctrl+F)"));
    setPickMode(false);
}

void TfrmBillList::hideTool(const QString &name)
{
    // A tool bar button is hidden through the action that carries it, since hiding the widget
    // itself does not stick.
    QToolButton *b = toolButton(name);
    for (QAction *a : toolBar()->actions()) {
        if (toolBar()->widgetForAction(a) == b)
            a->setVisible(false);
    }
}

int TfrmBillList::conditionBarIndex() const
{
    return layout()->indexOf(m_conditionBar);
}

void TfrmBillList::setPickMode(bool on)
{
    // Only captions change here: open reads as confirm and close as cancel; actOnCurrentRow reads
    // m_pickMode.
    m_pickMode = on;
    QAction *open = action(QStringLiteral("acEdit"));
    open->setText(on ? QStringLiteral("确定") : QStringLiteral("查看单据"));
    open->setToolTip(on ? QStringLiteral("选定当前单据(F3、回车)") : QStringLiteral("打开当前单据(F3、回车)"));
    action(QStringLiteral("acClose"))->setText(on ? QStringLiteral("取消") : QStringLiteral("退出"));
}

void TfrmBillList::setListCondition(const ListCondition &condition, const framework::ConditionRows &rows)
{
    m_condition = condition;
    // An empty SQL becomes 1=1 so every row still shows; m_conditionGiven keeps InitView from
    // replacing it with the default.
    if (m_condition.sql.trimmed().isEmpty())
        m_condition.sql = QStringLiteral("1=1");
    m_conditionRows = rows;
    m_conditionGiven = true;
}

ListCondition TfrmBillList::defaultCondition(bool mayQueryHistory) const
{
    return defaultBillListCondition(QStringLiteral("a.BillDate"), today(), mayQueryHistory);
}

void TfrmBillList::ApplyRights()
{
    // No rights of its own: whoever may open the bill form may list it.
    for (const char *name : {"acEdit", "acPrint", "acExport"})
        setActionState(QLatin1String(name), true, {});
    for (const char *name : {"acNew", "acDel", "acMakeRed"})
        setActionState(QLatin1String(name), false, billlistmsg::editInBillForm());
}

void TfrmBillList::InitView()
{
    // Without a connection, the history right counts as missing.
    const bool mayQueryHistory = connection() && HasModuleRight(QStringLiteral("QueryHisBill"));
    if (!m_conditionGiven) {
        m_condition = defaultCondition(mayQueryHistory);
        m_conditionRows = {billDateRow(QStringLiteral("a"), defaultListStart(today(), mayQueryHistory), today())};
    }
    // The condition is set before the base InitView so the first query already uses it.
    setCondition(m_condition.sql, m_condition.params);
    TfrmBaseDataBase::InitView();
    if (RightsRefused() || SqlTemplate().isEmpty())
        return;
    // Without the history right, and when the list is limited, filtering is switched off with a
    // message.
    if (!mayQueryHistory && limitedWithoutHistoryRight())
        setActionState(QStringLiteral("acSearch"), false, billlistmsg::todayOnly());
    setFooters();
    showCaption();
}

void TfrmBillList::setFooters()
{
    framework::DbGrid *g = grid();
    g->clearFooter();
    // BillDate carries the footer label and Quantity and Amount get sums, each only if the grid
    // has that column.
    if (g->fieldColumn(QStringLiteral("BillDate")) >= 0)
        g->setFooterLabel(QStringLiteral("BillDate"));
    for (const char *name : {"Quantity", "Amount"}) {
        if (g->fieldColumn(QLatin1String(name)) >= 0)
            g->setFooterSum(QLatin1String(name));
    }
}

void TfrmBillList::showCaption()
{
    m_conditionText->setText(m_condition.caption.trimmed().isEmpty() ? QStringLiteral("全部") : m_condition.caption);
}

void TfrmBillList::applyCondition(const ListCondition &condition)
{
    m_condition = condition;
    setCondition(m_condition.sql, m_condition.params);
    requery();
    showCaption();
}

void TfrmBillList::search()
{
    if (SqlTemplate().isEmpty() || !connection())
        return;
    framework::BuiltCondition built;
    if (!framework::RunConditionDialog(this, *connection(), ModuleCode(), m_conditionRows, &built))
        return;
    ListCondition c;
    // An empty condition from the dialog becomes 1=1 with no caption, so the bar shows "全部".
    const bool all = built.sql.trimmed().isEmpty();
    c.sql = all ? QStringLiteral("1=1") : built.sql;
    c.params = built.params;
    c.caption = all ? QString() : built.caption;
    // An unchanged SQL with unchanged parameters skips the requery.
    if (c.sql == m_condition.sql && c.params == m_condition.params)
        return;
    applyCondition(c);
}

// The row is ignored: every row opens in the form module of this list's own definition, and the
// result is empty when none is registered.
QString TfrmBillList::formModuleOfRow(int, QString *kindCaption)
{
    *kindCaption = ModuleName().isEmpty() ? ModuleCode() : ModuleName();
    if (const BillListDef *d = billListOf(ModuleCode()))
        return d->formModule;
    return {};
}

void TfrmBillList::actOnCurrentRow()
{
    if (SqlTemplate().isEmpty())
        return;
    const int row = grid()->currentIndex().row();
    // A missing or out-of-range current row only gives a message.
    if (row < 0 || row >= rows().rowCount()) {
        ShowMsg(framework::masterlistmsg::noCurrentRecord(), MsgKind::Info);
        return;
    }
    const QString billNo = rows().value(row, QStringLiteral("BillNo")).toString().trimmed();
    // In pick mode the trimmed number is kept for PickedBillNo and the dialog closes as accepted.
    if (m_pickMode) {
        m_picked = billNo;
        accept();
        return;
    }
    QString caption;
    const QString form = formModuleOfRow(row, &caption);
    if (form.isEmpty()) {
        ShowMsg(billlistmsg::unknownBillType(), MsgKind::Info);
        return;
    }
    // A failed open names the kind and the number; a successful one requeries, since the bill may
    // have changed in its form.
    if (!framework::openBill(form, billNo, connection(), this)) {
        ShowMsg(billlistmsg::formNotAvailable(caption, billNo), MsgKind::Info);
        return;
    }
    afterBillOpened();
}

void TfrmBillList::afterBillOpened()
{
    requery();
}

void TfrmBillList::editRecord()
{
    actOnCurrentRow();
}

void TfrmBillList::viewRecord()
{
    actOnCurrentRow();
}

void TfrmBillList::newRecord()
{
    ShowMsg(billlistmsg::editInBillForm(), MsgKind::Info);
}

void TfrmBillList::deleteRecord()
{
    ShowMsg(billlistmsg::editInBillForm(), MsgKind::Info);
}

// Printing from the list is refused with a message.
void TfrmBillList::PrintMenuClick(QAction *)
{
    ShowMsg(billlistmsg::printNotAvailable(), MsgKind::Info);
}

} // namespace zg::bills
