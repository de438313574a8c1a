/*
 * Builds the assembly/disassembly bill window, the assembly model window and the two dialogs they
 * use, all on top of the stock bill base. The dialogs are reached only through a CombineDialogs
 * table kept in one function-local static, so setCombineDialogs can swap in other answers and the
 * windows never open the dialog classes directly. In TfrmCombine, choosing a product loads its
 * unit and cost price, picks one of its models from D_MMaterial and refills the lines with that
 * model's parts. m_q0 then holds the product quantity the parts currently match: a later quantity
 * edit scales every part by new/m_q0, while adjustQuantity moves m_q0 without scaling. headTotals
 * keeps the head amount as the sum of the parts and the head price as that sum per product.
 */
#include "combineforms.h"

#include "bills/posting.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/decimal.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/lookup.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/gridmodel.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zg::bills {

namespace {
/// A head figure valued at cost: "******" without the "CPrice" right.
framework::EditField costField(framework::EditField f)
{
    f.right = QStringLiteral("CPrice");
    return f;
}
} // namespace

using stockforms::lookup;
using stockforms::plain;
using stockforms::S;

namespace {

// Returns the row of `models` that was current when the dialog closed, or -1 on cancel;
// productChosen also treats any row outside the list as no choice.
int chooseModelDialog(QWidget *parent, const framework::RowSet &models)
{
    TfrmSelectCombineModel d(models, parent);
    return d.exec() == QDialog::Accepted ? d.chosen() : -1;
}

// The text comes back trimmed but not parsed; adjustQuantity parses it and rejects unreadable or
// zero input.
std::optional<QString> adjustQtyDialog(QWidget *parent, double current)
{
    TfrmAdjustQty d(current, parent);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.text();
}

CombineDialogs &dialogs()
{
    // Built on the first call; setCombineDialogs assigns into this same object, so every later
    // dialogs() call sees the replacement for the rest of the run.
    static CombineDialogs d{chooseModelDialog, adjustQtyDialog};
    return d;
}

/// A goods look-up of the head: the goods chooser with `condition`.
framework::EditField goodsLookup(const char *field, const char *caption, const QString &condition, int column)
{
    // The chooser opens with an empty search text and `condition`; only its first returned row
    // becomes the choice, and an empty result gives nothing.
    framework::EditField f = framework::EditField::of(S(field), S(caption), framework::EditKind::Lookup);
    f.idField = S("GoodsId");
    f.column = column;
    f.pick = [condition](QWidget *, db::Connection &c) -> std::optional<framework::LookupChoice> {
        framework::RowSet found;
        if (!framework::FindGoods(c, QString(), found, condition) || found.rowCount() == 0)
            return std::nullopt;
        return framework::LookupChoice{found.value(0, S("GoodsId")), found.value(0, S("Code")).toString().trimmed(),
                                       found.value(0, S("Name")).toString().trimmed()};
    };
    return f;
}

QDialogButtonBox *okCancel(QDialog *d)
{
    auto *box = new QDialogButtonBox(d);
    // The object names let the buttons be found by name.
    box->addButton(S("确定"), QDialogButtonBox::AcceptRole)->setObjectName(S("btnOK"));
    box->addButton(S("取消"), QDialogButtonBox::RejectRole)->setObjectName(S("btnCancel"));
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

} // namespace

// Replaces both members at once. An empty member makes the windows skip that dialog: chooseModel
// missing takes row 0, adjustQty missing makes adjustQuantity do nothing.
void setCombineDialogs(const CombineDialogs &d)
{
    dialogs() = d;
}

CombineDialogs combineDialogs()
{
    // Returns a copy; changing it has no effect until it is passed back to setCombineDialogs.
    return dialogs();
}

TfrmSelectCombineModel::TfrmSelectCombineModel(const framework::RowSet &models, QWidget *parent) : QDialog(parent)
{
    setObjectName(S("frmSelectCombineModel"));
    setWindowTitle(S("选择组装模型"));
    // Each pair is a column of `models` and its caption; the table's column order follows this
    // array.
    const char *const fields[][2] = {{"BillDate", "日期"},  {"BillNo", "单据编号"},    {"GoodsName", "货品名称"},
                                     {"Unit1", "单位"},     {"Quantity", "数量"},      {"EmployName", "经手人"},
                                     {"Memo", "备注"}};
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableWidget(models.rowCount(), int(std::size(fields)), this);
    m_table->setObjectName(S("gdModels"));
    QStringList captions;
    for (const auto &f : fields)
        captions << S(f[1]);
    m_table->setHorizontalHeaderLabels(captions);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int r = 0; r < models.rowCount(); ++r)
        for (int c = 0; c < int(std::size(fields)); ++c) {
            const QVariant v = models.value(r, S(fields[c][0]));
            // Date values show as ISO year-month-day text; every other value shows as trimmed
            // text.
            m_table->setItem(r, c, new QTableWidgetItem(v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                                                                                        : v.toString().trimmed()));
        }
    m_table->resizeColumnsToContents();
    // The first row starts selected, so Enter or "确定" takes it without a click; with no rows the
    // current row stays -1.
    if (models.rowCount() > 0)
        m_table->selectRow(0);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    layout->addWidget(m_table, 1);
    layout->addWidget(new QLabel(S("说明：双击鼠标选定"), this));
    layout->addWidget(okCancel(this));
    resize(720, 320);
}

