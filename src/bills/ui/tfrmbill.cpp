#include "tfrmbill.h"

#include "bills/billengine.h"
#include "bills/billkind.h"
#include "bills/billmessages.h"
#include "bills/billrowsets.h"
#include "bills/prices.h"
#include "bills/sourcepicks.h"
#include "bills/ui/billformmessages.h"
#include "bills/ui/tfrmhistoryprice.h"
#include "framework/ui/tfrmcomminput.h"
#include "masterdata/ui/tfrmselectgoods_new.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/lookup.h"
#include "framework/messages.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/gridmodel.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>

namespace zg::bills {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

/// Goods columns a filled line takes when the lines show them.
const char *const GoodsColumns[] = {"Code", "Name", "BarCode", "Model", "Unit1", "Unit2", "UnitRate", "PArea"};

} // namespace

TfrmBill::TfrmBill(QWidget *parent) : TfrmBillBase(parent)
{
    framework::EntryGrid *g = grid();
    for (const char *f : {"Code", "Name"})
        g->setLookup(S(f), [this](int row, const QString &text) { return lookupGoods(row, text); });
    g->setGoodsFill([this](int row, int goodsId) { return fillGoods(row, goodsId); });
    framework::GridModel *m = g->gridModel();
    const LineField edited[] = {LineField::Quantity, LineField::PackQty, LineField::OddmentQty, LineField::Price,
                                LineField::PPrice,   LineField::TPrice,  LineField::TaxRate,    LineField::Discount};
    for (LineField f : edited)
        m->setEditHook(lineFieldName(f),
                       [this, f](int row, const QString &, const QVariant &old) { calcLine(row, f, old); });
    m->setEditHook(S("Amount"), [this](int row, const QString &, const QVariant &) { amountChanged(row); });

    // The line tools, on the grid's menu and by their keys.
    auto tool = [this](const QString &name, const QString &text, const QKeySequence &key) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        grid()->addAction(a);
        return a;
    };
    connect(tool(S("acWholeDiscount"), S("整单折扣(Ctrl+D)"), QKeySequence(Qt::CTRL | Qt::Key_D)), &QAction::triggered,
            this, [this] { askWholeBill(S("Discount"), S("折扣输入"), S("请输入折扣:")); });
    connect(tool(S("acWholeTaxRate"), S("整单税率(Alt+T)"), QKeySequence(Qt::ALT | Qt::Key_T)), &QAction::triggered,
            this, [this] { askWholeBill(S("TaxRate"), S("税率输入"), S("请输入税率:")); });
    m_scanAction = tool(S("acScan"), S("条码扫描"), QKeySequence());
    m_scanAction->setCheckable(true);
    connect(m_scanAction, &QAction::toggled, this, &TfrmBill::setScanMode);
    m_historyAction = tool(S("acPriceHistory"), S("查看最近价格(Ctrl+B)"), QKeySequence(Qt::CTRL | Qt::Key_B));
    m_historyAction->setVisible(false);
    connect(m_historyAction, &QAction::triggered, this, &TfrmBill::showPriceHistory);
    grid()->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TfrmBill::setScanMode(bool on)
{
    m_scan = on;
    if (m_scanAction->isChecked() != on)
        m_scanAction->setChecked(on);
}

void TfrmBill::setPriceHistory(HistoryMode mode)
{
    m_history = mode;
    m_historyAction->setText(mode == HistoryMode::Purchase ? S("查看最近进货价(Ctrl+B)") : S("查看最近销售价(Ctrl+B)"));
    m_historyAction->setVisible(true);
}

void TfrmBill::showPriceHistory()
{
    if (!m_history || !connection())
        return;
    const int row = grid()->currentIndex().row();
    const int goodsId = row >= 0 ? lines().value(row, S("GoodsId")).toInt() : 0;
    if (goodsId <= 0)
        return; // no goods on the line: nothing to show
    const bool purchase = *m_history == HistoryMode::Purchase;
    const int partner = purchase ? supplierId() : clientId();
    if (partner <= 0) {
        ShowMsg(purchase ? S("请选择供应商！") : S("请选择客户！"), MsgKind::Info);
        return;
    }
    TfrmHistoryPrice dlg(*m_history, goodsId, partner, this);
    dlg.SetConnection(connection());
    dlg.exec();
}

void TfrmBill::askWholeBill(const QString &column, const QString &caption, const QString &prompt)
{
    if (billState() != 1 || !lines().hasColumn(column))
        return;
    framework::TfrmCommInput input(this);
    input.setWindowTitle(caption);
    input.setPrompt(prompt);
    input.SetConnection(connection());
    if (input.exec() != QDialog::Accepted)
        return;
    bool ok = false;
    const double v = input.text().trimmed().toDouble(&ok);
    if (!ok) {
        ShowMsg(framework::entrymsg::notANumber(), MsgKind::Info);
        return;
    }
    if (v > 0)
        applyToAllLines(column, v);
}

