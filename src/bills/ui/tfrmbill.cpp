/*
 * Implements the bill form shared by the bill windows: it ties the entry grid to goods look-up,
 * goods fill and line arithmetic, and carries save, edit, delete and reversal through BillEngine.
 * An edit of a counted or priced column reaches calcLine through the model's edit hooks. There the
 * common and the kind's checks run, then CalcLine, whose results are written with hooks detached
 * so they start nothing further, and LineCalculated ends it. The version read in BillShown goes
 * with the save of an existing bill. Line tools and a target total, which reprices lines to a
 * typed sum, sit on top.
 */
#include "tfrmbill.h"

#include "bills/billengine.h"
#include "bills/billkind.h"
#include "bills/billmessages.h"
#include "bills/billrowsets.h"
#include "bills/prices.h"
#include "bills/sourcepicks.h"
#include "bills/ui/billformmessages.h"
#include "bills/ui/billtools.h"
#include "bills/ui/checkforms.h"
#include "bills/stockcheck.h"
#include "framework/ui/tfrmbasedatabase.h"
#include "framework/xlsxexport.h"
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
#include <QLineEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QSaveFile>
#include <QDateTime>
#include <QTimer>

#include <cmath>

namespace zg::bills {

namespace {

// Reads a UTF-8 literal as a QString; every field name and text in this file goes through it.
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
    // Typing in Code or Name resolves goods through lookupGoods, and the grid's own fill calls
    // fillGoods.
    for (const char *f : {"Code", "Name"})
        g->setLookup(S(f), [this](int row, const QString &text) { return lookupGoods(row, text); });
    g->setGoodsFill([this](int row, int goodsId) { return fillGoods(row, goodsId); });
    framework::GridModel *m = g->gridModel();
    // Each of these edits reaches calcLine with the field and the value it had before, which a
    // refusal can put back.
    const LineField edited[] = {LineField::Quantity, LineField::PackQty, LineField::OddmentQty, LineField::Price,
                                LineField::PPrice,   LineField::TPrice,  LineField::TaxRate,    LineField::Discount};
    for (LineField f : edited)
        m->setEditHook(lineFieldName(f),
                       [this, f](int row, const QString &, const QVariant &old) { calcLine(row, f, old); });
    // An edited Amount is worked back into the line by AmountChanged rather than by calcLine.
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
    // Scan mode has no key; the checkable action and setScanMode keep each other in step.
    m_scanAction = tool(S("acScan"), S("条码扫描"), QKeySequence());
    m_scanAction->setCheckable(true);
    connect(m_scanAction, &QAction::toggled, this, &TfrmBill::setScanMode);
    // The history tool stays hidden until setPriceHistory gives the form a history mode.
    m_historyAction = tool(S("acPriceHistory"), S("查看最近价格(Ctrl+B)"), QKeySequence(Qt::CTRL | Qt::Key_B));
    m_historyAction->setVisible(false);
    connect(m_historyAction, &QAction::triggered, this, &TfrmBill::showPriceHistory);

