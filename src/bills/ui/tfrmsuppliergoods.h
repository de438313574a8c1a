#pragma once

#include "db/decimal.h"
#include "framework/rowset.h"
#include "framework/ui/tfrmcommonbase.h"

class QLineEdit;

namespace zg::framework {
class DbGrid;
}

namespace zg::bills {

/// "供应商供货货品列表": the goods a supplier delivered with their stock, the
/// average sales per day of the last 30 days, the days the stock lasts and
/// the quantity to buy for "预备库存天数：" days of stock (default 15; Enter
/// in it recomputes every row). Rows are chosen as in any list (Ctrl or
/// Shift with clicks or arrows, Ctrl+A "全选", "全清"); "确定" hands the
/// chosen goods and quantities over (Chosen()), "取消" none.
class TfrmSupplierGoods : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmSupplierGoods(int supplierId, QWidget *parent = nullptr);

    struct Choice
    {
        int goodsId = 0;
        Qty quantity;
    };
    QList<Choice> Chosen() const { return m_chosen; }
    framework::DbGrid *grid() const { return m_grid; }
    QLineEdit *daysEdit() const { return m_days; }
    framework::RowSet &rows() { return m_rows; }
    /// Recomputes days on hand and quantities for the days typed; false
    /// (and "预备库存天数不是整数！") when they are no whole number.
    bool recompute();

protected:
    void InitView() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void take();

    int m_supplierId;
    framework::RowSet m_rows;
    framework::DbGrid *m_grid = nullptr;
    QLineEdit *m_days = nullptr;
    QList<Choice> m_chosen;
};

} // namespace zg::bills
