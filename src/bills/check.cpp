/*
 * Recomputes, from the bill tables alone, the running figures that posting keeps (stock per goods
 * and store, taken and returned quantities, settled and returned amounts, order finished marks,
 * partner and account balances) and reports each stored figure that differs. Checker::run calls
 * its checks one after another; each reads rows through the connection, sums what the bills imply
 * into maps keyed by goods and store, by bill and line, or by partner or account id, then walks
 * the stored rows and appends a Difference for every mismatch to one shared list. run sorts that
 * list stably by column name before returning it. checkAccount wraps the Checker, readStock reads
 * current stock in the same goods-and-store shape, and describe turns one Difference into a report
 * line.
 */
#include "check.h"

#include "db/connection.h"
#include "db/schema.h"

#include <QLocale>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace zg::bills {

// This checker reads the bills on its own and does not call the posting
// code: it is a second, independent reading of what each bill kind posts, so
// that a fault in the posting engine cannot hide itself.

namespace {

using db::Connection;

/// Bill lines are keyed by bill number and line number.
using LineKey = QPair<QString, int>;

// Used for quantities as well as amounts: the stock and order maps hold Qty and are filled from
// it.
Money num(const QVariant &v)
{
    return Money::fromDb(v);
}

/// A figure times a style's sign (−1, 0 or +1).
Money times(int sign, Money a)
{
    // For example a sign of −1 turns 5.00 into −5.00, and a sign of 0 gives zero whatever the
    // amount.
    return sign > 0 ? a : (sign < 0 ? -a : Money());
}

// A link column counts as set only when it is neither NULL nor empty text, so an empty bill number
// is treated like no link at all.
bool hasLink(const QVariant &v)
{
    return !v.isNull() && !v.toString().isEmpty();
}

// For example idKey("GoodsId", 7) gives "GoodsId=7"; these keys name the row in each reported
// Difference.
QString idKey(const char *column, int id)
{
    return QStringLiteral("%1=%2").arg(QLatin1String(column)).arg(id);
}

QString billKey(const QString &billNo)
{
    return QStringLiteral("BillNo=%1").arg(billNo);
}

// For example lineKey("B1", 2) gives "BillNo=B1,ItemNo=2".
QString lineKey(const QString &billNo, int itemNo)
{
    return QStringLiteral("BillNo=%1,ItemNo=%2").arg(billNo).arg(itemNo);
}

/// The settlement styles of payment and receipt bills (same order on both
/// sides) and what each posts for the bill's amount A: the partner's
/// balance, its advance, and the account (payment side; receipts move the
/// account the other way). Lines: whether the style stores lines and so
/// settles the named bills.
struct SettleStyle {
    // The style name as stored in I_Pay.PayStyle; chargeStyle is the matching name in
    // O_Charge.ChargeStyle.
    const char *payStyle;
    const char *chargeStyle;
    // Sign applied to the bill's amount for the partner's payable or receivable balance.
    int balance;
    int advance;
    // Sign for the account on the payment side; checkBalances negates it for receipts.
    int account;
    // Only styles with lines are read by collectSettled, so only they feed TakeAmount.
    bool lines;
};

// Traced for an amount of 100: the first style lowers the balance by 100 and the account by 100;
// the second raises the advance by 100 and lowers the account; the third lowers both balance and
// advance with no account movement; the fourth raises both; the last lowers the balance and the
// account.
constexpr SettleStyle kStyles[] = {
    {"应付款", "应收款", -1, 0, -1, true},         {"预付款", "预收款", 0, +1, -1, false},
    {"预付冲应付", "预收冲应收", -1, -1, 0, true}, {"应付转预付", "应收转预收", +1, +1, 0, false},
    {"直接付款", "直接收款", -1, 0, -1, false},
};

// The name is trimmed before matching. Unknown names give nullptr, and every caller then skips the
// row entirely.
const SettleStyle *findStyle(const QString &name, bool paymentSide)
{
    const QString n = name.trimmed();
    for (const SettleStyle &s : kStyles)
        if (n == QString::fromUtf8(paymentSide ? s.payStyle : s.chargeStyle))
            return &s;
    return nullptr;
}

/// A stock-moving part of a bill kind: rows of (store, goods, quantity) and
/// the direction they move the stock.
struct StockSource {
    // Must select store, goods and quantity in that order: checkStock reads them by position.
    const char *sql;
    // +1 adds the quantity to the store's stock, −1 takes it out.
    int sign;
};

// clang-format off
constexpr StockSource kStockSources[] = {
    {"SELECT h.StoreId, d.GoodsId, d.Quantity FROM I_BuyDetail d JOIN I_Buy h ON h.BillNo = d.BillNo", +1},
    {"SELECT h.StoreId, d.GoodsId, d.Quantity FROM I_BReturnDetail d JOIN I_BReturn h ON h.BillNo = d.BillNo", -1},
    {"SELECT h.StoreId, d.GoodsId, d.Quantity FROM O_Sale1Detail d JOIN O_Sale1 h ON h.BillNo = d.BillNo", -1},
    // The POS close-off writes cash-sale bills for till sales whose stock
    // the tills handle; they post nothing.
    {"SELECT h.StoreId, d.GoodsId, d.Quantity FROM O_Sale2Detail d JOIN O_Sale2 h ON h.BillNo = d.BillNo"
     " WHERE COALESCE(h.Checker, '') <> :PosCloseOff", -1},
    {"SELECT h.StoreId, d.GoodsId, d.Quantity FROM O_SReturnDetail d JOIN O_SReturn h ON h.BillNo = d.BillNo", +1},
    {"SELECT h.OutStoreId, d.GoodsId, d.Quantity FROM D_MoveDetail d JOIN D_Move h ON h.BillNo = d.BillNo", -1},
    {"SELECT h.InStoreId, d.GoodsId, d.Quantity FROM D_MoveDetail d JOIN D_Move h ON h.BillNo = d.BillNo", +1},
    // Only an approved check has posted its differences.
    {"SELECT h.StoreId, d.GoodsId, d.Quantity FROM D_CheckDetail d JOIN D_Check h ON h.BillNo = d.BillNo"
     " WHERE h.IsFinish = 1", +1},
    // Assembly takes the parts out and puts the product in; a bill generated
    // by a sale of combined goods posts only its parts (the sale is the
    // product's movement). Disassembly is the reverse.
    {"SELECT h.StoreId, d.GoodsId, d.Quantity FROM D_CombineDetail d JOIN D_Combine h ON h.BillNo = d.BillNo"
     " WHERE COALESCE(h.IsCombine, 1) <> 0", -1},
    {"SELECT StoreId, GoodsId, Quantity FROM D_Combine"
     " WHERE COALESCE(IsCombine, 1) <> 0 AND COALESCE(SBillNo, '') = ''", +1},
    {"SELECT h.StoreId, d.GoodsId, d.Quantity FROM D_CombineDetail d JOIN D_Combine h ON h.BillNo = d.BillNo"
     " WHERE h.IsCombine = 0", +1},
    {"SELECT StoreId, GoodsId, Quantity FROM D_Combine WHERE IsCombine = 0", -1},
    // Other in/out: the type decides; a type that is neither in nor out
    // leaves the stock alone.
    {"SELECT h.StoreId, d.GoodsId, d.Quantity FROM D_InOutDetail d JOIN D_InOut h ON h.BillNo = d.BillNo"
     " JOIN B_SIOType t ON t.TypeId = h.TypeId WHERE t.IsIn = 1", +1},
    {"SELECT h.StoreId, d.GoodsId, d.Quantity FROM D_InOutDetail d JOIN D_InOut h ON h.BillNo = d.BillNo"
     " JOIN B_SIOType t ON t.TypeId = h.TypeId WHERE t.IsIn = 0", -1},
    {"SELECT h.StoreId, d.GoodsId, d.Quantity FROM D_DrawDetail d JOIN D_DrawItem h ON h.BillNo = d.BillNo", -1},
};
// clang-format on

const char kPosCloseOff[] = "POS日结";

/// Lines that name a source line (an order line, a purchase or sales line):
/// the source table and the delivering table with its link columns.
struct OrderKind {
    // The order head table, whose IsFinish mark is checked.
    const char *head;
    const char *lines;
    // Must have OrderBillNo, OrderItemNo and Quantity columns, which checkOrders sums per order
    // line.
    const char *delivering;
};

// Purchase orders are delivered by purchase lines, sales orders by lines of sales on account.
constexpr OrderKind kOrders[] = {
    {"I_BOrder", "I_BOrderDetail", "I_BuyDetail"},
    {"O_SOrder", "O_SOrderDetail", "O_Sale1Detail"},
};

// Holds the connection and options by reference and collects every difference in m_out; one
// instance serves one run.
class Checker {
public:
    // Both references are kept, so the options must outlive the checker; checkAccount builds it
    // and runs it in one expression.
    Checker(Connection &c, const CheckOptions &options)
        : m_c(c)
        , m_options(options)
    {
    }

