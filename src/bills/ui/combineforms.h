#pragma once

#include "bills/ui/stockformkit.h"
#include "framework/rowset.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;
class QTableWidget;

namespace zg::bills {

/// What the assembly windows ask through dialogs; tests answer in their place.
struct CombineDialogs
{
    /// "选择组装模型": the row of `models` to use, −1 for none.
    std::function<int(QWidget *, const framework::RowSet &models)> chooseModel;
    /// "调整成品数量": the new product quantity, nothing when cancelled.
    std::function<std::optional<QString>(QWidget *, double current)> adjustQty;
};
void setCombineDialogs(const CombineDialogs &d);
CombineDialogs combineDialogs();

/// "选择组装模型": the models of a product; Enter, "确定" or a double click
/// takes the one under the cursor.
class TfrmSelectCombineModel : public QDialog
{
    Q_OBJECT
public:
    TfrmSelectCombineModel(const framework::RowSet &models, QWidget *parent = nullptr);
    int chosen() const;

private:
    QTableWidget *m_table = nullptr;
};

/// "调整成品数量": the quantity of products the parts gave.
class TfrmAdjustQty : public QDialog
{
    Q_OBJECT
public:
    TfrmAdjustQty(double current, QWidget *parent = nullptr);
    QString text() const;

private:
    QLineEdit *m_qty = nullptr;
};

/// Assembly ("组装单", module "frmCombine") and disassembly ("拆卸单",
/// "frmDisassembly") in one window: the product, its quantity, unit cost
/// and total in the head, the parts in the lines. Choosing the product
/// takes the parts of its newest model (the operator picks when there are
/// several; a fixed model locks the lines); changing the product quantity
/// scales the parts; "调整成品数量" changes it without scaling. The head
/// totals are the parts' sum and that sum per product.
class TfrmCombine : public TfrmStockBill
{
    Q_OBJECT
public:
    TfrmCombine(const QString &moduleCode, QWidget *parent = nullptr);

public slots:
    void adjustQuantity();

protected:
    void NewBillDefaults() override;
    void BillShown() override;
    void headEdited(const QString &field, const QVariant &v) override;
    void lineComputed(int row) override;
    void SetBillState(int state) override;

private:
    bool assembly() const;
    void showMode();
    void productChosen(int goodsId);
    void productQuantityChanged(const QVariant &v);
    void headTotals();

    Qty m_q0;
    bool m_fixed = false;
};

/// The assembly model ("组装模型(配料单)", "frmMMaterial"): the materials
/// that make a quantity of an assembled goods; the newest model of a goods
/// is what assembly bills and sales of the goods use.
class TfrmMMaterial : public TfrmStockBill
{
    Q_OBJECT
public:
    explicit TfrmMMaterial(QWidget *parent = nullptr);

protected:
    void NewBillDefaults() override;
    void headEdited(const QString &field, const QVariant &v) override;
};

} // namespace zg::bills