    // Separators go to the grid's menu only.
    auto separator = [this] {
        auto *a = new QAction(this);
        a->setSeparator(true);
        grid()->addAction(a);
    };
    separator();
    // Ctrl+F and Ctrl+N in the lines are the grid's own (see eventFilter):
    // elsewhere in the form Ctrl+F is "查找", the bill list.
    connect(tool(S("acFindGoods"), S("查找商品(Ctrl+F)"), QKeySequence()), &QAction::triggered, this,
            &TfrmBill::findGoods);
    connect(tool(S("acFindNext"), S("查找下一个(Ctrl+N)"), QKeySequence()), &QAction::triggered, this,
            &TfrmBill::findNextGoods);
    // Ctrl+K is a real shortcut; InitView hides this tool when the lines have no GoodsId.
    m_stockAction = tool(S("acDispStock"), S("查看库存及成本价(Ctrl+K)"), QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(m_stockAction, &QAction::triggered, this, &TfrmBill::showGoodsStock);
    separator();
    connect(tool(S("acExportLines"), S("导出明细(Alt+E)"), QKeySequence()), &QAction::triggered, this,
            &TfrmBill::exportLines);
    connect(tool(S("acImportCollector"), S("导入数据采集器数据(Alt+I)"), QKeySequence()), &QAction::triggered, this,
            &TfrmBill::importCollectorFile);
    connect(tool(S("acExportCollector"), S("导出数据采集器文件"), QKeySequence()), &QAction::triggered, this,
            &TfrmBill::exportCollectorFile);
    // The form's export and import keys are the line tools here.
    connect(action(S("acExport")), &QAction::triggered, this, &TfrmBill::exportLines);
    connect(action(S("acImport")), &QAction::triggered, this, &TfrmBill::importCollectorFile);
    // A double click on the Name column opens the stock view for the line's goods.
    connect(g, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() == grid()->fieldColumn(S("Name")))
            showGoodsStock();
    });
    // The filter catches Ctrl+F and Ctrl+N in the grid.
    g->installEventFilter(this);
    // Prices, discounts and tax rates are never negative; a return or a
    // reversal is negative in its quantities.
    for (const char *f : {"Price", "TPrice", "PPrice", "Discount", "TaxRate"})
        g->setAllowNegative(S(f), false);
    // With ActionsContextMenu, the right-click menu is the actions added to the grid above, in
    // that order.
    grid()->setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool TfrmBill::eventFilter(QObject *o, QEvent *e)
{
    // A double click on the head Amount label opens the target total; InitView filters that label
    // only when the target total is on.
    if (e->type() == QEvent::MouseButtonDblClick && m_targetTotal && o == headPanel()->labelOf(S("Amount"))) {
        openTargetTotal();
        return true;
    }
    // The key is handled on ShortcutOverride too. Accepting that event keeps the form's Ctrl+F
    // shortcut from taking it, and the find itself runs only on the KeyPress that follows.
    if (o == grid() && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
        auto *k = static_cast<QKeyEvent *>(e);
        // The keypad flag is masked out so a keypad key still counts, while any other modifier
        // beside Ctrl, such as Shift, makes it not match.
        const bool ctrlOnly = (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
        if (ctrlOnly && (k->key() == Qt::Key_F || k->key() == Qt::Key_N)) {
            // Taken by the grid before the form's shortcuts see it.
            e->accept();
            if (e->type() == QEvent::KeyPress) {
                if (k->key() == Qt::Key_F)
                    findGoods();
                else
                    findNextGoods();
            }
            return true;
        }
    }
    // Everything else, including the same keys outside the grid, goes to the base filter.
    return TfrmBillBase::eventFilter(o, e);
}

void TfrmBill::setScanMode(bool on)
{
    // The action is set only when its state differs. setChecked emits toggled, which calls back
    // here once with the same value and then stops.
    m_scan = on;
    if (m_scanAction->isChecked() != on)
        m_scanAction->setChecked(on);
}

void TfrmBill::setPriceHistory(HistoryMode mode)
{
    // The mode decides whether supplier or client prices are shown, and the action's text follows
    // it.
    m_history = mode;
    m_historyAction->setText(mode == HistoryMode::Purchase ? S("查看最近进货价(Ctrl+B)") : S("查看最近销售价(Ctrl+B)"));
    m_historyAction->setVisible(true);
}

void TfrmBill::showPriceHistory()
{
    // Nothing happens without a mode, a connection, a goods on the current line or a chosen
    // partner; only a missing partner gets a message.
    if (!m_history || !connection())
        return;
    const int row = grid()->currentIndex().row();
    const int goodsId = row >= 0 ? lines().value(row, S("GoodsId")).toInt() : 0;
    if (goodsId <= 0)
        return; // no goods on the line: nothing to show
    const bool purchase = *m_history == HistoryMode::Purchase;
    // A purchase history needs the supplier and a sales history the client; the id must be
    // positive.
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
    // The tool works only in edit state (1) and when the lines carry the column; elsewhere it does
    // nothing.
    if (billState() != 1 || !lines().hasColumn(column))
        return;
    framework::TfrmCommInput input(this);
    input.setWindowTitle(caption);
    input.setPrompt(prompt);
    input.SetConnection(connection());
    if (input.exec() != QDialog::Accepted)
        return;
    bool ok = false;
    // The typed text must parse as a number after trimming.
    const double v = input.text().trimmed().toDouble(&ok);
    if (!ok) {
        ShowMsg(framework::entrymsg::notANumber(), MsgKind::Info);
        return;
    }
    // Only a positive value is applied; 0 or a negative one is dropped without a message.
    if (v > 0)
        applyToAllLines(column, v);
}

void TfrmBill::applyToAllLines(const QString &column, const QVariant &value)
{
    framework::GridModel *m = grid()->gridModel();
    // Each line with a goods gets the value through the model with hooks attached, so calcLine and
    // its checks run line by line; empty lines are skipped.
    for (int r = 0; r < lines().rowCount(); ++r)
        if (!lines().value(r, S("GoodsId")).isNull())
            m->setValue(r, column, value); // the hook recomputes the line
}

TfrmBill::~TfrmBill() = default;

void TfrmBill::InitView()
{
    TfrmBillBase::InitView();
    // Cost prices only for operators with the cost right.
    if (connection() && lines().hasColumn(S("CPrice")) && !HasModuleRight(S("CPrice")))
        grid()->gridModel()->setDisplayFormat(S("CPrice"), S("******"));
    // The stock tool needs a goods id to look up, so lines without GoodsId hide it.
    m_stockAction->setVisible(lines().hasColumn(S("GoodsId")));
    // The Amount label is filtered only with the target total on; eventFilter then opens the
    // target on a double click.
    if (m_targetTotal)
        if (QLabel *label = headPanel()->labelOf(S("Amount")))
            label->installEventFilter(this);
}

void TfrmBill::BillShown()
{
    // The mark text is shown only for a stored bill; a new or empty form shows none.
    setMark(KeyValue().isEmpty() || IsNewBill() ? QString() : MarkText());
    // The version is cleared first, so a failed read, or a form without a bill, leaves it empty.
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
    // Head ids are read as int, giving 0 when the field is empty; callers read 0 or less as none
    // chosen.
    return headValue(S("SupplierId")).toInt();
}

int TfrmBill::clientId() const
{
    return headValue(S("ClientId")).toInt();
}

int TfrmBill::storeId() const
{
    // A kind whose store sits in another head field overrides this, as TfrmMove does with
    // OutStoreId.
    return headValue(S("StoreId")).toInt();
}

QVariantMap TfrmBill::lineValues(int row) const
{
    // By the columns' own names: the rows may carry them as the server
    // spells them (lower case on PostgreSQL).
    static const char *const used[] = {"GoodsId",  "Quantity", "PackQty", "OddmentQty", "Price", "PPrice",
                                       "TPrice",   "TaxRate",  "Discount", "Amount",    "UnitRate"};
    // Only columns the rowset has are put in, so CalcLine finds a missing column absent rather
    // than null.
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
    // The columns come from CalcLine or AmountChanged; a name missing from the map is written as a
    // null QVariant.
    for (const QString &c : columns)
        m->setValue(row, c, line.value(c));
}

void TfrmBill::calcLine(int row, LineField changed, const QVariant &old)
{
    QVariantMap line = lineValues(row);
    // A line without a goods is not calculated.
    if (line.value(S("GoodsId")).isNull())
        return;
    // When called while a HookGuard is active, the checks are skipped and only the arithmetic
    // runs.
    if (!grid()->gridModel()->hooksDetached()) {
        // The common stock and price checks come first; the kind's CheckLine is asked only when
        // they pass.
        std::optional<LineRefusal> refusal = commonChecks(row, changed, old);
        if (!refusal)
            refusal = CheckLine(row, changed, old);
        if (refusal) {
            {
                // The refused value is written back quietly, so its own hook does not start
                // calcLine again.
                framework::GridModel::HookGuard quiet(*grid()->gridModel());
                grid()->gridModel()->setValue(row, lineFieldName(changed), refusal->value);
            }
            if (!refusal->message.isEmpty())
                ShowMsg(refusal->message, MsgKind::Info);
            // When the value put back is the old one, the line is as it was and nothing is
            // recomputed. A different value, such as 0 for a line that had none, is recomputed
            // from fresh line values.
            if (refusal->value == old)
                return;
            line = lineValues(row);
        }
    }
    // CalcLine changes the map in place and names the columns it set; only those are written.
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
        // The stock limit applies only to a Quantity edit, and only when the form set one.
        if (changed == LineField::Quantity && m_stockLimit) {
            // For a stored bill, the old quantity is already counted in stock, so it goes in as
            // the stored amount. A new bill or an empty old value has none.
            const std::optional<Qty> stored = IsNewBill() || old.isNull() ? std::nullopt : std::optional<Qty>(Qty::fromDb(old));
            // A refusal puts back the old quantity, or 0 when there was none, with the check's
            // message.
            if (const auto refused = CheckLineStockLimit(*connection(), appContext().NegStock, goodsId, storeId(),
                                                         Qty::fromDb(lines().value(row, S("Quantity"))), stored,
                                                         *m_stockLimit))
                return LineRefusal{refused->Message, old.isNull() ? QVariant(0) : old};
        }
        // On sales price forms a price only draws a warning; the typed price stays.
        if (changed == LineField::Price && m_salesPrices) {
            const QString warning = SalesPriceWarning(*connection(), goodsId, Price::fromDb(lines().value(row, S("Price"))));
            if (!warning.isEmpty())
                ShowMsg(warning, MsgKind::Warning);
        }
    } catch (const db::DbError &e) {
        // A database error is shown and the edit goes through unchecked.
        ShowMsg(e.text(), MsgKind::Error);
    }
    return std::nullopt;
}

// Trimmed text is compared, so a source number stored with padding still matches. It gives false
// when the lines have no such column.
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
    // Edit state (1) is checked first, then a positive partner id, each with its own message; a
    // missing connection fails without one.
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
    // Empty lines are removed first so the taken lines follow the filled ones; padLines adds blank
    // lines back at the end.
    g->removeEmptyLines();
    int first = -1;
    for (int s = 0; s < source.rowCount(); ++s) {
        const int row = g->insertLine(-1);
        if (first < 0)
            first = row;
        {
            framework::GridModel::HookGuard quiet(*m);
            // Columns are copied by name where the lines have them, with hooks detached. ItemNo is
            // not copied; with two link columns given, the source number and the source ItemNo go
            // into them instead.
            for (const QString &column : source.columns())
                if (column.compare(S("ItemNo"), Qt::CaseInsensitive) != 0 && lines.hasColumn(column))
                    m->setValue(row, column, source.value(s, column));
            if (links.size() == 2) {
                m->setValue(row, links.at(0), sourceNo);
                m->setValue(row, links.at(1), source.value(s, S("ItemNo")));
            }
        }
        // This runs outside the guard, so the quantity checks and the arithmetic run for each
        // taken line as for a typed quantity.
        calcLine(row, LineField::Quantity);
    }
    g->padLines();
    // On to the first line taken, where the clerk checks the quantity.
    const int column = g->fieldColumn(S("Quantity"));
    // The cursor moves only when a line was taken and the lines show Quantity.
    if (first >= 0 && column >= 0) {
        g->setFocus();
        g->setCurrentIndex(g->model()->index(first, column));
    }
}