    // Because the sort is stable and keyed only on the column name, differences of one column keep
    // the order their check found them in, which follows the ORDER BY of the stored rows.
    QList<Difference> run()
    {
        checkStock();
        checkOrders();
        checkReturnsAndSettlement();
        checkBalances();
        checkScales();
        std::stable_sort(m_out.begin(), m_out.end(),
                         [](const Difference &a, const Difference &b) { return a.what < b.what; });
        return m_out;
    }

private:
    // Appends only on a mismatch; the figures are turned into doubles for the report and carry no
    // note.
    void money(const QString &what, const QString &key, Money stored, Money expected)
    {
        if (stored != expected)
            m_out.append({what, key, stored.toDouble(), expected.toDouble(), {}});
    }

    // Same as money, with an optional note explaining the finding.
    void quantity(const QString &what, const QString &key, Qty stored, Qty expected, const QString &note = {})
    {
        if (stored != expected)
            m_out.append({what, key, stored.toDouble(), expected.toDouble(), note});
    }

    // Only goods with IsStock = 1 are checked; rows of other goods are ignored on both sides.
    void checkStock()
    {
        QSet<int> stockGoods;
        QSqlQuery q = m_c.exec(QStringLiteral("SELECT GoodsId FROM B_Goods WHERE IsStock = 1"));
        while (q.next())
            stockGoods.insert(q.value(0).toInt());

        // Keyed by goods first, then store.
        std::map<StockKey, Qty> moved;
        // The parameter is bound only to the query that names the placeholder; the others get
        // none.
        const QVariantMap params{{QStringLiteral("PosCloseOff"), QString::fromUtf8(kPosCloseOff)}};
        for (const StockSource &src : kStockSources) {
            const QString sql = QString::fromUtf8(src.sql);
            // A query of its own per source: a prepared statement must be
            // released before the next one runs, or PostgreSQL drops the
            // pending rows of the later one.
            QSqlQuery rows = m_c.exec(sql, sql.contains(QLatin1String(":PosCloseOff")) ? params : QVariantMap{});
            while (rows.next()) {
                if (rows.value(0).isNull() || rows.value(1).isNull())
                    continue; // such a bill cannot have posted stock
                const int goods = rows.value(1).toInt();
                if (!stockGoods.contains(goods))
                    continue;
                // For example a purchase of 10 into store 1 and a sale of 3 out of it leave
                // moved[{goods, 1}] at 7.
                moved[{goods, rows.value(0).toInt()}] += times(src.sign, num(rows.value(2)));
            }
        }

        std::map<StockKey, Qty> stored;
        q = m_c.exec(QStringLiteral("SELECT GoodsId, StoreId, Quantity FROM D_Stock"));
        while (q.next()) {
            const int goods = q.value(0).toInt();
            if (stockGoods.contains(goods))
                stored[{goods, q.value(1).toInt()}] = num(q.value(2));
        }

        // The union of both sides, so a pair with movement but no stock row, or a row with no
        // movement, is still compared.
        std::set<StockKey> keys;
        for (const auto &entry : moved)
            keys.insert(entry.first);
        for (const auto &entry : stored)
            keys.insert(entry.first);
        // With a known opening stock its pairs are checked too, even when nothing moved and no row
        // exists.
        if (m_options.openingStock) {
            for (auto it = m_options.openingStock->cbegin(); it != m_options.openingStock->cend(); ++it)
                if (stockGoods.contains(it.key().first))
                    keys.insert(it.key());
        }

        const QString what = QStringLiteral("D_Stock.Quantity");
        for (const StockKey &k : keys) {
            const QString key = idKey("GoodsId", k.first) + QLatin1Char(',') + idKey("StoreId", k.second);
            const auto m = moved.find(k);
            const Qty movement = m == moved.end() ? Qty() : m->second;
            const auto s = stored.find(k);
            const bool hasRow = s != stored.end();
            const Qty quantityStored = hasRow ? s->second : Qty();
            // With an opening stock the check is exact: opening 5 plus movement 7 expects 12, and
            // a missing row counts as 0 stored.
            if (m_options.openingStock) {
                quantity(what, key, quantityStored, m_options.openingStock->value(k) + movement);
                continue;
            }
            // Without an opening stock, a pair that moved but has no stock row is reported against
            // zero stored, but only when the net movement is not zero.
            if (!hasRow) {
                quantity(what, key, Qty(), movement, QStringLiteral("单据有出入库但没有库存记录"));
                continue;
            }
            // The opening stock is unknown here, so only stored − movement ≥ 0 is required: stored
            // 4 after a movement of 7 implies an opening of −3 and is reported, with the movement
            // shown as the expected figure.
            if ((quantityStored - movement).isNegative())
                m_out.append({what, key, quantityStored.toDouble(), movement.toDouble(),
                              QStringLiteral("库存少于单据出入库的结果，期初库存不能为负")});
        }
    }