int TfrmSelectCombineModel::chosen() const
{
    // -1 when no row is current, for example when the model list was empty.
    return m_table->currentRow();
}

TfrmAdjustQty::TfrmAdjustQty(double current, QWidget *parent) : QDialog(parent)
{
    setObjectName(S("frmAdjustQty"));
    setWindowTitle(S("调整成品数量"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // The 'g' format with 12 digits shows 2.5 as "2.5" without trailing zeros. The text starts
    // selected, so typing replaces it.
    m_qty = new QLineEdit(QString::number(current, 'g', 12), this);
    m_qty->setObjectName(S("edtQty"));
    m_qty->selectAll();
    form->addRow(S("成品数量："), m_qty);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

QString TfrmAdjustQty::text() const
{
    return m_qty->text().trimmed();
}

// ---------------------------------------------------------------- assembly

TfrmCombine::TfrmCombine(const QString &moduleCode, QWidget *parent) : TfrmStockBill(parent)
{
    // Any module code other than "frmCombine", such as "frmDisassembly", opens the window in
    // disassembly mode.
    const bool isAssembly = moduleCode == S("frmCombine");
    setObjectName(moduleCode);
    setModuleCode(moduleCode);
    // Both modes share the one view "frmCombine".
    setViewId(S("frmCombine"));
    setWindowTitle(S("组装与拆卸"));
    setBillKind(S("Combine"));
    setTitle(isAssembly ? S("组 装 单") : S("拆 卸 单"));
    setHeadFields({
        lookup("StoreName", "仓　　库：", "StoreId", framework::FindStore, "StoreId", 1),
        goodsLookup("GoodsName", isAssembly ? "组装货品：" : "拆卸货品：", S("1=1"), 1),
        plain("Unit1", "单　　位：", 1, framework::EditKind::Text, true),
        plain("Quantity", isAssembly ? "组装数量：" : "拆卸数量：", 2, framework::EditKind::Number),
        costField(plain("Price", "成本单价：", 2, framework::EditKind::Number, true)),
        costField(plain("Amount", "合计金额：", 2, framework::EditKind::Number, true)),
        lookup("EmployName", "经 手 人：", "EmployId", framework::FindEmploy, "EmployId", 3),
        plain("Memo", "备　　注：", 3),
    });
    // With costIsPrice true, each part placed on a line gets the goods' cost price in Price (see
    // LineCalculated).
    setLineRule(S("Quantity"), S("Price"), true);
    setCostColumns({S("Price")}, {S("Amount")});
    // Parts leave the store on an assembly: bounded by its stock.
    setStockLimit([this] { return assembly() ? headValue(S("StoreId")).toInt() : 0; });
    // The button is optional; the Alt+A shortcut below reaches adjustQuantity either way, and
    // adjustQuantity itself refuses outside the edit state.
    if (QPushButton *b = spareButton(0)) {
        b->setText(S("调整成品数量(Alt+A)"));
        b->setObjectName(S("btnAdjustQty"));
        b->show();
        connect(b, &QPushButton::clicked, this, &TfrmCombine::adjustQuantity);
    }
    connect(new QShortcut(QKeySequence(S("Alt+A")), this), &QShortcut::activated, this, &TfrmCombine::adjustQuantity);
}

bool TfrmCombine::assembly() const
{
    // The IsCombine value of the bill shown decides the mode. Only when it is null does the module
    // code decide, so a stored disassembly bill opened in this window still reads as a
    // disassembly.
    const QVariant v = headValue(S("IsCombine"));
    return v.isNull() ? ModuleCode() == S("frmCombine") : v.toInt() == 1;
}

void TfrmCombine::showMode()
{
    const bool a = assembly();
    setTitle(a ? S("组 装 单") : S("拆 卸 单"));
    // The product's captions follow the bill shown.
    for (QFormLayout *form : headPanel()->findChildren<QFormLayout *>()) {
        for (const auto &[field, asm1, dis] : {std::tuple{"GoodsName", "组装货品：", "拆卸货品："},
                                               std::tuple{"Quantity", "组装数量：", "拆卸数量："}}) {
            QWidget *e = headPanel()->editor(S(field));
            for (QWidget *w = e; w && w != headPanel(); w = w->parentWidget())
                if (auto *label = qobject_cast<QLabel *>(form->labelForField(w))) {
                    label->setText(S(a ? asm1 : dis));
                    break;
                }
        }
    }
}

void TfrmCombine::NewBillDefaults()
{
    // A new bill records its mode in its head: 1 assembly, 0 disassembly.
    setHeadValue(S("IsCombine"), ModuleCode() == S("frmCombine") ? 1 : 0);
    // A zero m_q0 means the next quantity change does not scale the lines; it only records the new
    // quantity.
    m_q0 = Qty();
    m_fixed = false;
}

void TfrmCombine::BillShown()
{
    // The stored quantity is what the stored lines match, so later edits scale from it. The lines
    // of a stored bill are not locked, even if its model was fixed.
    m_q0 = Qty::fromDb(headValue(S("Quantity")));
    m_fixed = false;
    showMode();
}

void TfrmCombine::SetBillState(int state)
{
    TfrmStockBill::SetBillState(state);
    setActionState(S("acMakeRed"), false, S("组装与拆卸单没有冲红单，请删除后重新开单。"));
    if (QPushButton *red = findChild<QPushButton *>(S("btnMakeRed")))
        red->hide();
    // The fixed-model lock is applied again after the base class has set the state, so a fixed
    // model's lines stay read-only even while editing.
    if (state == 1 && m_fixed)
        grid()->setReadOnly(true);
    if (QPushButton *b = spareButton(0)) {
        b->setEnabled(state == 1);
        b->setToolTip(state == 1 ? S("按实际产出修改成品数量，材料数量不变。")
                                 : S("单据不在编辑状态，请先按“新增(F2)”或“修改(F3)”。"));
    }
}

void TfrmCombine::headEdited(const QString &field, const QVariant &v)
{
    // Read before the base handler stores `v`, so a rejected quantity can be put back.
    const QVariant before = headValue(field);
    TfrmStockBill::headEdited(field, v);
    if (field.compare(S("GoodsId"), Qt::CaseInsensitive) == 0)
        productChosen(v.toInt());
    else if (field.compare(S("Quantity"), Qt::CaseInsensitive) == 0) {
        // A zero quantity is refused; a cleared (null) value is not refused here.
        if (!v.isNull() && Qty::fromDb(v).isZero()) {
            ShowMsg(S("成品数量不能为0！"), MsgKind::Info);
            setHeadValue(S("Quantity"), before);
            if (QWidget *e = headPanel()->editor(S("Quantity")))
                e->setFocus();
            return;
        }
        // The previous quantity goes along so that the stock check can restore it.
        productQuantityChanged(before);
    }
}

void TfrmCombine::productChosen(int goodsId)
{
    if (!connection())
        return;
    // A cleared product clears its id, name and unit; the lines and the quantity stay as they are.
    if (goodsId <= 0) {
        for (const char *f : {"GoodsId", "GoodsName", "Unit1"})
            setHeadValue(S(f), QVariant());
        return;
    }
    try {
        framework::RowSet goods;
        goods.load(*connection(), S("SELECT Unit1, CPrice FROM B_Goods WHERE GoodsId = :GoodsId"),
                   {{S("GoodsId"), goodsId}});
        framework::RowSet models;
        models.load(*connection(),
                    S("SELECT a.BillNo, a.BillDate, a.Quantity, a.IsFix, a.Memo, b.Name AS GoodsName, b.Unit1, "
                      "c.Name AS EmployName FROM D_MMaterial a LEFT JOIN B_Goods b ON a.GoodsId = b.GoodsId "
                      "LEFT JOIN B_Employ c ON a.EmployId = c.EmployId WHERE a.GoodsId = :GoodsId "
                      "ORDER BY a.BillDate DESC, a.BillNo DESC"),
                    {{S("GoodsId"), goodsId}});
        setHeadValue(S("Unit1"), goods.rowCount() ? goods.value(0, S("Unit1")) : QVariant());
        setHeadValue(S("Price"), goods.rowCount() ? goods.value(0, S("CPrice")) : QVariant());
        // A single model is taken directly, several go to the chooser, and none gives -1.
        int chosen = models.rowCount() == 1 ? 0 : -1;
        if (models.rowCount() > 1)
            chosen = dialogs().chooseModel ? dialogs().chooseModel(this, models) : 0;
        m_fixed = false;
        // With no model, quantity becomes 1 and the current lines are kept, since nothing has been
        // deleted yet.
        if (chosen < 0 || chosen >= models.rowCount()) {
            setHeadValue(S("Quantity"), 1);
            m_q0 = Qty::fromDouble(1);
            return;
        }
        const Qty q = Qty::fromDb(models.value(chosen, S("Quantity")));
        // A model quantity of 0 becomes 1, so the later scaling and the price per product never
        // divide by zero.
        setHeadValue(S("Quantity"), (q.isZero() ? Qty::fromDouble(1) : q).toDb());
        m_q0 = Qty::fromDb(headValue(S("Quantity")));
        // The model's parts replace the lines.
        for (int r = lines().rowCount() - 1; r >= 0; --r)
            if (!lines().value(r, S("GoodsId")).isNull())
                grid()->deleteLine(r);
        // The parts are read into a list and the query finished before any line is filled, so the
        // filling and recomputing run only after this query is done with the connection.
        QSqlQuery parts = connection()->exec(S("SELECT GoodsId, Quantity FROM D_MMaterialDetail WHERE BillNo = :BillNo "
                                               "ORDER BY ItemNo"),
                                             {{S("BillNo"), models.value(chosen, S("BillNo"))}});
        QList<QPair<int, QVariant>> list;
        while (parts.next())
            list << qMakePair(parts.value(0).toInt(), parts.value(1));
        parts.finish();
        for (const auto &[part, qty] : list) {
            const int row = grid()->lineForFill();
            // A part that cannot be placed on a line is skipped and the rest still come in.
            if (!fillGoods(row, part))
                continue;
            // setCell does not fire the edit hooks, so the pack split and amount are recomputed
            // here directly.
            setCell(row, S("Quantity"), qty);
            recompute(row, S("Quantity"));
        }
        grid()->padLines();
        // A model marked IsFix locks the lines; outside the edit state they are locked anyway.
        m_fixed = models.value(chosen, S("IsFix")).toInt() == 1;
        grid()->setReadOnly(m_fixed || billState() != 1);
        headTotals();
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
}

void TfrmCombine::productQuantityChanged(const QVariant &before)
{
    const Qty q = Qty::fromDb(headValue(S("Quantity")));
    // A disassembly takes the products out of the store.
    if (!assembly() && !appContext().NegStock && connection() && !headValue(S("GoodsId")).isNull()) {
        try {
            Posting p(*connection(), false, QString());
            Qty available = p.GetStockQty(headValue(S("GoodsId")).toInt(), headValue(S("StoreId")).toInt());
            if (!IsNewBill() && !KeyValue().isEmpty())
                available += Qty::fromDb(connection()->scalar(S("SELECT Quantity FROM D_Combine WHERE BillNo = :BillNo"),
                                                              {{S("BillNo"), KeyValue()}}));
            // Over the limit, the old quantity comes back and nothing else changes: the lines are
            // not scaled and m_q0 keeps its value. A database error only shows its message and the
            // change goes on.
            if (q > available) {
                ShowMsg(stockforms::stockLimitMessage(available.toDouble()), MsgKind::Info);
                setHeadValue(S("Quantity"), before);
                return;
            }
        } catch (const db::DbError &e) {
            ShowMsg(e.text(), MsgKind::Error);
        }
    }
    // Each part becomes part × q / m_q0, divided at Qty::scale: with m_q0 2, a part of 3 and a new
    // quantity of 5, the part becomes 7.5.
    if (!m_q0.isZero()) {
        for (int r = 0; r < lines().rowCount(); ++r) {
            if (lines().value(r, S("GoodsId")).isNull())
                continue;
            const Qty part = Qty::fromDb(lines().value(r, S("Quantity")));
            setCell(r, S("Quantity"), (q.exact() * part.exact()).dividedBy(m_q0.exact(), Qty::scale).toQty().toDb());
            recompute(r, S("Quantity"));
        }
    }
    // m_q0 follows the new quantity even when no scaling took place, so the next change scales
    // from here.
    m_q0 = q;
    headTotals();
}

void TfrmCombine::adjustQuantity()
{
    // State 1 is the edit state; in any other state only a message is shown.
    if (billState() != 1) {
        ShowMsg(S("单据不在编辑状态，请先按“新增(F2)”或“修改(F3)”。"), MsgKind::Info);
        return;
    }
    const Qty current = Qty::fromDb(headValue(S("Quantity")));
    const auto typed = dialogs().adjustQty ? dialogs().adjustQty(this, current.toDouble()) : std::nullopt;
    if (!typed)
        return;
    const std::optional<Qty> q = Qty::parse(*typed);
    // An unreadable or zero entry shows a message. An entry equal to the current quantity returns
    // without any message.
    if (!q || q->isZero() || *q == current) {
        if (!q || q->isZero())
            ShowMsg(S("成品数量不能为0！"), MsgKind::Info);
        return;
    }
    // The yield differs from the parts list: the parts stay as they are.
    setHeadValue(S("Quantity"), q->toDb());
    m_q0 = *q;
    headTotals();
}

void TfrmCombine::lineComputed(int row)
{
    // The amount is quantity × price rounded to cents.
    setCell(row, S("Amount"),
            (Qty::fromDb(lines().value(row, S("Quantity"))) * Price::fromDb(lines().value(row, S("Price")))).toCents().toDb());
    headTotals();
}

void TfrmCombine::headTotals()
{
    const Qty q = Qty::fromDb(headValue(S("Quantity")));
    // A zero product quantity leaves the previous head amount and price untouched.
    if (q.isZero())
        return;
    Money sum;
    for (int r = 0; r < lines().rowCount(); ++r)
        if (!lines().value(r, S("GoodsId")).isNull())
            sum += Money::fromDb(lines().value(r, S("Amount")));
    setHeadValue(S("Amount"), sum.toDb());
    // With part amounts of 30 and 20 and a quantity of 2, Amount is 50 and Price 25, divided at
    // Price::scale and then put into cost-price form.
    setHeadValue(S("Price"), sum.exact().dividedBy(q.exact(), Price::scale).toCostPrice().toDb());
}

// ---------------------------------------------------------------- model

TfrmMMaterial::TfrmMMaterial(QWidget *parent) : TfrmStockBill(parent)
{
    setObjectName(S("frmMMaterial"));
    setModuleCode(S("frmMMaterial"));
    setViewId(S("frmMMaterial"));
    setWindowTitle(S("组装模型(配料单)"));
    setBillKind(S("MMaterial"));
    setTitle(S("组 装 模 型 (配 料 单)"));
    setHeadFields({
        goodsLookup("GoodsName", "成品名称：", S("B_Goods.IsCombine = 1"), 1),
        plain("Unit1", "单　　位：", 1, framework::EditKind::Text, true),
        plain("Quantity", "成品数量：", 1, framework::EditKind::Number),
        plain("SelfCode", "自 编 号：", 2),
        lookup("EmployName", "经 手 人：", "EmployId", framework::FindEmploy, "EmployId", 2),
        plain("IsFix", "配比固定", 2, framework::EditKind::Check),
        plain("Memo", "备　　注：", 3),
    });
    // A model has quantities only: no price column, so no price hook and no cost filled in.
    setLineRule(S("Quantity"), QString(), false);
}

void TfrmMMaterial::NewBillDefaults()
{
    // A new model starts unfixed and for one product.
    setHeadValue(S("IsFix"), 0);
    setHeadValue(S("Quantity"), 1);
}

void TfrmMMaterial::headEdited(const QString &field, const QVariant &v)
{
    TfrmStockBill::headEdited(field, v);
    if (field.compare(S("GoodsId"), Qt::CaseInsensitive) != 0 || !connection())
        return;
    try {
        setHeadValue(S("Unit1"), v.isNull() ? QVariant()
                                            : connection()->scalar(S("SELECT Unit1 FROM B_Goods WHERE GoodsId = :GoodsId"),
                                                                   {{S("GoodsId"), v}}));
        // Choosing or clearing the product resets the quantity to 1. A database error in the unit
        // look-up shows its message and skips this reset.
        setHeadValue(S("Quantity"), 1);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
}

} // namespace zg::bills