void TfrmBill::amountChanged(int row)
{
    // Works like calcLine without the checks: AmountChanged works the line back from its amount,
    // and LineCalculated finishes it.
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
        // One goods for the text gives an id; none or several give nullopt.
        goodsId = goodsOfTypedText(*connection(), text);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return false;
    }
    // No goods or several: the selector, where the clerk can take several.
    // Nothing taken: the grid keeps the cell in edit and says so.
    if (!goodsId)
        return openGoodsSelector(row, text.trimmed());
    // A failed fill returns false, so the grid keeps the cell in edit as for an empty selector.
    if (!fillGoods(row, *goodsId))
        return false;
    // On to the quantity, the next thing the clerk types (in scan mode the
    // next line's code, already set by the fill).
    const int column = grid()->fieldColumn(S("Quantity"));
    // The move is deferred with a zero timer so it comes after the grid has finished the edit that
    // led here.
    if (column >= 0 && !m_scan)
        QTimer::singleShot(0, grid(), [g = grid(), row, column] {
            g->setCurrentIndex(g->model()->index(row, column));
        });
    return true;
}

bool TfrmBill::openGoodsSelector(int row, const QString &text)
{
    masterdata::TfrmSelectGoods_New selector(this);
    // The selector starts from the typed text and shows stock for the form's store.
    selector.setSearchText(text);
    selector.setStoreId(QString::number(storeId()));
    selector.setShowStock(true);
    selector.SetConnection(connection());
    int taken = 0;
    // The cursor goes to the line's Code cell first, since fillChosen fills from the current cell;
    // it uses column 0 when Code is not shown.
    grid()->setCurrentIndex(grid()->model()->index(row, qMax(0, grid()->fieldColumn(S("Code")))));
    // Each chosen goods is filled at once; more tells the grid whether further goods follow, and
    // the count is read after exec returns.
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
    // With no connection, no row or no goods record it returns false, and nothing on the line
    // changes.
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
        // Goods columns are copied with hooks detached; retail and cost are copied only where the
        // module code says so.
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
    // A sale needs a cost for its margin: a goods without one gets the
    // clerk's estimate on this line (the goods keeps none).
    if (copiesCostPrice(ModuleCode()) && lines.hasColumn(S("CPrice"))
        && Price::fromDb(goods.value(0, S("CPrice"))).isZero()) {
        // The asked cost is put on this line only; a cancelled question gives 0.
        const std::optional<Price> cost = askCostPrice(this, goods.value(0, S("Name")).toString().trimmed());
        framework::GridModel::HookGuard quiet(*m);
        m->setValue(row, S("CPrice"), cost ? cost->toDb() : QVariant(0));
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
        // A failed suggestion is shown, and the line goes on without a suggested price.
        price = SuggestPrice(*connection(), appContext(), r);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    {
        framework::GridModel::HookGuard quiet(*m);
        // The suggested price, and its discount where the lines have one, are written quietly.
        // calcLine below then runs the price checks and the arithmetic once for all of it.
        if (price) {
            m->setValue(row, S("Price"), price->Price.toDb());
            if (price->Discount && lines.hasColumn(S("Discount")))
                m->setValue(row, S("Discount"), price->Discount->toDb());
        }
    }
    calcLine(row, LineField::Price);
    // In scan mode the quantity is set with hooks attached, so its checks and arithmetic run. The
    // next line is the one below, or a newly inserted one.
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
    // Nothing is saved in state 0, which a saved bill is put in below, or without a connection.
    if (billState() == 0 || !connection())
        return;
    // A cell still in edit is taken first, as leaving it would.
    if (grid()->isAncestorOf(QApplication::focusWidget()) && grid()->isEditing())
        grid()->setFocus();
    const QDate date = headValue(S("BillDate")).toDate();
    // A bill date more than 5 days from today, either way, must be confirmed. For example, a date
    // 7 days back asks; one 5 days back does not.
    if (date.isValid() && qAbs(date.daysTo(QDate::currentDate())) > 5
        && !ConfirmMsg(billformmsg::farFromToday(), framework::msg::kCaptionHint))
        return;
    // Sales price forms check every goods line against its low price unless the operator holds the
    // LowPrice right; a refusal or a database error stops the save.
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
    // Only an existing bill carries the version read when it was shown; that is empty when the
    // read in BillShown failed.
    if (!IsNewBill())
        bill.readVersion = m_readVersion;
    BillEngine engine(*connection());
    // Questions the engine raises during the save are put to the clerk through ConfirmMsg.
    engine.setConfirm([](const QString &question) { return ConfirmMsg(question, framework::msg::kCaptionHint); });
    const BillResult res = engine.SaveBill(bill, 1);
    // A cancelled save ends without a message. A refused one is shown as information, and any
    // other failure as an error.
    if (res.status == BillResult::Status::Cancelled)
        return;
    if (!res.ok()) {
        ShowMsg(res.message, res.status == BillResult::Status::Refused ? MsgKind::Info : MsgKind::Error);
        return;
    }
    // On success the stored bill is loaded under the number the engine returned, and the form
    // leaves editing.
    setNewBill(false);
    loadBill(res.billNo);
    SetBillState(0);
}

void TfrmBill::editBill()
{
    if (KeyValue().isEmpty() || !connection())
        return;
    // Each of the kind's edit refusals is tried against the bill as shown; the first that fails
    // stops the edit with its message, and a database error stops it too.
    if (!billKind().editRefusals.isEmpty()) {
        const Bill shown = billFromRows(billKind(), head(), lines(), false);
        try {
            for (const BillCheck &check : billKind().editRefusals)
                if (check.fails(*connection(), shown)) {
                    ShowMsgCaption(check.message, MsgKind::Info, framework::msg::kCaptionHint);
                    return;
                }
        } catch (const db::DbError &e) {
            ShowMsg(e.text(), MsgKind::Error);
            return;
        }
    }
    TfrmBillBase::editBill();
}

void TfrmBill::deleteLine()
{
    const int row = grid()->currentIndex().row();
    // In edit state, a line whose TakeQty is above zero cannot be deleted; other lines go through
    // the base delete.
    if (billState() == 1 && row >= 0 && lines().hasColumn(S("TakeQty"))
        && Qty::fromDb(lines().value(row, S("TakeQty"))).isPositive()) {
        ShowMsg(S("已发生了收货业务,不能删除！ "), MsgKind::Info);
        return;
    }
    TfrmBillBase::deleteLine();
}

void TfrmBill::deleteBill()
{
    if (KeyValue().isEmpty() || !connection())
        return;
    // The clerk is asked first; declining deletes nothing.
    if (!ConfirmMsg(billformmsg::confirmDelete(), framework::msg::kCaptionHint))
        return;
    BillEngine engine(*connection());
    const BillResult res = engine.DeleteAction(billKind(), KeyValue());
    if (!res.ok())
        ShowMsg(res.message, res.status == BillResult::Status::Refused ? MsgKind::Info : MsgKind::Error);
    // Either way on to the next bill, as the "下一单" button would.
    nextBill();
    // When the form still shows the deleted number, there was no next bill. It then moves to the
    // one before, and failing that to an empty form in state 0.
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
        // A bill that can no longer be loaded is reported as changed elsewhere.
        ShowMsg(msg::ChangedElsewhere, MsgKind::Info);
        return;
    }
    const Bill shown = billFromRows(billKind(), head(), lines(), false);
    QString refusal;
    BillEngine engine(*connection());
    // MakeRed gives the reversing bill or nothing; with nothing, a non-empty refusal is shown.
    const std::optional<Bill> red = engine.MakeRed(shown, &refusal);
    if (!red) {
        if (!refusal.isEmpty())
            ShowMsg(refusal, MsgKind::Info);
        return;
    }
    // The stored lines come first in the rows (filler lines after them), as
    // the red bill has them.
    {
        // The bill is written with hooks detached, so the reversed lines keep the engine's values.
        // The number is cleared so the save gives the red bill its own.
        framework::GridModel::HookGuard quiet(*grid()->gridModel());
        writeBack(*red, head(), lines());
        head().setValue(0, S("BillNo"), QVariant());
    }
    grid()->refresh();
    showHead();
    // The red bill is a new bill in state 2 until it is saved.
    setNewBill(true);
    SetBillState(2);
}

