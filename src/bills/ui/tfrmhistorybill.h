#pragma once

#include "bills/ui/tfrmbilllist.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zg::framework {
class DateLineEdit;
}

namespace zg::bills {

/// The business history (经营日志, frmHistoryBill): the bills of every kind
/// in one list, one row per bill, through the view "frmHistoryBill".
///
/// A filter bar above the grid takes the date range (the last 30 days up to
/// the working date when the form is made, so an opener may change it
/// before showing), the kind, part of the partner's name and part of a
/// goods code or name; "查询" (Ctrl+F, or Enter in a filter field) reads the
/// rows again, and the caption "FROM 至 TO ..." shows after "过滤条件：".
/// "操作单据" (F3), Enter or a double click opens the row's bill in its
/// kind's form through framework::openBill; a row of a kind no form handles
/// says "不能处理该单据类型！". The rows are not read again when the bill form
/// closes. The module's rights apply as for any module form; opening a bill
/// is left to the rights of the bill's own form.
class TfrmHistoryBill : public TfrmBillList
{
    Q_OBJECT
public:
    explicit TfrmHistoryBill(QWidget *parent = nullptr);

    /// The filter the form opens with (before showing), and the current one.
    void setFilter(const HistoryFilter &filter);
    HistoryFilter filter() const;

    framework::DateLineEdit *fromEdit() const { return m_from; }
    framework::DateLineEdit *toEdit() const { return m_to; }
    QComboBox *kindChoice() const { return m_kind; }
    QLineEdit *partnerEdit() const { return m_partner; }
    QLineEdit *goodsEdit() const { return m_goods; }
    QPushButton *queryButton() const { return m_query; }

public slots:
    /// "查询": checks the dates and reads the rows with the filter.
    void search() override;

protected:
    void ApplyRights() override;
    bool limitedWithoutHistoryRight() const override { return false; }
    QString formModuleOfRow(int row, QString *kindCaption) override;
    void afterBillOpened() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    framework::DateLineEdit *m_from;
    framework::DateLineEdit *m_to;
    QComboBox *m_kind;
    QLineEdit *m_partner;
    QLineEdit *m_goods;
    QPushButton *m_query;
};

} // namespace zg::bills