    // For each order kind, sums the delivered quantity per order line, compares it with TakeQty,
    // then derives each order's finished mark from the stored TakeQty.
    void checkOrders()
    {
        for (const OrderKind &kind : kOrders) {
            std::map<LineKey, Qty> taken;
            QSqlQuery q = m_c.exec(QStringLiteral("SELECT OrderBillNo, OrderItemNo, Quantity FROM %1")
                                       .arg(QLatin1String(kind.delivering)));
            // Delivering lines without an order number or an order line number count toward no
            // order line.
            while (q.next())
                if (hasLink(q.value(0)) && !q.value(1).isNull())
                    taken[{q.value(0).toString(), q.value(1).toInt()}] += num(q.value(2));

            const QString lines = QLatin1String(kind.lines);
            QSet<QString> open;
            q = m_c.exec(
                QStringLiteral("SELECT BillNo, ItemNo, Quantity, TakeQty FROM %1 ORDER BY BillNo, ItemNo").arg(lines));
            while (q.next()) {
                const QString billNo = q.value(0).toString();
                const int item = q.value(1).toInt();
                const Qty qty = num(q.value(2));
                const Qty stored = num(q.value(3));
                const auto t = taken.find({billNo, item});
                // An order line never delivered is expected to have taken zero.
                quantity(lines + QStringLiteral(".TakeQty"), lineKey(billNo, item), stored,
                         t == taken.end() ? Qty() : t->second);
                // The finished mark follows the stored taken quantities, so a
                // wrong TakeQty is reported once, as such.
                if (stored < qty)
                    open.insert(billNo);
            }

            const QString head = QLatin1String(kind.head);
            q = m_c.exec(QStringLiteral("SELECT BillNo, IsFinish FROM %1 ORDER BY BillNo").arg(head));
            while (q.next()) {
                const QString billNo = q.value(0).toString();
                // A NULL mark reads as 0. The expected mark is 1 when no line of the order is
                // open, which includes an order with no lines at all.
                const int stored = q.value(1).isNull() ? 0 : q.value(1).toInt();
                const int expected = open.contains(billNo) ? 0 : 1;
                if (stored != expected)
                    m_out.append(
                        {head + QStringLiteral(".IsFinish"), billKey(billNo), double(stored), double(expected), {}});
            }
        }
    }