// ---------------------------------------------------------------- line tools

void TfrmBill::findGoods()
{
    // The search field and text are kept for findNextGoods. The search starts at the first line,
    // and the cursor keeps its column.
    TfrmSearchGoodsInBill dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    activateWindow();
    m_findField = dlg.field();
    m_findText = dlg.text();
    const int row = FindGoodsLine(lines(), m_findField, m_findText, 0);
    if (row >= 0)
        grid()->setCurrentIndex(grid()->model()->index(row, qMax(0, grid()->currentIndex().column())));
}

void TfrmBill::findNextGoods()
{
    // This needs an earlier findGoods and at least one line.
    if (m_findField.isEmpty() || lines().rowCount() == 0)
        return;
    // The search starts after the current line; from an empty line, or with no current line, it
    // starts at the top.
    int from = grid()->currentIndex().row();
    // Past the filled lines (or nowhere): again from the top.
    if (from < 0 || from >= lines().rowCount() || lines().value(from, S("GoodsId")).isNull())
        from = 0;
    else
        ++from;
    int row = FindGoodsLine(lines(), m_findField, m_findText, from);
    // A match on an empty line, after starting partway down, means no filled line below matched,
    // so the search restarts from the top.
    if (row >= 0 && lines().value(row, S("GoodsId")).isNull() && from > 0)
        row = FindGoodsLine(lines(), m_findField, m_findText, 0); // wrap to the first match
    if (row >= 0)
        grid()->setCurrentIndex(grid()->model()->index(row, qMax(0, grid()->currentIndex().column())));
}

