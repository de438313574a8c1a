/*
 * Gives the bill forms their shared helpers: finding a goods line in a bill's rows, a find dialog,
 * a per-store stock and cost view, a cost-price prompt whose dialog a hook can replace, and text
 * for a barcode collector file. The find dialog only records a column name and a search text.
 * FindGoodsLine takes that pair and a start row, so repeated calls can step through the matches.
 * The cost-price hook is process-wide state that setCostPriceAsk and askCostPrice share.
 */
#include "billtools.h"

#include "db/connection.h"
#include "db/showmsg.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QTableWidget>

namespace zg::bills {

namespace {

// Turns UTF-8 literals into QString, so the Chinese captions and the SQL text below arrive intact.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// A function-local static that holds the cost-price hook; it stays empty until setCostPriceAsk
// installs one.
CostPriceAsk &costAsk()
{
    static CostPriceAsk ask;
    return ask;
}

} // namespace

// ------------------------------------------------------------ line search

const QList<SearchField> &goodsSearchFields()
{
    // The combo lists these in this order, and each item's data is the column name that
    // FindGoodsLine matches on.
    static const QList<SearchField> fields{{S("Code"), S("货品代码")},
                                           {S("BarCode"), S("货品条码")},
                                           {S("Name"), S("货品名称")},
                                           {S("Model"), S("型号规格")}};
    return fields;
}

// Returns -1 when either column is missing or no row qualifies, and treats a negative start as 0.
// Scanning stops at the first row with a null GoodsId and returns that row. For example, with rows
// 0–2 filled, row 3 blank and no match, the result is 3, not -1.
int FindGoodsLine(const framework::RowSet &lines, const QString &field, const QString &text, int from)
{
    if (!lines.hasColumn(field) || !lines.hasColumn(S("GoodsId")))
        return -1;
    for (int r = qMax(0, from); r < lines.rowCount(); ++r) {
        if (lines.value(r, S("GoodsId")).isNull())
            return r; // the end of the filled lines
        // The match is a case-sensitive substring test, so an empty search text matches the first
        // filled row at or after the start.
        if (lines.value(r, field).toString().contains(text, Qt::CaseSensitive))
            return r;
    }
    return -1;
}

TfrmSearchGoodsInBill::TfrmSearchGoodsInBill(QWidget *parent) : QDialog(parent)
{
    setObjectName(S("frmSearchGoodsInBill"));
    setWindowTitle(S("查找"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_field = new QComboBox(this);
    m_field->setObjectName(S("cbField"));
    for (const SearchField &f : goodsSearchFields())
        m_field->addItem(f.caption, f.field);
    m_text = new QLineEdit(this);
    m_text->setObjectName(S("edtText"));
    form->addRow(S("查找字段："), m_field);
    form->addRow(S("查找内容："), m_text);
    layout->addLayout(form);
    auto *box = new QDialogButtonBox(this);
    QPushButton *find = box->addButton(S("查找(&F)"), QDialogButtonBox::AcceptRole);
    find->setDefault(true);
    box->addButton(S("退出(&C)"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &TfrmSearchGoodsInBill::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    m_text->setFocus();
    resize(360, 130);
}

void TfrmSearchGoodsInBill::accept()
{
    // Keeps the item data, which is the column name rather than the caption, together with the
    // trimmed text, so both can still be read after the dialog closes.
    m_chosenField = m_field->currentData().toString();
    m_chosenText = m_text->text().trimmed();
    QDialog::accept();
}

// ------------------------------------------------------------ stock view

framework::RowSet GoodsStockByStore(db::Connection &c, int goodsId)
{
    // PackQty is Quantity divided by UnitRate, or 0 when UnitRate is 0; for example, 30 units at a
    // rate of 12 gives 2.5. Rows are ordered by store code.
    framework::RowSet rows;
    rows.load(c,
              S("SELECT c.Name AS StoreName, a.Quantity, b.CPrice, "
                "CASE WHEN b.UnitRate <> 0 THEN a.Quantity * 1.0 / b.UnitRate ELSE 0 END AS PackQty "
                "FROM D_Stock a LEFT JOIN B_Goods b ON a.GoodsId = b.GoodsId "
                "LEFT JOIN B_Store c ON a.StoreId = c.StoreId WHERE a.GoodsId = :GoodsId ORDER BY c.Code"),
              {{S("GoodsId"), goodsId}});
    return rows;
}

namespace {

/// A figure without trailing zeros, at most `places` decimals.
QString figure(const QVariant &v, int places)
{
    // A null value gives an empty cell rather than "0".
    if (v.isNull())
        return {};
    return Price::fromDouble(v.toDouble()).roundedTo(places).toString();
}

} // namespace

TfrmDispStock::TfrmDispStock(db::Connection &c, int goodsId, bool showCost, bool showQty, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(S("frmDispStock"));
    setWindowTitle(S("显示库存及成本价"));
    auto *layout = new QVBoxLayout(this);
    const QString name =
        c.scalar(S("SELECT Name FROM B_Goods WHERE GoodsId = :GoodsId"), {{S("GoodsId"), goodsId}}).toString().trimmed();
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(S("货品名称："), this));
    auto *nameLabel = new QLabel(name, this);
    nameLabel->setObjectName(S("lblGoodsName"));
    nameRow->addWidget(nameLabel, 1);
    layout->addLayout(nameRow);

    const framework::RowSet rows = GoodsStockByStore(c, goodsId);
    m_table = new QTableWidget(rows.rowCount(), 4, this);
    m_table->setObjectName(S("gdStock"));
    m_table->setHorizontalHeaderLabels({S("仓库名称"), S("库存数量"), S("件数"), S("成本单价")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    // The quantity and pack-count columns both follow showQty, while cost follows showCost; a
    // column the caller may not show is masked with this text.
    const QString hidden = S("******");
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString cells[] = {rows.value(r, S("StoreName")).toString().trimmed(),
                                 showQty ? figure(rows.value(r, S("Quantity")), 4) : hidden,
                                 showQty ? figure(rows.value(r, S("PackQty")), 2) : hidden,
                                 showCost ? figure(rows.value(r, S("CPrice")), 5) : hidden};
        for (int col = 0; col < 4; ++col) {
            auto *item = new QTableWidgetItem(cells[col]);
            // Every column except the store name holds a figure, so those cells are right-aligned.
            if (col > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, col, item);
        }
    }
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(m_table, 1);
    auto *box = new QDialogButtonBox(this);
    QPushButton *close = box->addButton(S("关闭"), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(box);
    m_table->setFocus();
    // A row is selected only when the goods has stock rows at all.
    if (rows.rowCount() > 0)
        m_table->setCurrentCell(0, 0);
    resize(460, 280);
}

// ------------------------------------------------------------ cost price

TfrmCostInput::TfrmCostInput(const QString &goodsName, QWidget *parent) : framework::TfrmCommInput(parent)
{
    setObjectName(S("frmCostInput"));
    setWindowTitle(S("成本价输入"));
    setPrompt(S("[%1] 没有成本价，请输入估算成本价。").arg(goodsName));
    // The validator only limits which characters can be typed; accept parses the whole text.
    edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[0-9.]*")), edit()));
    okButton()->setText(S("确定(&A)"));
    setText(S("0"));
}

void TfrmCostInput::accept()
{
    const std::optional<Price> p = Price::parse(text().trimmed());
    if (!p) {
        // Unparseable text keeps the dialog open with the message, so a cancel is the only way out
        // without a valid price.
        ShowMsg(S("输入的数据不合法,请重新输入！"), MsgKind::Info);
        edit()->setFocus();
        return;
    }
    framework::TfrmCommInput::accept();
}

CostPriceAsk setCostPriceAsk(CostPriceAsk ask)
{
    // The previous hook is returned so that a caller can put it back once it is done.
    CostPriceAsk previous = costAsk();
    costAsk() = std::move(ask);
    return previous;
}

std::optional<Price> askCostPrice(QWidget *parent, const QString &goodsName)
{
    // When a hook is set, it replaces the dialog entirely, and its answer, which may be nullopt,
    // is returned unchanged.
    if (costAsk())
        return costAsk()(parent, goodsName);
    TfrmCostInput dlg(goodsName, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // This parse succeeds after an accept, because TfrmCostInput::accept refuses any text it
    // cannot parse.
    return Price::parse(dlg.text().trimmed());
}

// ------------------------------------------------------------ collector file

QString CollectorRecordText(const QString &group, const QString &barCode, const Qty &quantity)
{
    // Joins the three parts with commas, for example group "A", barcode "6901" and quantity 12
    // give "A,6901,12".
    return group + QLatin1Char(',') + barCode + QLatin1Char(',') + quantity.toString();
}

QHash<int, QString> GoodsBarCodes(db::Connection &c, const QList<int> &goodsIds)
{
    QHash<int, QString> out;
    for (int id : goodsIds) {
        // A repeated id is looked up only once, and the hash keeps a single trimmed barcode for
        // each goods id.
        if (out.contains(id))
            continue;
        out.insert(id, c.scalar(S("SELECT BarCode FROM B_Goods WHERE GoodsId = :GoodsId"), {{S("GoodsId"), id}})
                           .toString()
                           .trimmed());
    }
    return out;
}

} // namespace zg::bills