    /// Compares a per-line figure of a bill table with the sums collected.
    void compareLines(const QString &table, const QString &column, const std::map<LineKey, Qty> &expected)
    {
        // Every line of the table is compared; a line absent from the sums is expected to hold
        // zero.
        QSqlQuery q = m_c.exec(
            QStringLiteral("SELECT BillNo, ItemNo, %1 FROM %2 ORDER BY BillNo, ItemNo").arg(column, table));
        while (q.next()) {
            const LineKey k{q.value(0).toString(), q.value(1).toInt()};
            const auto e = expected.find(k);
            quantity(table + QLatin1Char('.') + column, lineKey(k.first, k.second), num(q.value(2)),
                     e == expected.end() ? Qty() : e->second);
        }
    }

    /// Compares per-bill amounts of a head table with the sums collected.
    void compareBills(const QString &table, const QString &column, const QHash<QString, Money> &expected)
    {
        // A bill absent from the sums gets a default Money, so it is expected to hold zero.
        QSqlQuery q = m_c.exec(QStringLiteral("SELECT BillNo, %1 FROM %2 ORDER BY BillNo").arg(column, table));
        while (q.next()) {
            const QString billNo = q.value(0).toString();
            money(table + QLatin1Char('.') + column, billKey(billNo), num(q.value(1)), expected.value(billNo));
        }
    }