void TfrmBill::showGoodsStock()
{
    if (!connection() || !lines().hasColumn(S("GoodsId")))
        return;
    const int row = grid()->currentIndex().row();
    const int goodsId = row >= 0 ? lines().value(row, S("GoodsId")).toInt() : 0;
    if (goodsId <= 0)
        return;
    try {
        // The dialog shows cost and stock quantity only as the operator's CPrice and StockQty
        // rights allow; a database error while it loads is shown.
        TfrmDispStock dlg(*connection(), goodsId, HasModuleRight(S("CPrice")), HasModuleRight(S("StockQty")), this);
        dlg.exec();
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    activateWindow();
}

void TfrmBill::exportLines()
{
    // Only lines with goods are exported.
    const QList<int> filled = grid()->filledLines();
    if (filled.isEmpty()) {
        ShowMsg(S("没有可以导出的数据！"), MsgKind::Info);
        return;
    }
    QString file = framework::chooseSaveFile(this, S("导出文件"), S("Excel Files(*.xlsx)"));
    if (file.isEmpty())
        return;
    // The extension is added when the chosen name lacks it, compared without case.
    if (!file.endsWith(S(".xlsx"), Qt::CaseInsensitive))
        file += S(".xlsx");
    QList<QVariantList> rows;
    for (int r : filled) {
        QVariantList row;
        // Every column of those lines goes into the rowset, and the grid's current field list is
        // passed along to the export.
        for (int col = 0; col < lines().columnCount(); ++col)
            row << lines().value(r, col);
        rows << row;
    }
    framework::RowSet out;
    out.setData(lines().columns(), rows);
    QString error;
    if (!framework::ExportDataSetToXls(file, true, out, grid()->currentFieldList(), {}, &error))
        ShowMsg(S("导出数据失败！原因：") + error, MsgKind::Error);
}

void TfrmBill::importCollectorFile()
{
    if (!connection())
        return;
    // Importing needs edit state.
    if (billState() != 1) {
        ShowMsgCaption(S("单据不是编辑状态！"), MsgKind::Info, framework::msg::kCaptionHint);
        return;
    }
    const auto chosen = chooseCollectorFile();
    activateWindow();
    if (!chosen)
        return;
    // The whole file first: a file that cannot be read adds nothing.
    QFile file(chosen->first);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ShowMsg(S("导入数据失败！原因：") + file.errorString(), MsgKind::Error);
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ShowMsg(S("导入数据失败！原因：") + file.errorString(), MsgKind::Error);
        return;
    }
    int skipped = 0;
    // Records without a code or with a non-numeric quantity are counted in skipped, not returned.
    const QList<CollectorRecord> records = ReadCollectorRecords(QString::fromUtf8(bytes), chosen->second, &skipped);
    int imported = 0;
    QStringList unknown;
    try {
        for (const CollectorRecord &r : records) {
            const std::optional<int> goodsId = goodsOfTypedText(*connection(), r.code);
            // Codes with no goods are collected for the summary, and the rest of the file goes on.
            if (!goodsId) {
                unknown << r.code;
                continue;
            }
            if (takeCollectorRecord(*goodsId, r.quantity))
                ++imported;
        }
    } catch (const db::DbError &e) {
        // A database error ends the loop; records already taken stay on the bill, and the summary
        // below still reports them.
        ShowMsg(S("导入数据失败！原因：") + e.text(), MsgKind::Error);
    }
    grid()->padLines();
    QString note = collectorImportedText(imported);
    if (skipped > 0)
        note += S("\n%1 条记录没有货品代码或数量不是数值，已跳过。").arg(skipped);
    if (!unknown.isEmpty())
        note += S("\n没有找到这些货品：") + unknown.join(S("，"));
    // The summary is a warning when some codes were not found, and information otherwise.
    ShowMsg(note, unknown.isEmpty() ? MsgKind::Info : MsgKind::Warning);
}

