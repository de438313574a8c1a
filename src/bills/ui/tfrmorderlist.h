#pragma once

#include "bills/sourcepicks.h"
#include "framework/dictionary.h"
#include "framework/rowset.h"
#include "framework/ui/tfrmcommonbase.h"

class QHBoxLayout;
class QLabel;

namespace zg::framework {
class DbGrid;
class DateLineEdit;
}

namespace zg::bills {

/// Picks the earlier bill a bill takes lines from: a list of candidate
/// bills, Enter, double click or "确定" takes the current one, Esc or
/// "取消" none.
class TfrmPickBill : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmPickBill(QWidget *parent = nullptr);

    /// The number picked; empty when none.
    QString PickedBillNo() const { return m_picked; }
    framework::DbGrid *grid() const { return m_grid; }
    framework::RowSet &rows() { return m_rows; }

protected:
    /// Reads the candidates into rows().
    virtual void query() = 0;
    void showRows(const framework::FieldList &fields);
    QLabel *label() const { return m_label; }
    /// Room above the grid for a dialog's own filters.
    QHBoxLayout *filterBar() const { return m_filters; }
    void InitView() override;

private:
    void pick();

    framework::RowSet m_rows;
    framework::DbGrid *m_grid;
    QLabel *m_label;
    QHBoxLayout *m_filters;
    QString m_picked;
};

/// The open orders of a partner ("选择进货订单" for a supplier's purchase
/// orders, "选择销售订单" for a client's sales orders or, with client 0, every
/// client's): finished orders and orders closed by hand are never offered.
class TfrmOrderList : public TfrmPickBill
{
    Q_OBJECT
public:
    TfrmOrderList(OrderKind kind, int partnerId, QWidget *parent = nullptr);

protected:
    void query() override;

private:
    OrderKind m_kind;
    int m_partnerId;
};

/// The purchases of a supplier ("选择进货单") or sales of a client
/// ("选择销售单") in a date range (60 days before today to today when the
/// dialog opens), for a return to take lines from; "查询" reads them again.
class TfrmBuyList : public TfrmPickBill
{
    Q_OBJECT
public:
    TfrmBuyList(ReturnSource source, int partnerId, QWidget *parent = nullptr);

    framework::DateLineEdit *fromEdit() const { return m_from; }
    framework::DateLineEdit *toEdit() const { return m_to; }

protected:
    void query() override;

private:
    ReturnSource m_source;
    int m_partnerId;
    framework::DateLineEdit *m_from;
    framework::DateLineEdit *m_to;
};

} // namespace zg::bills