    // Rebuilds returned quantities per source line and returned amounts per source bill from the
    // return bills, then settled amounts from payment and receipt lines, and compares all of them.
    void checkReturnsAndSettlement()
    {
        // Purchase returns.
        std::map<LineKey, Qty> buyReturned;
        QHash<QString, Money> buyReturnAmount;
        // A return line adds its quantity to the purchase line it names and, unless refunded in
        // cash, its amount to the purchase bill's ReturnAmount.
        QSqlQuery q = m_c.exec(QStringLiteral("SELECT d.BuyBillNo, d.BuyItemNo, d.Quantity, d.Amount, h.IsRCash"
                                              " FROM I_BReturnDetail d JOIN I_BReturn h ON h.BillNo = d.BillNo"));
        while (q.next()) {
            // A return line with no source bill touches neither the quantities nor the amounts.
            if (!hasLink(q.value(0)))
                continue;
            const QString source = q.value(0).toString();
            // A line naming the bill but not its line still counts toward the bill's returned
            // amount.
            if (!q.value(1).isNull())
                buyReturned[{source, q.value(1).toInt()}] += num(q.value(2));
            if (!isCashRefund(q.value(4)))
                buyReturnAmount[source] += num(q.value(3));
        }
        compareLines(QStringLiteral("I_BuyDetail"), QStringLiteral("ReturnQty"), buyReturned);

        // Sales returns: the source is a sales bill on account when it is an
        // O_Sale1, otherwise a cash sale.
        QSet<QString> onAccount;
        // Membership here decides which detail table a sales return line is checked against.
        q = m_c.exec(QStringLiteral("SELECT BillNo FROM O_Sale1"));
        while (q.next())
            onAccount.insert(q.value(0).toString());
        std::map<LineKey, Qty> sale1Returned;
        std::map<LineKey, Qty> sale2Returned;
        QHash<QString, Money> saleReturnAmount;
        q = m_c.exec(QStringLiteral("SELECT d.SaleBillNo, d.SaleItemNo, d.Quantity, d.Amount, h.IsRCash"
                                    " FROM O_SReturnDetail d JOIN O_SReturn h ON h.BillNo = d.BillNo"));
        while (q.next()) {
            if (!hasLink(q.value(0)))
                continue;
            const QString source = q.value(0).toString();
            // A source that is not an O_Sale1 is counted against the O_Sale2 lines, whether or not
            // such a bill exists.
            const bool account = onAccount.contains(source);
            if (!q.value(1).isNull())
                (account ? sale1Returned : sale2Returned)[{source, q.value(1).toInt()}] += num(q.value(2));
            // Only returns of sales on account build ReturnAmount; cash-sale returns are compared
            // line by line only.
            if (account && !isCashRefund(q.value(4)))
                saleReturnAmount[source] += num(q.value(3));
        }
        compareLines(QStringLiteral("O_Sale1Detail"), QStringLiteral("ReturnQty"), sale1Returned);
        compareLines(QStringLiteral("O_Sale2Detail"), QStringLiteral("ReturnQty"), sale2Returned);

        // Settled amounts from the lines of payments and receipts.
        QHash<QString, Money> buyTaken, bReturnTaken, sale1Taken, sReturnTaken;
        // Payments settle purchases and purchase returns, receipts settle sales on account and
        // sales returns.
        collectSettled(QStringLiteral("I_Pay"), QStringLiteral("PayStyle"), QStringLiteral("I_PayDetail"), true,
                       buyTaken, bReturnTaken);
        collectSettled(QStringLiteral("O_Charge"), QStringLiteral("ChargeStyle"), QStringLiteral("O_ChargeDetail"),
                       false, sale1Taken, sReturnTaken);

        // Each head column is compared for every bill in its table, so settled or returned bills
        // missing from the sums are expected to hold zero.
        compareBills(QStringLiteral("I_Buy"), QStringLiteral("ReturnAmount"), buyReturnAmount);
        compareBills(QStringLiteral("I_Buy"), QStringLiteral("TakeAmount"), buyTaken);
        compareBills(QStringLiteral("I_BReturn"), QStringLiteral("TakeAmount"), bReturnTaken);
        compareBills(QStringLiteral("O_Sale1"), QStringLiteral("ReturnAmount"), saleReturnAmount);
        compareBills(QStringLiteral("O_Sale1"), QStringLiteral("TakeAmount"), sale1Taken);
        compareBills(QStringLiteral("O_SReturn"), QStringLiteral("TakeAmount"), sReturnTaken);
    }