std::optional<std::pair<QString, QString>> TfrmBill::chooseCollectorFile()
{
    TfrmCheckDataFile dlg(this);
    // A cancelled dialog or an empty file name gives nothing; otherwise it gives the file name and
    // the group number.
    if (dlg.exec() != QDialog::Accepted || dlg.fileName().isEmpty())
        return std::nullopt;
    return std::make_pair(dlg.fileName(), dlg.groupNo());
}

bool TfrmBill::takeCollectorRecord(int goodsId, const Qty &quantity)
{
    // lineForFill chooses the line. Its quantity is written with hooks attached, so the quantity
    // checks, such as the stock limit, run for each record.
    const int row = grid()->lineForFill();
    if (!fillGoods(row, goodsId))
        return false;
    grid()->gridModel()->setValue(row, collectorQtyField(), quantity.toDb()); // the hook recomputes the line
    return true;
}

QString TfrmBill::collectorImportedText(int imported) const
{
    return S("已导入 %1 条记录。").arg(imported);
}

void TfrmBill::exportCollectorFile()
{
    if (!connection())
        return;
    const QList<int> filled = grid()->filledLines();
    if (filled.isEmpty()) {
        ShowMsg(S("没有可以导出的数据！"), MsgKind::Info);
        return;
    }
    QString group;
    // The group number is asked first; cancelling writes no file.
    if (!framework::TfrmCommInput::ask(this, S("数据采集器数据文件"), S("组  号："), &group))
        return;
    QString name = framework::chooseSaveFile(this, S("导出数据采集器文件"), S("文本文件(*.txt)"));
    activateWindow();
    if (name.isEmpty())
        return;
    if (!name.endsWith(S(".txt"), Qt::CaseInsensitive))
        name += S(".txt");
    const QString qtyField = collectorQtyField();
    QStringList records;
    try {
        QList<int> ids;
        for (int r : filled)
            ids << lines().value(r, S("GoodsId")).toInt();
        // Barcodes are read in one call for all lines; a goods with none gives an empty code
        // through QHash::value.
        const QHash<int, QString> codes = GoodsBarCodes(*connection(), ids);
        for (int r : filled)
            records << CollectorRecordText(group.trimmed(), codes.value(lines().value(r, S("GoodsId")).toInt()),
                                           Qty::fromDb(lines().value(r, qtyField)));
    } catch (const db::DbError &e) {
        ShowMsg(S("导出数据失败！原因：") + e.text(), MsgKind::Error);
        return;
    }
    // Written whole through a temporary file: a failure leaves no half file.
    QSaveFile out(name);
    QByteArray text;
    for (const QString &rec : records)
        text += rec.toUtf8() + "\r\n";
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        ShowMsg(S("导出数据失败！原因：") + out.errorString(), MsgKind::Error);
}

