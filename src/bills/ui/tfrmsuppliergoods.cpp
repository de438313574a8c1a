/*
 * Lists the goods a supplier supplies, with a suggested purchase quantity, and lets the user take
 * several rows. InitView reads the goods for the working date and appends three computed columns:
 * DayQty, DaysNum and BuyQty. recompute fills DaysNum and BuyQty through suggestPurchase, from the
 * stock, the daily sales and the stock-days field. Enter in the days field recomputes; Enter in
 * the grid or "确定" runs take, which recomputes once more and collects the chosen rows' GoodsId and
 * BuyQty into m_chosen before accepting.
 */
#include "tfrmsuppliergoods.h"

#include "bills/sourcepicks.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/dictionary.h"
#include "framework/messages.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/gridmodel.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zg::bills {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

TfrmSupplierGoods::TfrmSupplierGoods(int supplierId, QWidget *parent)
    : framework::TfrmDialogBase(parent), m_supplierId(supplierId)
{
    setObjectName(S("frmSupplierGoods"));
    setWindowTitle(S("供应商供货货品列表"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *daysLabel = new QLabel(S("预备库存天数(&D)："), this);
    // The stock-days field starts at 15; recompute refuses any text that is not an integer.
    m_days = new QLineEdit(S("15"), this);
    m_days->setObjectName(S("edtDays"));
    m_days->setMaximumWidth(80);
    m_days->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    daysLabel->setBuddy(m_days);
    top->addWidget(daysLabel);
    top->addWidget(m_days);
    top->addSpacing(24);
    top->addWidget(new QLabel(S("单选：Ctrl + 鼠标左键     多选：Shift + 鼠标左键"), this));
    top->addStretch(1);
    layout->addLayout(top);
    m_grid = new framework::DbGrid(this);
    m_grid->setObjectName(S("gdGoods"));
    m_grid->setRowSet(&m_rows);
    // Whole rows are selected, and extended selection lets Ctrl and Shift clicks pick single rows
    // or ranges.
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    QPushButton *all = framework::actionButton(this, S("btnAll"), S("全选(Ctrl+A)"), nullptr);
    QPushButton *none = framework::actionButton(this, S("btnNone"), S("全清"), nullptr);
    QPushButton *ok = framework::actionButton(this, S("btnOk"), S("确定(&A)"), nullptr);
    QPushButton *cancel = framework::actionButton(this, S("btnCancel"), S("取消(Esc)"), nullptr);
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(all, &QPushButton::clicked, m_grid, &QAbstractItemView::selectAll);
    connect(none, &QPushButton::clicked, m_grid, &QAbstractItemView::clearSelection);
    connect(ok, &QPushButton::clicked, this, &TfrmSupplierGoods::take);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_days->installEventFilter(this);
    m_grid->installEventFilter(this);
    resize(860, 480);
}

void TfrmSupplierGoods::InitView()
{
    TfrmDialogBase::InitView();
    if (!connection())
        return;
    try {
        // Uses the working date when one is set, otherwise the system date.
        const QDate today = appContext().WorkDate.isValid() ? appContext().WorkDate : QDate::currentDate();
        const framework::RowSet read = supplierGoods(*connection(), m_supplierId, today);
        QStringList columns = read.columns();
        // The three computed columns go after the columns read, and each row below is built in
        // that same order.
        columns << S("DayQty") << S("DaysNum") << S("BuyQty");
        QList<QVariantList> data;
        for (int r = 0; r < read.rowCount(); ++r) {
            QVariantList row;
            for (int col = 0; col < read.columnCount(); ++col)
                row << read.value(r, col);
            // DayQty is SoldQty divided by 30 (SoldQty 45 gives 1.5); DaysNum and BuyQty stay null
            // until recompute fills them.
            row << QVariant(read.value(r, S("SoldQty")).toDouble() / 30) << QVariant() << QVariant();
            data << row;
        }
        m_rows.setData(columns, data);
    } catch (const db::DbError &e) {
        // After an error the columns are still built and recompute runs over whatever rows m_rows
        // holds.
        ShowMsg(e.text(), MsgKind::Error);
    }
    m_grid->BuildGridColumns({framework::fieldOf(S("Code"), S("货品代码"), 110),
                              framework::fieldOf(S("BarCode"), S("条形码"), 120),
                              framework::fieldOf(S("Name"), S("货品名称"), 180),
                              framework::fieldOf(S("Unit1"), S("单位"), 50),
                              framework::fieldOf(S("StockQty"), S("库存数量"), 80),
                              framework::fieldOf(S("DayQty"), S("平均每天销售量"), 110),
                              framework::fieldOf(S("DaysNum"), S("预计可销售天数"), 110),
                              framework::fieldOf(S("BuyQty"), S("建议采购数量"), 100)});
    // "0.##" shows at most two decimals without trailing zeros, e.g. 1.5.
    m_grid->gridModel()->setDisplayFormat(S("DayQty"), S("0.##"));
    m_grid->gridModel()->setDisplayFormat(S("BuyQty"), S("0.##"));
    // Fills the first figures; the field still holds "15" here, so the integer check passes.
    recompute();
    if (m_rows.rowCount() > 0) {
        m_grid->setFocus();
        m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
    }
}

bool TfrmSupplierGoods::recompute()
{
    bool ok = false;
    // Surrounding spaces are trimmed (" 20 " gives 20); zero and negative numbers pass this check
    // and go to suggestPurchase as they are.
    const int days = m_days->text().trimmed().toInt(&ok);
    if (!ok) {
        ShowMsgCaption(S("预备库存天数不是整数！"), MsgKind::Info, framework::msg::kCaptionHint);
        m_days->setFocus();
        return false;
    }
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        const PurchaseSuggestion s =
            suggestPurchase(Qty::fromDb(m_rows.value(r, S("StockQty"))), m_rows.value(r, S("DayQty")).toDouble(), days);
        m_rows.setValue(r, S("DaysNum"), s.daysOnHand);
        m_rows.setValue(r, S("BuyQty"), s.buyQty.toDb());
    }
    // refresh can lose the current cell, so its row and column are kept and restored afterwards.
    const QModelIndex current = m_grid->currentIndex();
    m_grid->refresh();
    if (current.isValid())
        m_grid->setCurrentIndex(m_grid->model()->index(current.row(), current.column()));
    return true;
}

bool TfrmSupplierGoods::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter in the days field moves focus to the grid only when recompute succeeds; the key is
        // consumed either way so that it does not reach the dialog.
        if (o == m_days && enter) {
            if (recompute())
                m_grid->setFocus();
            return true;
        }
        // Enter in the list takes the rows chosen (the current one when
        // none is).
        if (o == m_grid && enter) {
            take();
            return true;
        }
    }
    return TfrmDialogBase::eventFilter(o, e);
}

void TfrmSupplierGoods::take()
{
    // The rows chosen before the figures are read again (which resets the
    // grid's selection).
    QList<int> rows;
    // selectedRows gives one index for each fully selected row.
    for (const QModelIndex &i : m_grid->selectionModel()->selectedRows())
        rows << i.row();
    // With no selection, the current row alone is taken.
    if (rows.isEmpty() && m_grid->currentIndex().isValid())
        rows << m_grid->currentIndex().row();
    // Sorting makes m_chosen follow the grid's order rather than the order in which rows were
    // selected.
    std::sort(rows.begin(), rows.end());
    // The figures are recomputed from the days text as it stands now; a non-integer stops here and
    // keeps the dialog open.
    if (!recompute())
        return;
    m_chosen.clear();
    for (int r : rows)
        m_chosen << Choice{m_rows.value(r, S("GoodsId")).toInt(), Qty::fromDb(m_rows.value(r, S("BuyQty")))};
    accept();
}

} // namespace zg::bills