    /// A return refunds cash when IsRCash is 1; any other value offsets the
    /// partner's balance.
    static bool isCashRefund(const QVariant &isRCash) { return !isRCash.isNull() && isRCash.toInt() == 1; }

    // A line with BillType 1 adds its amount to the named bill, BillType 2 subtracts it from the
    // named return: a payment line of 30 against return R makes R's expected TakeAmount −30. Other
    // types are ignored.
    void collectSettled(const QString &head, const QString &styleColumn, const QString &lines, bool paymentSide,
                        QHash<QString, Money> &bills, QHash<QString, Money> &returns)
    {
        QSqlQuery q = m_c.exec(QStringLiteral("SELECT h.%1, d.BillType, d.RBillNo, d.Amount FROM %2 d"
                                              " JOIN %3 h ON h.BillNo = d.BillNo")
                                   .arg(styleColumn, lines, head));
        while (q.next()) {
            const SettleStyle *style = findStyle(q.value(0).toString(), paymentSide);
            // Styles without lines, unknown styles and lines naming no bill settle nothing.
            if (!style || !style->lines || !hasLink(q.value(2)))
                continue;
            const int type = q.value(1).toInt();
            const Money amount = num(q.value(3));
            if (type == 1)
                bills[q.value(2).toString()] += amount;
            else if (type == 2)
                returns[q.value(2).toString()] -= amount;
        }
    }

