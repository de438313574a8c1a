/*
 * Shows the latest prices of one goods in a read-only dialog. The constructor lays out two labels
 * and a fixed 4×4 table. InitView loads a PriceHistory for the mode, goods and partner and fills
 * the labels and the table with it. Enter closes the dialog as accepted.
 */
#include "tfrmhistoryprice.h"

#include "db/dberror.h"
#include "db/showmsg.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zg::bills {

namespace {

// Turns a UTF-8 literal into a QString.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

TfrmHistoryPrice::TfrmHistoryPrice(HistoryMode mode, int goodsId, int partnerId, QWidget *parent)
    : framework::TfrmDialogBase(parent), m_mode(mode), m_goodsId(goodsId), m_partnerId(partnerId)
{
    setObjectName(S("frmHistoryPrice"));
    auto *layout = new QVBoxLayout(this);
    m_goods = new QLabel(this);
    m_goods->setObjectName(S("lblGoods"));
    m_prices = new QLabel(this);
    // The table has exactly four rows and four columns, and InitView fills every cell, including
    // those of rows without history.
    m_table = new QTableWidget(4, 4, this);
    m_table->setObjectName(S("grdHistory"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_goods);
    layout->addWidget(m_prices);
    layout->addWidget(m_table, 1);
    auto *hint = new QLabel(S("按 Enter 或 Esc 关闭"), this);
    layout->addWidget(hint);
    resize(560, 260);
}

void TfrmHistoryPrice::InitView()
{
    TfrmDialogBase::InitView();
    // Without a connection the dialog keeps its empty labels and table.
    if (!connection())
        return;
    PriceHistory h;
    try {
        h = LoadPriceHistory(*connection(), m_mode, m_goodsId, m_partnerId);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    setWindowTitle(h.Title);
    m_goods->setText(h.GoodsText);
    QStringList prices;
    // at() reads exactly four SalePrices and, below, four Rows, so the loaded history must hold at
    // least four of each.
    for (int i = 0; i < 4; ++i)
        prices << S("销售价%1：%2").arg(i + 1).arg(h.SalePrices.at(i).toDb().toString());
    m_prices->setText(prices.join(S("    ")));
    m_table->setHorizontalHeaderLabels(h.Headers);
    for (int r = 0; r < 4; ++r) {
        const std::optional<HistoryRow> &row = h.Rows.at(r);
        // A row without history becomes four empty strings, so the table row is present but blank.
        const QStringList cells = row ? QStringList{row->PartnerName, row->BillDate.toString(S("yyyy-MM-dd")),
                                                    row->Price.toDb().toString(), row->PackPrice.toDb().toString()}
                                      : QStringList{QString(), QString(), QString(), QString()};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            // Columns 2 and 3, the price and the pack price, are right-aligned.
            if (c >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, c, item);
        }
    }
    m_table->resizeColumnsToContents();
    m_table->setFocus();
}

void TfrmHistoryPrice::keyPressEvent(QKeyEvent *e)
{
    // Enter accepts the dialog instead of reaching the base's handling; every other key, Esc
    // included, goes to the base.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    TfrmDialogBase::keyPressEvent(e);
}

} // namespace zg::bills