// ---------------------------------------------------------------- target total

void TfrmBill::enableTargetTotal()
{
    // Once enabled, any change to the grid's data or lines refreshes the head Amount. Ctrl+T, or a
    // double click on its label, opens it for a target.
    m_targetTotal = true;
    auto *a = new QAction(S("目标总额(Ctrl+T)"), this);
    a->setObjectName(S("acTargetTotal"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    connect(a, &QAction::triggered, this, &TfrmBill::openTargetTotal);
    connect(grid()->gridModel(), &QAbstractItemModel::dataChanged, this, [this] { showLinesTotal(); });
    connect(grid(), &framework::EntryGrid::linesChanged, this, [this] { showLinesTotal(); });
}

void TfrmBill::showLinesTotal()
{
    // There is no refresh while the target is being typed, outside editing (state 0), or without
    // an Amount column.
    if (!m_targetTotal || m_targetOpen || billState() == 0 || !lines().hasColumn(S("Amount")))
        return;
    Money sum;
    for (int r = 0; r < lines().rowCount(); ++r)
        if (!lines().value(r, S("GoodsId")).isNull())
            sum = sum + Money::fromDb(lines().value(r, S("Amount")));
    // The value is written only when the sum differs or the head is still empty, so an unchanged
    // sum sets nothing.
    if (Money::fromDb(headValue(S("Amount"))) != sum || headValue(S("Amount")).isNull())
        setHeadValue(S("Amount"), sum.toDb());
}

void TfrmBill::openTargetTotal()
{
    QWidget *edit = headPanel()->editor(S("Amount"));
    if (!m_targetTotal || billState() != 1 || !edit)
        return;
    // A grid cell still in edit is committed first, so the sum includes it.
    if (grid()->isEditing())
        grid()->setFocus();
    showLinesTotal();
    auto *line = qobject_cast<QLineEdit *>(edit);
    // Only a line edit can take the target; otherwise the field stays closed.
    if (!line)
        return;
    m_targetOpen = true;
    headPanel()->setFieldReadOnly(S("Amount"), false);
    line->setFocus();
    line->selectAll();
    // Taken when the clerk leaves the field (Enter, Tab), then closed again.
    connect(line, &QLineEdit::editingFinished, this, [this, line] {
        // The connection is single-shot, so each opening handles one editingFinished; the flag
        // makes sure the field is closed only once.
        if (!m_targetOpen)
            return;
        m_targetOpen = false;
        headPanel()->setFieldReadOnly(S("Amount"), true);
        const std::optional<Money> total = Money::parse(line->text().trimmed());
        // An unparsable or zero total changes no price; the line sum is shown again either way.
        if (total && !total->isZero() && billState() == 1)
            applyTargetTotal(*total);
        showLinesTotal();
    }, Qt::SingleShotConnection);
}

bool TfrmBill::applyTargetTotal(const Money &total)
{
    const framework::RowSet &rows = lines();
    // Repricing needs cost, quantity and price columns.
    if (!rows.hasColumn(S("CPrice")) || !rows.hasColumn(S("Quantity")) || !rows.hasColumn(S("Price")))
        return false;
    QList<int> filled;
    double cost = 0;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (!rows.value(r, S("GoodsId")).isNull()) {
            filled << r;
            // The bill's cost is the sum of CPrice times Quantity over the goods lines.
            cost += rows.value(r, S("CPrice")).toDouble() * rows.value(r, S("Quantity")).toDouble();
        }
    if (filled.isEmpty())
        return false;
    const double t = total.toDouble();
    // Each price is the line's cost grossed up by one margin. With costs 2 × 3 and 1 × 4 (cost 10)
    // and a target of 15, the margin is 1/3, and the prices come out as 3 ÷ (2/3) = 4.5 and 4 ÷
    // (2/3) = 6.
    const double margin = (t - cost) / t;
    // A margin of 1 or more leaves all prices as they are, yet still returns true.
    if (margin >= 1)
        return true; // no cost to price from
    framework::GridModel *m = grid()->gridModel();
    for (int r : filled) {
        const double q = rows.value(r, S("Quantity")).toDouble();
        if (Qty::fromDb(q).isZero()) {
            ShowMsg(S("明细中有数量为0的记录！"), MsgKind::Info);
            return false;
        }
        // Whole prices, halves to even.
        const double price = std::nearbyint(rows.value(r, S("CPrice")).toDouble() * q / (1 - margin) / q);
        m->setValue(r, S("Price"), price); // the hook runs the arithmetic
    }
    // Rounding leaves the amounts short of or past the target. In the example, if the arithmetic
    // gives amounts 8 and 6, the sum is 14.
    Money sum;
    for (int r : filled)
        sum = sum + Money::fromDb(rows.value(r, S("Amount")));
    const int first = filled.first();
    const Money firstAmount = Money::fromDb(rows.value(first, S("Amount")));
    const double q = rows.value(first, S("Quantity")).toDouble();
    // The difference goes onto the first line's price: (8 + 15 − 14) ÷ 2 = 4.5, so its amount
    // becomes 9 and the lines sum to 15.
    m->setValue(first, S("Price"), Price::fromDouble((firstAmount + total - sum).toDouble() / q).toDb());
    return true;
}

} // namespace zg::bills