void TfrmBill::applyToAllLines(const QString &column, const QVariant &value)
{
    framework::GridModel *m = grid()->gridModel();
    for (int r = 0; r < lines().rowCount(); ++r)
        if (!lines().value(r, S("GoodsId")).isNull())
            m->setValue(r, column, value); // the hook recomputes the line
}

TfrmBill::~TfrmBill() = default;

void TfrmBill::InitView()
{
    TfrmBillBase::InitView();
}

void TfrmBill::BillShown()
{
    m_readVersion.clear();
    if (KeyValue().isEmpty() || !connection())
        return;
    try {
        m_readVersion = BillEngine(*connection()).StoredVersion(billKind(), KeyValue());
    } catch (const db::DbError &) {
        // Without a version the save does not check; it still runs in one
        // transaction.
    }
}

int TfrmBill::supplierId() const
{
    return headValue(S("SupplierId")).toInt();
}

int TfrmBill::clientId() const
{
    return headValue(S("ClientId")).toInt();
}

int TfrmBill::storeId() const
{
    return headValue(S("StoreId")).toInt();
}

QVariantMap TfrmBill::lineValues(int row) const
{
    // By the columns' own names: the rows may carry them as the server
    // spells them (lower case on PostgreSQL).
    static const char *const used[] = {"GoodsId",  "Quantity", "PackQty", "OddmentQty", "Price", "PPrice",
                                       "TPrice",   "TaxRate",  "Discount", "Amount",    "UnitRate"};
    QVariantMap line;
    const framework::RowSet &rows = *grid()->rowSet();
    for (const char *c : used)
        if (rows.hasColumn(S(c)))
            line.insert(S(c), rows.value(row, S(c)));
    return line;
}

void TfrmBill::writeLine(int row, const QVariantMap &line, const QStringList &columns)
{
    framework::GridModel *m = grid()->gridModel();
    // Computed results are written with the hooks detached, so they do not
    // start the arithmetic again.
    framework::GridModel::HookGuard quiet(*m);
    for (const QString &c : columns)
        m->setValue(row, c, line.value(c));
}

void TfrmBill::calcLine(int row, LineField changed, const QVariant &old)
{
    QVariantMap line = lineValues(row);
    if (line.value(S("GoodsId")).isNull())
        return;
    if (!grid()->gridModel()->hooksDetached()) {
        std::optional<LineRefusal> refusal = commonChecks(row, changed, old);
        if (!refusal)
            refusal = CheckLine(row, changed, old);
        if (refusal) {
            {
                framework::GridModel::HookGuard quiet(*grid()->gridModel());
                grid()->gridModel()->setValue(row, lineFieldName(changed), refusal->value);
            }
            ShowMsg(refusal->message, MsgKind::Info);
            if (refusal->value == old)
                return;
            line = lineValues(row);
        }
    }
    const QStringList written = CalcLine(line, changed);
    writeLine(row, line, written);
    LineCalculated(row);
}

std::optional<TfrmBill::LineRefusal> TfrmBill::commonChecks(int row, LineField changed, const QVariant &old)
{
    if (!connection())
        return std::nullopt;
    const int goodsId = lines().value(row, S("GoodsId")).toInt();
    try {
        if (changed == LineField::Quantity && m_stockLimit) {
            const std::optional<Qty> stored = IsNewBill() || old.isNull() ? std::nullopt : std::optional<Qty>(Qty::fromDb(old));
            if (const auto refused = CheckLineStockLimit(*connection(), appContext().NegStock, goodsId, storeId(),
                                                         Qty::fromDb(lines().value(row, S("Quantity"))), stored,
                                                         *m_stockLimit))
                return LineRefusal{refused->Message, old.isNull() ? QVariant(0) : old};
        }
        if (changed == LineField::Price && m_salesPrices) {
            const QString warning = SalesPriceWarning(*connection(), goodsId, Price::fromDb(lines().value(row, S("Price"))));
            if (!warning.isEmpty())
                ShowMsg(warning, MsgKind::Warning);
        }
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    return std::nullopt;
}

bool TfrmBill::hasLinesFrom(const QString &column, const QString &sourceNo) const
{
    const framework::RowSet &rows = *grid()->rowSet();
    if (!rows.hasColumn(column))
        return false;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, column).toString().trimmed() == sourceNo)
            return true;
    return false;
}

bool TfrmBill::readyToTake(const QString &notEditing, const QString &partnerField, const QString &noPartner)
{
    if (billState() != 1) {
        ShowMsg(notEditing, MsgKind::Info);
        return false;
    }
    if (headValue(partnerField).toInt() <= 0) {
        ShowMsg(noPartner, MsgKind::Info);
        return false;
    }
    return connection() != nullptr;
}