    // Sums what every bill does to each supplier, client and account, then expects each stored
    // balance to equal its opening figure plus that sum.
    void checkBalances()
    {
        QHash<int, Money> payable, prePay, receive, preReceive, bank;
        // Rows with a NULL partner or account id are left out of every sum.
        auto partner = [](QHash<int, Money> &h, const QVariant &id, Money amount) {
            if (!id.isNull())
                h[id.toInt()] += amount;
        };
        auto account = [&bank](const QVariant &id, Money amount) {
            if (!id.isNull())
                bank[id.toInt()] += amount;
        };

        // Each purchase raises the supplier's payable by its amount.
        QSqlQuery q = m_c.exec(QStringLiteral("SELECT SupplierId, Amount FROM I_Buy"));
        while (q.next())
            partner(payable, q.value(0), num(q.value(1)));
        // A cash-refunded purchase return puts money back into the account; any other lowers the
        // payable.
        q = m_c.exec(QStringLiteral("SELECT SupplierId, BankId, IsRCash, Amount FROM I_BReturn"));
        while (q.next()) {
            if (isCashRefund(q.value(2)))
                account(q.value(1), num(q.value(3)));
            else
                partner(payable, q.value(0), -num(q.value(3)));
        }
        // Each sale on account raises the client's receivable.
        q = m_c.exec(QStringLiteral("SELECT ClientId, Amount FROM O_Sale1"));
        while (q.next())
            partner(receive, q.value(0), num(q.value(1)));
        // Each cash sale adds its amount to its account.
        q = m_c.exec(QStringLiteral("SELECT BankId, Amount FROM O_Sale2"));
        while (q.next())
            account(q.value(0), num(q.value(1)));
        // A cash-refunded sales return takes money out of the account; any other lowers the
        // receivable.
        q = m_c.exec(QStringLiteral("SELECT ClientId, BankId, IsRCash, Amount FROM O_SReturn"));
        while (q.next()) {
            if (isCashRefund(q.value(2)))
                account(q.value(1), -num(q.value(3)));
            else
                partner(receive, q.value(0), -num(q.value(3)));
        }

        // Each payment moves payable, advance and account by the signs of its style; rows with an
        // unknown style move nothing.
        q = m_c.exec(QStringLiteral("SELECT SupplierId, PayStyle, BankId, Amount FROM I_Pay"));
        while (q.next()) {
            const SettleStyle *style = findStyle(q.value(1).toString(), true);
            if (!style)
                continue;
            const Money a = num(q.value(3));
            partner(payable, q.value(0), times(style->balance, a));
            partner(prePay, q.value(0), times(style->advance, a));
            // Styles whose account sign is 0 leave the account alone.
            if (style->account != 0)
                account(q.value(2), times(style->account, a));
        }
        q = m_c.exec(QStringLiteral("SELECT ClientId, ChargeStyle, BankId, Amount FROM O_Charge"));
        while (q.next()) {
            const SettleStyle *style = findStyle(q.value(1).toString(), false);
            if (!style)
                continue;
            const Money a = num(q.value(3));
            partner(receive, q.value(0), times(style->balance, a));
            partner(preReceive, q.value(0), times(style->advance, a));
            // Receipts move the account the other way: a receipt of 100 in the first style lowers
            // the receivable by 100 and raises the account by 100.
            if (style->account != 0)
                account(q.value(2), times(-style->account, a));
        }

        // Expenses take money out of their account; income below puts it in.
        q = m_c.exec(QStringLiteral("SELECT BankId, Amount FROM C_Expense"));
        while (q.next())
            account(q.value(0), -num(q.value(1)));
        q = m_c.exec(QStringLiteral("SELECT BankId, Amount FROM C_Income"));
        while (q.next())
            account(q.value(0), num(q.value(1)));
        // A transfer lowers the out account and raises the in account by the same amount.
        q = m_c.exec(QStringLiteral("SELECT OutBankId, InBankId, Amount FROM C_BankInOut"));
        while (q.next()) {
            account(q.value(0), -num(q.value(2)));
            account(q.value(1), num(q.value(2)));
        }

        // For example FirstPay 200, purchases of 500 and payments of 300 in the first style expect
        // a payable of 400.
        q = m_c.exec(
            QStringLiteral("SELECT SupplierId, FirstPay, Payable, PrePay, FirstPrePay FROM B_Supplier ORDER BY SupplierId"));
        while (q.next()) {
            const int id = q.value(0).toInt();
            money(QStringLiteral("B_Supplier.Payable"), idKey("SupplierId", id), num(q.value(2)),
                  num(q.value(1)) + payable.value(id));
            money(QStringLiteral("B_Supplier.PrePay"), idKey("SupplierId", id), num(q.value(3)),
                  num(q.value(4)) + prePay.value(id));
        }
        // Same rule for clients: opening receivable and advance plus what the bills moved.
        q = m_c.exec(
            QStringLiteral("SELECT ClientId, FirstReceive, Receive, PreReceive, FirstPreReceive FROM B_Client ORDER BY ClientId"));
        while (q.next()) {
            const int id = q.value(0).toInt();
            money(QStringLiteral("B_Client.Receive"), idKey("ClientId", id), num(q.value(2)),
                  num(q.value(1)) + receive.value(id));
            money(QStringLiteral("B_Client.PreReceive"), idKey("ClientId", id), num(q.value(3)),
                  num(q.value(4)) + preReceive.value(id));
        }
        // An account's expected amount is its FirstAmount plus every movement summed above.
        q = m_c.exec(QStringLiteral("SELECT BankId, FirstAmount, Amount FROM B_Bank ORDER BY BankId"));
        while (q.next()) {
            const int id = q.value(0).toInt();
            money(QStringLiteral("B_Bank.Amount"), idKey("BankId", id), num(q.value(2)),
                  num(q.value(1)) + bank.value(id));
        }
    }

    /// Decimal values past their column's scale. PostgreSQL's numeric
    /// columns never hold one; on SQLite one shows a write that missed the
    /// rounding, and sums and comparisons in SQL would drift from it.
    void checkScales()
    {
        // Every table of the account schema is scanned, one query per table with decimal columns.
        for (const db::TableDef &t : db::Schema::account().tables()) {
            QList<const db::ColumnDef *> decimals;
            QStringList offScale;
            for (const db::ColumnDef &col : t.columns)
                if (col.scale() >= 0) {
                    decimals << &col;
                    // The WHERE clause selects a row when any of its decimal columns differs from
                    // itself rounded to its scale.
                    offScale << QStringLiteral("%1 <> RoundTo(%1, %2)").arg(col.name).arg(col.scale());
                }
            if (decimals.isEmpty())
                continue;
            // Rows are named by the primary key, else by the identity column; with neither the key
            // is empty.
            QStringList keys = t.primaryKey;
            if (keys.isEmpty() && !t.identityColumn.isEmpty())
                keys << t.identityColumn;
            QStringList selected = keys;
            for (const db::ColumnDef *col : std::as_const(decimals))
                selected << col->name;
            // Key columns come first, then the decimal columns in order, so the positions below
            // line up with both lists.
            QSqlQuery q = m_c.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                       .arg(selected.join(QStringLiteral(", ")), t.name,
                                            offScale.join(QStringLiteral(" OR "))));
            while (q.next()) {
                QStringList key;
                for (int i = 0; i < keys.size(); ++i)
                    key << keys.at(i) + QLatin1Char('=') + q.value(i).toString();
                for (int i = 0; i < decimals.size(); ++i) {
                    const QVariant v = q.value(int(keys.size()) + i);
                    // The row may have been selected because of another column, so each column is
                    // checked again against its own stored value and equal ones are skipped.
                    const QVariant atScale = decimals.at(i)->stored(v);
                    if (v.isNull() || v.toDouble() == atScale.toDouble())
                        continue;
                    m_out.append({t.name + QLatin1Char('.') + decimals.at(i)->name, key.join(QLatin1Char(',')),
                                  v.toDouble(), atScale.toDouble(), QStringLiteral("小数位数超出字段精度")});
                }
            }
        }
    }

