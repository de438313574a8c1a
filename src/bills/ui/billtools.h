#pragma once

#include "db/decimal.h"
#include "framework/rowset.h"
#include "framework/ui/tfrmcomminput.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace zg::db {
class Connection;
}

namespace zg::bills {

// ------------------------------------------------------------ line search

/// The fields "查找商品" searches, with their captions in the dialog.
struct SearchField
{
    QString field;
    QString caption;
};
const QList<SearchField> &goodsSearchFields();

/// The first line from `from` on whose `field` contains `text` (case
/// sensitive), or the first line without goods (the end of the filled
/// lines); -1 when neither comes before the end or the lines lack the field.
int FindGoodsLine(const framework::RowSet &lines, const QString &field, const QString &text, int from);

/// "查找": the field to search and the text; `field()` is empty when the
/// operator left with "退出".
class TfrmSearchGoodsInBill : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSearchGoodsInBill(QWidget *parent = nullptr);
    QString field() const { return m_chosenField; }
    QString text() const { return m_chosenText; }
    QComboBox *fieldBox() const { return m_field; }
    QLineEdit *textEdit() const { return m_text; }

    void accept() override;

private:
    QComboBox *m_field = nullptr;
    QLineEdit *m_text = nullptr;
    QString m_chosenField;
    QString m_chosenText;
};

// ------------------------------------------------------------ stock view

/// The stock of a goods in every store holding it, with the pack count and
/// the cost price: StoreName, Quantity, PackQty, CPrice.
framework::RowSet GoodsStockByStore(db::Connection &c, int goodsId);

/// "显示库存及成本价": the goods' name over its stock in each store. The cost
/// shows only with the cost right and the quantities only with the stock
/// right; otherwise "******". Enter closes.
class TfrmDispStock : public QDialog
{
    Q_OBJECT
public:
    TfrmDispStock(db::Connection &c, int goodsId, bool showCost, bool showQty, QWidget *parent = nullptr);
    QTableWidget *table() const { return m_table; }

private:
    QTableWidget *m_table = nullptr;
};

// ------------------------------------------------------------ cost price

/// "成本价输入": digits and a point only; "确定(&A)" with text that is no
/// number says "输入的数据不合法,请重新输入！" and stays.
class TfrmCostInput : public framework::TfrmCommInput
{
    Q_OBJECT
public:
    TfrmCostInput(const QString &goodsName, QWidget *parent = nullptr);
    void accept() override;
};

/// Asks the cost price of a goods that has none (a sale needs one for its
/// margin); nothing when the operator closed the question. The desktop uses
/// TfrmCostInput; tests may answer in its place.
using CostPriceAsk = std::function<std::optional<Price>(QWidget *parent, const QString &goodsName)>;
/// Replaces the question; an empty function restores the dialog. Returns the
/// previous one.
CostPriceAsk setCostPriceAsk(CostPriceAsk ask);
std::optional<Price> askCostPrice(QWidget *parent, const QString &goodsName);

// ------------------------------------------------------------ collector file

/// One record of a data collector's file as exported: group, bar code and
/// quantity in its shortest form ("12", "12.5", "-3"), no line end.
QString CollectorRecordText(const QString &group, const QString &barCode, const Qty &quantity);

/// The bar codes of goods by id (empty for goods without one).
QHash<int, QString> GoodsBarCodes(db::Connection &c, const QList<int> &goodsIds);

} // namespace zg::bills
