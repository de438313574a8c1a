#pragma once

#include "bills/prices.h"
#include "framework/ui/tfrmcommonbase.h"

class QLabel;
class QTableWidget;

namespace zg::bills {

/// The latest prices of a goods ("最近进货价" or "最近销售价"): the goods'
/// code and name and its four sales prices, then the partner's own latest
/// price and three other partners' latest prices (the same partner never
/// twice in a row). Enter or Esc closes it.
class TfrmHistoryPrice : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmHistoryPrice(HistoryMode mode, int goodsId, int partnerId, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    QLabel *goodsLabel() const { return m_goods; }

protected:
    void InitView() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    HistoryMode m_mode;
    int m_goodsId;
    int m_partnerId;
    QLabel *m_goods;
    QLabel *m_prices;
    QTableWidget *m_table;
};

} // namespace zg::bills