    Connection &m_c;
    // Held by reference: the caller's options are read, never copied.
    const CheckOptions &m_options;
    QList<Difference> m_out;
};

// Maps a compared column name to the caption shown in the report.
struct Caption {
    const char *what;
    const char *caption;
};

// Columns not listed here are shown under their column name.
constexpr Caption kCaptions[] = {
    {"D_Stock.Quantity", "库存数量"},
    {"B_Supplier.Payable", "供应商应付款"},
    {"B_Supplier.PrePay", "供应商预付款"},
    {"B_Client.Receive", "客户应收款"},
    {"B_Client.PreReceive", "客户预收款"},
    {"B_Bank.Amount", "帐户余额"},
    {"I_BOrderDetail.TakeQty", "进货订单已收货数量"},
    {"O_SOrderDetail.TakeQty", "销售订单已发货数量"},
    {"I_BOrder.IsFinish", "进货订单完成标记"},
    {"O_SOrder.IsFinish", "销售订单完成标记"},
    {"I_BuyDetail.ReturnQty", "进货单已退货数量"},
    {"O_Sale1Detail.ReturnQty", "销售单已退货数量"},
    {"O_Sale2Detail.ReturnQty", "现款销售单已退货数量"},
    {"I_Buy.ReturnAmount", "进货单已退货金额"},
    {"O_Sale1.ReturnAmount", "销售单已退货金额"},
    {"I_Buy.TakeAmount", "进货单已付金额"},
    {"I_BReturn.TakeAmount", "进货退货单已结算金额"},
    {"O_Sale1.TakeAmount", "销售单已收金额"},
    {"O_SReturn.TakeAmount", "销售退货单已结算金额"},
};

// The shortest text that reads back to the same double, so 1.5 shows as "1.5" rather than with
// trailing zeros.
QString figure(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// With default options no opening stock is known, so stock is checked only for missing rows and an
// implied negative opening.
QList<Difference> checkAccount(db::Connection &c)
{
    return checkAccount(c, CheckOptions{});
}

QList<Difference> checkAccount(db::Connection &c, const CheckOptions &options)
{
    return Checker(c, options).run();
}

// Uses the same IsStock = 1 filter as checkStock and keys each quantity by goods and store.
StockQuantities readStock(db::Connection &c)
{
    StockQuantities result;
    QSqlQuery q = c.exec(QStringLiteral("SELECT s.GoodsId, s.StoreId, s.Quantity FROM D_Stock s"
                                        " JOIN B_Goods g ON g.GoodsId = s.GoodsId WHERE g.IsStock = 1"));
    while (q.next())
        result.insert({q.value(0).toInt(), q.value(1).toInt()}, num(q.value(2)));
    return result;
}

// For example a difference on B_Bank.Amount with key "BankId=3", stored 10 and expected 12.5 gives
// "帐户余额 [B_Bank.Amount] BankId=3: 现存 10, 应为 12.5".
QString describe(const Difference &d)
{
    QString caption = d.what;
    // The loop does not stop at a match; the names are distinct, so at most one caption applies.
    for (const Caption &c : kCaptions)
        if (d.what == QLatin1String(c.what))
            caption = QString::fromUtf8(c.caption);
    QString line = QStringLiteral("%1 [%2] %3: 现存 %4, 应为 %5")
                       .arg(caption, d.what, d.key, figure(d.stored), figure(d.expected));
    if (!d.note.isEmpty())
        line += QStringLiteral(" (%1)").arg(d.note);
    return line;
}

} // namespace zg::bills