void TfrmBill::takeLines(const framework::RowSet &source, const QString &sourceNo, const QStringList &links)
{
    framework::EntryGrid *g = grid();
    framework::GridModel *m = g->gridModel();
    const framework::RowSet &lines = *g->rowSet();
    g->removeEmptyLines();
    int first = -1;
    for (int s = 0; s < source.rowCount(); ++s) {
        const int row = g->insertLine(-1);
        if (first < 0)
            first = row;
        {
            framework::GridModel::HookGuard quiet(*m);
            for (const QString &column : source.columns())
                if (column.compare(S("ItemNo"), Qt::CaseInsensitive) != 0 && lines.hasColumn(column))
                    m->setValue(row, column, source.value(s, column));
            if (links.size() == 2) {
                m->setValue(row, links.at(0), sourceNo);
                m->setValue(row, links.at(1), source.value(s, S("ItemNo")));
            }
        }
        calcLine(row, LineField::Quantity);
    }
    g->padLines();
    // On to the first line taken, where the clerk checks the quantity.
    const int column = g->fieldColumn(S("Quantity"));
    if (first >= 0 && column >= 0) {
        g->setFocus();
        g->setCurrentIndex(g->model()->index(first, column));
    }
}

void TfrmBill::amountChanged(int row)
{
    QVariantMap line = lineValues(row);
    if (line.value(S("GoodsId")).isNull())
        return;
    writeLine(row, line, AmountChanged(line));
    LineCalculated(row);
}

bool TfrmBill::lookupGoods(int row, const QString &text)
{
    if (!connection())
        return false;
    std::optional<int> goodsId;
    try {
        goodsId = goodsOfTypedText(*connection(), text);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return false;
    }
    // No goods or several: the selector, where the clerk can take several.
    // Nothing taken: the grid keeps the cell in edit and says so.
    if (!goodsId)
        return openGoodsSelector(row, text.trimmed());
    if (!fillGoods(row, *goodsId))
        return false;
    // On to the quantity, the next thing the clerk types (in scan mode the
    // next line's code, already set by the fill).
    const int column = grid()->fieldColumn(S("Quantity"));
    if (column >= 0 && !m_scan)
        QTimer::singleShot(0, grid(), [g = grid(), row, column] {
            g->setCurrentIndex(g->model()->index(row, column));
        });
    return true;
}

bool TfrmBill::openGoodsSelector(int row, const QString &text)
{
    masterdata::TfrmSelectGoods_New selector(this);
    selector.setSearchText(text);
    selector.setStoreId(QString::number(storeId()));
    selector.setShowStock(true);
    selector.SetConnection(connection());
    int taken = 0;
    grid()->setCurrentIndex(grid()->model()->index(row, qMax(0, grid()->fieldColumn(S("Code")))));
    connect(&selector, &masterdata::TfrmSelectGoods_New::goodsChosen, this, [this, &taken](int goodsId, bool more) {
        grid()->fillChosen(goodsId, more);
        ++taken;
    });
    selector.exec();
    // Back to typing lines in the bill, where the cursor was.
    activateWindow();
    return taken > 0;
}

