/*
 * Provides dialogs that pick one earlier bill from a grid. TfrmPickBill owns the RowSet and the
 * grid and does the picking; each subclass fills rows() in query() and calls showRows with its own
 * columns. InitView runs query once and shows any database error as a message. TfrmOrderList lists
 * a partner's open orders, and TfrmBuyList lists a partner's purchases or sales in a date range
 * that can be queried again. pick stores the current row's BillNo and accepts; cancelling rejects
 * and leaves PickedBillNo empty.
 */
#include "tfrmorderlist.h"

#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/dictionary.h"
#include "framework/ui/datelineedit.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/gridmodel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::bills {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

TfrmPickBill::TfrmPickBill(QWidget *parent) : framework::TfrmDialogBase(parent)
{
    auto *layout = new QVBoxLayout(this);
    // This bar stays empty unless a subclass adds widgets through filterBar(), as TfrmBuyList
    // does.
    m_filters = new QHBoxLayout;
    layout->addLayout(m_filters);
    m_label = new QLabel(this);
    layout->addWidget(m_label);
    m_grid = new framework::DbGrid(this);
    m_grid->setObjectName(S("gdBills"));
    // The grid shows m_rows, whose contents query() replaces.
    m_grid->setRowSet(&m_rows);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *ok = framework::actionButton(this, S("btnOk"), S("确定(Enter)"), nullptr);
    QPushButton *cancel = framework::actionButton(this, S("btnCancel"), S("取消(Esc)"), nullptr);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmPickBill::pick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter on the grid (activated) and a double click pick the current row, the same as "确定".
    connect(m_grid, &QAbstractItemView::activated, this, &TfrmPickBill::pick);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TfrmPickBill::pick);
    resize(560, 380);
}

void TfrmPickBill::InitView()
{
    TfrmDialogBase::InitView();
    // query() may throw DbError; catching it here means a failed read leaves an empty grid and a
    // message instead of the exception leaving InitView.
    try {
        query();
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    m_grid->setFocus();
}

void TfrmPickBill::showRows(const framework::FieldList &fields)
{
    // Binds the row set again after query() has assigned new contents, before the columns are
    // built for it.
    m_grid->setRowSet(&m_rows);
    m_grid->BuildGridColumns(fields);
    m_grid->gridModel()->setDisplayFormat(S("Amount"), S("0.00"));
    // The first row becomes current so Enter picks it at once; with no rows nothing is current and
    // pick() does nothing.
    if (m_rows.rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
}

void TfrmPickBill::pick()
{
    const int r = m_grid->currentIndex().row();
    // Ignores an invalid current index (row −1) and a row past the end of the rows.
    if (r < 0 || r >= m_rows.rowCount())
        return;
    m_picked = m_rows.value(r, S("BillNo")).toString().trimmed();
    accept();
}

TfrmOrderList::TfrmOrderList(OrderKind kind, int partnerId, QWidget *parent)
    : TfrmPickBill(parent), m_kind(kind), m_partnerId(partnerId)
{
    setObjectName(S("frmOrderList"));
    setWindowTitle(kind == OrderKind::Purchase ? S("选择进货订单") : S("选择销售订单"));
    label()->setText(S("请从下表中选择一张订单："));
}

void TfrmOrderList::query()
{
    rows() = openOrders(*connection(), m_kind, m_partnerId);
    showRows({framework::fieldOf(S("BillNo"), S("订单号"), 130), framework::fieldOf(S("BillDate"), S("单据日期"), 90),
              framework::fieldOf(S("Amount"), S("总金额"), 100), framework::fieldOf(S("DeliveryDate"), S("交货日期"), 90)});
}

TfrmBuyList::TfrmBuyList(ReturnSource source, int partnerId, QWidget *parent)
    : TfrmPickBill(parent), m_source(source), m_partnerId(partnerId)
{
    setObjectName(S("frmBuyList"));
    setWindowTitle(source == ReturnSource::Purchase ? S("选择进货单") : S("选择销售单"));
    m_from = new framework::DateLineEdit(this);
    m_from->setObjectName(S("edtFrom"));
    m_to = new framework::DateLineEdit(this);
    m_to->setObjectName(S("edtTo"));
    // The range runs from 60 days before the system date, not the working date, up to the system
    // date.
    const QDate today = QDate::currentDate();
    m_from->setText(today.addDays(-60).toString(S("yyyy-MM-dd")));
    m_to->setText(today.toString(S("yyyy-MM-dd")));
    QPushButton *run = framework::actionButton(this, S("btnQuery"), S("查询"), nullptr);
    filterBar()->addWidget(new QLabel(S("开单时间：从"), this));
    filterBar()->addWidget(m_from);
    filterBar()->addWidget(new QLabel(S("至"), this));
    filterBar()->addWidget(m_to);
    filterBar()->addWidget(run);
    filterBar()->addStretch(1);
    // Errors of a repeated query are caught here, because this runs from a click and not through
    // InitView.
    connect(run, &QPushButton::clicked, this, [this] {
        try {
            query();
        } catch (const db::DbError &e) {
            ShowMsg(e.text(), MsgKind::Error);
        }
    });
    label()->setText(source == ReturnSource::Purchase ? S("请从下表中选择一张进货单：") : S("请从下表中选择一张销售单："));
}

void TfrmBuyList::query()
{
    const QDate from = m_from->date();
    const QDate to = m_to->date();
    // With an invalid date the grid keeps the rows of the previous query.
    if (!from.isValid() || !to.isValid()) {
        ShowMsg(S("请输入正确的日期（YYYY-MM-DD）。"), MsgKind::Info);
        return;
    }
    rows() = billsToReturn(*connection(), m_source, m_partnerId, from, to);
    showRows({framework::fieldOf(S("BillDate"), S("开单日期"), 90), framework::fieldOf(S("BillNo"), S("单号"), 130),
              framework::fieldOf(S("Operator"), S("操作员"), 70), framework::fieldOf(S("StoreName"), S("仓库"), 90),
              framework::fieldOf(S("Amount"), S("总金额"), 100)});
}

} // namespace zg::bills
