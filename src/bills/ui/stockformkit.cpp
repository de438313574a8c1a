/*
 * Holds the shared helpers of the stock bill windows (head field builders and the stock-limit
 * message) and TfrmStockBill, which adds per-line quantity arithmetic to the bill grid.
 * setLineRule hooks edits of the quantity, pack and odd-piece columns (and the price, when there
 * is one) so that each edit recomputes its line; a quantity edit first passes withinStock.
 * LineCalculated fills the cost price and calls goodsFilled only when a row gets a different
 * goods, tracked in m_filled, and then always calls recompute. recompute keeps the quantity and
 * its pack split consistent and ends in lineComputed, where subclasses work out amounts.
 * SetupFooter masks the cost columns for users without the "CPrice" right.
 */
#include "stockformkit.h"

#include "bills/billkind.h"
#include "bills/billmessages.h"
#include "bills/linecalc.h"
#include "bills/posting.h"
#include "bills/sourcelines.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/decimal.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/gridmodel.h"

#include <QTimer>

namespace zg::bills {

namespace stockforms {

framework::EditField lookup(const char *field, const char *caption, const char *idField, Finder find,
                            const char *idColumn, int column)
{
    framework::EditField f = framework::EditField::of(S(field), S(caption), framework::EditKind::Lookup);
    f.idField = S(idField);
    f.column = column;
    const QString id = S(idColumn);
    f.pick = [find, id](QWidget *, db::Connection &c) -> std::optional<framework::LookupChoice> {
        framework::RowSet found;
        // The finder is called with column "Code" and an empty text; only its first row is taken,
        // with the id read from `idColumn`.
        if (!find(c, S("Code"), QString(), found) || found.rowCount() == 0)
            return std::nullopt;
        return framework::LookupChoice{found.value(0, id), found.value(0, S("Code")).toString().trimmed(),
                                       found.value(0, S("Name")).toString().trimmed()};
    };
    return f;
}

framework::EditField plain(const char *field, const char *caption, int column, framework::EditKind kind,
                           bool readOnly)
{
    framework::EditField f = framework::EditField::of(S(field), S(caption), kind, readOnly);
    f.column = column;
    return f;
}

QString stockLimitMessage(double available)
{
    // The 'g' format with 12 digits writes 12.5 as "12.5" rather than with padded zeros.
    return S("输入的数量可能使库存数量为负数！\r\n输入数量不能大于%1").arg(available, 0, 'g', 12);
}

} // namespace stockforms

using stockforms::S;

TfrmStockBill::TfrmStockBill(QWidget *parent) : TfrmBill(parent) {}

void TfrmStockBill::setLineRule(const QString &qtyField, const QString &priceField, bool costIsPrice)
{
    m_qty = qtyField;
    m_price = priceField;
    m_costIsPrice = costIsPrice;
    framework::GridModel *m = grid()->gridModel();
    // These replace the general arithmetic's hooks of the same columns.
    m->setEditHook(m_qty, [this](int row, const QString &f, const QVariant &old) {
        if (!withinStock(row, old))
            return;
        recompute(row, f);
    });
    for (const char *f : {"PackQty", "OddmentQty"})
        m->setEditHook(S(f), [this](int row, const QString &field, const QVariant &) { recompute(row, field); });
    if (!m_price.isEmpty())
        m->setEditHook(m_price, [this](int row, const QString &field, const QVariant &) { recompute(row, field); });
}

bool TfrmStockBill::dropRepeatedGoods(int row)
{
    const int goods = lines().value(row, S("GoodsId")).toInt();
    for (int r = 0; r < lines().rowCount(); ++r) {
        if (r != row && lines().value(r, S("GoodsId")).toInt() == goods) {
            ShowMsg(msg::SameGoodsTwice, MsgKind::Info);
            // After the fill that called this has finished with the line.
            QTimer::singleShot(0, grid(), [g = grid(), row] { g->deleteLine(row); });
            return true;
        }
    }
    return false;
}

double TfrmStockBill::num(int row, const QString &column) const
{
    const framework::RowSet &rows = *grid()->rowSet();
    // A column the grid does not have reads as 0.
    if (!rows.hasColumn(column))
        return 0;
    return rows.value(row, column).toDouble();
}

void TfrmStockBill::setCell(int row, const QString &column, const QVariant &v)
{
    if (!grid()->rowSet()->hasColumn(column))
        return;
    framework::GridModel *m = grid()->gridModel();
    // The write happens under the model's HookGuard, so a value set from code does not run back
    // through the edit hooks.
    framework::GridModel::HookGuard quiet(*m);
    m->setValue(row, column, v);
}

bool TfrmStockBill::withinStock(int row, const QVariant &old)
{
    // The edit is allowed when no limit is set, there is no connection or negative stock is
    // allowed. It is also allowed for a missing goods or store id, a quantity that is not
    // positive, or goods not kept in stock.
    if (!m_limitStore || !connection() || appContext().NegStock)
        return true;
    const framework::RowSet &rows = *grid()->rowSet();
    const int goods = rows.value(row, S("GoodsId")).toInt();
    const int store = m_limitStore();
    const Qty wanted = Qty::fromDb(rows.value(row, m_qty));
    if (goods <= 0 || store <= 0 || !wanted.isPositive())
        return true;
    try {
        if (GetIsStock(*connection(), goods) != 1)
            return true;
        Posting p(*connection(), false, QString());
        Qty available = p.GetStockQty(goods, store);
        // An edited stored bill gives back what it took when it is saved.
        if (!IsNewBill() && !KeyValue().isEmpty()) {
            const QVariant stored = connection()->scalar(
                S("SELECT SUM(Quantity) FROM ") + billKind().detailTable
                    + S(" WHERE BillNo = :BillNo AND GoodsId = :GoodsId"),
                {{S("BillNo"), KeyValue()}, {S("GoodsId"), goods}});
            available += Qty::fromDb(stored);
        }
        if (wanted <= available)
            return true;
        ShowMsg(stockforms::stockLimitMessage(available.toDouble()), MsgKind::Info);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    // Reached on a refusal or a database error: the old value (0 when there was none) is written
    // back and the line recomputed.
    setCell(row, m_qty, old.isNull() ? QVariant(0) : old);
    recompute(row, m_qty);
    return false;
}

void TfrmStockBill::recompute(int row, const QString &changed)
{
    const framework::RowSet &rows = *grid()->rowSet();
    // Lines without a goods are not computed.
    if (rows.value(row, S("GoodsId")).isNull())
        return;
    const Rate rate = Rate::fromDb(rows.value(row, S("UnitRate")));
    const bool hasPacks = rows.hasColumn(S("PackQty")) && rows.hasColumn(S("OddmentQty"));
    Qty qty = Qty::fromDb(rows.value(row, m_qty));
    // Packs apply only when both pack columns exist and the unit rate is not zero. A pack edit
    // rebuilds the quantity first: rate 12, 2 packs and 5 odd pieces give 29. The split is then
    // always written again from the quantity by splitPacks.
    if (hasPacks && !rate.isZero()) {
        if (changed.compare(S("PackQty"), Qt::CaseInsensitive) == 0
            || changed.compare(S("OddmentQty"), Qt::CaseInsensitive) == 0) {
            const Qty packs = Qty::fromDb(rows.value(row, S("PackQty")));
            const Qty odd = Qty::fromDb(rows.value(row, S("OddmentQty")));
            qty = (rate * packs).toQty() + odd;
            setCell(row, m_qty, qty.toDb());
        }
        const Packs p = splitPacks(qty, rate);
        setCell(row, S("PackQty"), p.PackQty.toDb());
        setCell(row, S("OddmentQty"), p.OddmentQty.toDb());
    }
    lineComputed(row);
}

void TfrmStockBill::LineCalculated(int row)
{
    const framework::RowSet &rows = *grid()->rowSet();
    const int goods = rows.value(row, S("GoodsId")).toInt();
    if (goods <= 0)
        return;
    // The goods last seen on each row is remembered, so the cost price and goodsFilled run once
    // for each new goods on a row, not on every recalculation.
    if (m_filled.value(row) != goods) {
        m_filled.insert(row, goods);
        if (m_costIsPrice && !m_price.isEmpty() && connection()) {
            try {
                Posting p(*connection(), false, QString());
                // The cost price is rounded to 4 decimal places before it is written.
                setCell(row, m_price, p.GetCostPrice(goods).roundedTo(4).toDb());
            } catch (const db::DbError &e) {
                ShowMsg(e.text(), MsgKind::Error);
            }
        }
        goodsFilled(row);
    }
    recompute(row, m_qty);
}

void TfrmStockBill::setCostColumns(const QStringList &prices, const QStringList &amounts)
{
    m_costPrices = prices;
    m_costAmounts = amounts;
}

bool TfrmStockBill::costVisible() const
{
    // Cost columns are shown only with the module right "CPrice".
    return HasModuleRight(stockforms::S("CPrice"));
}

void TfrmStockBill::SetupFooter()
{
    TfrmBill::SetupFooter();
    // A window that declared no cost columns keeps the base footer unchanged.
    if (m_costPrices.isEmpty() && m_costAmounts.isEmpty())
        return;
    const bool visible = costVisible();
    const QString hidden = stockforms::S("******");
    framework::EntryGrid *g = grid();
    framework::GridModel *m = g->gridModel();
    for (const QStringList *list : {&m_costPrices, &m_costAmounts}) {
        const bool price = list == &m_costPrices;
        for (const QString &f : *list) {
            const int column = m->fieldColumn(f);
            if (column < 0)
                continue;
            // With the right, prices show up to 5 decimals and amounts up to 2; without it, the
            // columns show "******", become read-only and have their footer totals masked as well.
            m->setDisplayFormat(f, visible ? (price ? stockforms::S("0.#####") : stockforms::S("0.##")) : hidden);
            if (visible)
                continue;
            framework::FieldDef def = m->field(column);
            def.isReadOnly = true;
            m->setField(column, def);
            if (!g->footerText(f).isEmpty())
                g->setFooterLabel(f, hidden);
        }
    }
}

} // namespace zg::bills