bool TfrmBill::fillGoods(int row, int goodsId)
{
    if (!connection() || row < 0)
        return false;
    framework::RowSet goods;
    try {
        goods.load(*connection(), S("SELECT * FROM B_Goods WHERE GoodsId = :GoodsId"), {{S("GoodsId"), goodsId}});
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return false;
    }
    if (goods.rowCount() == 0)
        return false;
    framework::GridModel *m = grid()->gridModel();
    const framework::RowSet &lines = *grid()->rowSet();
    {
        framework::GridModel::HookGuard quiet(*m);
        m->setValue(row, S("GoodsId"), goodsId);
        for (const char *c : GoodsColumns)
            if (lines.hasColumn(S(c)))
                m->setValue(row, S(c), goods.value(0, S(c)));
        if (copiesRetailPrice(ModuleCode()) && lines.hasColumn(S("SPrice1")))
            m->setValue(row, S("SPrice1"), goods.value(0, S("SPrice1")));
        if (copiesCostPrice(ModuleCode()) && lines.hasColumn(S("CPrice")))
            m->setValue(row, S("CPrice"), goods.value(0, S("CPrice")));
    }
    // The suggested price of the form's family, then the arithmetic.
    std::optional<PriceSuggestion> price;
    try {
        PriceRequest r;
        r.ModuleCode = ModuleCode();
        r.GoodsId = goodsId;
        r.SupplierId = supplierId();
        r.ClientId = clientId();
        r.Today = appContext().WorkDate.isValid() ? appContext().WorkDate : QDate::currentDate();
        price = SuggestPrice(*connection(), appContext(), r);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    {
        framework::GridModel::HookGuard quiet(*m);
        if (price) {
            m->setValue(row, S("Price"), price->Price.toDb());
            if (price->Discount && lines.hasColumn(S("Discount")))
                m->setValue(row, S("Discount"), price->Discount->toDb());
        }
    }
    calcLine(row, LineField::Price);
    if (m_scan && TfrmBillBase::lines().hasColumn(S("Quantity"))) {
        // One piece per scan, then the next line's code for the next scan.
        grid()->gridModel()->setValue(row, S("Quantity"), 1);
        const int next = row + 1 < TfrmBillBase::lines().rowCount() ? row + 1 : grid()->insertLine(-1);
        const int code = grid()->fieldColumn(S("Code"));
        QTimer::singleShot(0, grid(), [g = grid(), next, code] { g->setCurrentIndex(g->model()->index(next, code)); });
    }
    return true;
}

void TfrmBill::saveBill()
{
    if (billState() == 0 || !connection())
        return;
    // A cell still in edit is taken first, as leaving it would.
    if (grid()->isAncestorOf(QApplication::focusWidget()) && grid()->isEditing())
        grid()->setFocus();
    const QDate date = headValue(S("BillDate")).toDate();
    if (date.isValid() && qAbs(date.daysTo(QDate::currentDate())) > 5
        && !ConfirmMsg(billformmsg::farFromToday(), framework::msg::kCaptionHint))
        return;
    if (m_salesPrices && !HasModuleRight(S("LowPrice"))) {
        QList<PricedLine> priced;
        for (int r = 0; r < lines().rowCount(); ++r)
            if (!lines().value(r, S("GoodsId")).isNull())
                priced << PricedLine{lines().value(r, S("GoodsId")).toInt(), lines().value(r, S("Name")).toString().trimmed(),
                                     Price::fromDb(lines().value(r, S("Price")))};
        try {
            if (const std::optional<QString> refusal = CheckLowPrice(*connection(), priced)) {
                ShowMsg(*refusal, MsgKind::Info);
                return;
            }
        } catch (const db::DbError &e) {
            ShowMsg(e.text(), MsgKind::Error);
            return;
        }
    }
    Bill bill = billFromRows(billKind(), head(), lines(), IsNewBill());
    if (!IsNewBill())
        bill.readVersion = m_readVersion;
    BillEngine engine(*connection());
    engine.setConfirm([](const QString &question) { return ConfirmMsg(question, framework::msg::kCaptionHint); });
    const BillResult res = engine.SaveBill(bill, 1);
    if (res.status == BillResult::Status::Cancelled)
        return;
    if (!res.ok()) {
        ShowMsg(res.message, res.status == BillResult::Status::Refused ? MsgKind::Info : MsgKind::Error);
        return;
    }
    setNewBill(false);
    loadBill(res.billNo);
    SetBillState(0);
}

void TfrmBill::deleteBill()
{
    if (KeyValue().isEmpty() || !connection())
        return;
    if (!ConfirmMsg(billformmsg::confirmDelete(), framework::msg::kCaptionHint))
        return;
    BillEngine engine(*connection());
    const BillResult res = engine.DeleteAction(billKind(), KeyValue());
    if (!res.ok())
        ShowMsg(res.message, res.status == BillResult::Status::Refused ? MsgKind::Info : MsgKind::Error);
    // Either way on to the next bill, as the "下一单" button would.
    nextBill();
    if (res.ok() && KeyValue() == res.billNo) {
        // No bill after it: the one before, or an empty form.
        previousBill();
        if (KeyValue() == res.billNo) {
            setKeyValue(QString());
            clearRows();
            SetBillState(0);
        }
    }
}

void TfrmBill::makeRed()
{
    if (KeyValue().isEmpty() || !connection())
        return;
    // The stored bill is what gets reversed, not what an older read showed.
    if (!loadBill(KeyValue())) {
        ShowMsg(msg::ChangedElsewhere, MsgKind::Info);
        return;
    }
    const Bill shown = billFromRows(billKind(), head(), lines(), false);
    QString refusal;
    BillEngine engine(*connection());
    const std::optional<Bill> red = engine.MakeRed(shown, &refusal);
    if (!red) {
        if (!refusal.isEmpty())
            ShowMsg(refusal, MsgKind::Info);
        return;
    }
    // The stored lines come first in the rows (filler lines after them), as
    // the red bill has them.
    {
        framework::GridModel::HookGuard quiet(*grid()->gridModel());
        writeBack(*red, head(), lines());
        head().setValue(0, S("BillNo"), QVariant());
    }
    grid()->refresh();
    showHead();
    setNewBill(true);
    SetBillState(2);
}

} // namespace zg::bills
