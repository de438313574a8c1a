/*
 * Queries and rules for settling open purchases on the payment side and sales on account on the
 * receipt side, plus the lookup of an income or expense category from typed text. The `payment`
 * flag picks the pairing used by every query: vPayBuyBill, I_Buy and B_Supplier with NotPayAmount,
 * or vChargeSaleBill, O_Sale1 and B_Client with NotChargeAmount. ExceedsOpenAmount and
 * AutoAllocate are plain Money arithmetic with no database access.
 */
#include "settlement.h"

#include "db/connection.h"

namespace zg::finance {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

// Bills with TotalAmount equal to TakeAmount are left out; ordering by date and then number puts
// the oldest first and keeps same-day bills stable.
framework::RowSet OpenBillsToSettle(db::Connection &c, bool payment, int partnerId)
{
    framework::RowSet rows;
    rows.load(c,
              payment ? S("SELECT BillType, BillNo, BillDate, TotalAmount, TakeAmount, NotPayAmount, IsSelected "
                          "FROM vPayBuyBill WHERE SupplierId = :Partner AND TotalAmount <> TakeAmount "
                          "ORDER BY BillDate, BillNo")
                      : S("SELECT BillType, BillNo, BillDate, TotalAmount, TakeAmount, NotChargeAmount, IsSelected "
                          "FROM vChargeSaleBill WHERE ClientId = :Partner AND TotalAmount <> TakeAmount "
                          "ORDER BY BillDate, BillNo"),
              {{S("Partner"), partnerId}});
    return rows;
}

// The left joins keep the bill when the partner or view row is absent; then the name or open
// amount is NULL, and a NULL TakeAmount shows as 0. Only view rows of BillType 1 are joined.
framework::RowSet SourceBillToSettle(db::Connection &c, bool payment, const QString &billNo)
{
    framework::RowSet rows;
    rows.load(c,
              payment ? S("SELECT a.SupplierId, b.Name AS SupplierName, a.BillNo, a.BillDate, a.Amount, "
                          "COALESCE(a.TakeAmount, 0) AS TakeAmount, v.NotPayAmount "
                          "FROM I_Buy a LEFT JOIN B_Supplier b ON a.SupplierId = b.SupplierId "
                          "LEFT JOIN vPayBuyBill v ON v.BillNo = a.BillNo AND v.BillType = 1 WHERE a.BillNo = :BillNo")
                      : S("SELECT a.ClientId, b.Name AS ClientName, a.BillNo, a.BillDate, a.Amount, "
                          "COALESCE(a.TakeAmount, 0) AS TakeAmount, v.NotChargeAmount "
                          "FROM O_Sale1 a LEFT JOIN B_Client b ON a.ClientId = b.ClientId "
                          "LEFT JOIN vChargeSaleBill v ON v.BillNo = a.BillNo AND v.BillType = 1 WHERE a.BillNo = :BillNo"),
              {{S("BillNo"), billNo}});
    return rows;
}

bool IsOpenForSettlement(db::Connection &c, bool payment, const QString &billNo)
{
    const QVariant open = c.scalar(payment ? S("SELECT NotPayAmount FROM vPayBuyBill WHERE BillType = 1 AND BillNo = :BillNo")
                                           : S("SELECT NotChargeAmount FROM vChargeSaleBill WHERE BillType = 1 AND BillNo = :BillNo"),
                                   {{S("BillNo"), billNo}});
    // A NULL result (no view row of BillType 1 with that number) or an open amount of zero gives
    // false; any non-zero open amount, even a negative one, gives true.
    return !open.isNull() && !Money::fromDb(open).isZero();
}

bool ExceedsOpenAmount(Money open, Money amount)
{
    // With open 100, an amount of 120 exceeds it and 100 does not; with open −50, −60 exceeds it
    // and −40 does not.
    return open.isNegative() ? amount < open : amount > open;
}

// Example: amount 150 over open [100, none, 80, 30] gives [100, none, 50, 0]: 100 leaves 50, the
// line without a bill is skipped, 50 < 80 takes all of it, and the last line gets 0. The result
// always has one entry per input entry.
QList<std::optional<Money>> AutoAllocate(Money amount, const QList<std::optional<Money>> &open)
{
    QList<std::optional<Money>> out;
    Money rest = amount;
    for (const std::optional<Money> &n : open) {
        if (!n) {
            out << std::nullopt;
            continue;
        }
        // Once nothing is left, each later line with a bill gets an explicit 0, not nothing.
        if (rest.isZero()) {
            out << Money();
        } else if (rest < *n) {
            out << rest;
            rest = Money();
        } else {
            out << *n;
            rest -= *n;
        }
    }
    return out;
}

} // namespace zg::finance

namespace zg::finance {

// Tries the exact code, then the exact name, then names containing the text, all within one Flag
// (NULL counts as 0, expense). One row ends the search with it; several rows end it with nothing
// instead of going on, e.g. "运" matching two names; zero rows go on to the next try.
std::optional<std::pair<QString, QString>> CategoryOfText(db::Connection &c, bool income, const QString &text)
{
    const QString t = text.trimmed();
    // Blank text returns nothing without querying.
    if (t.isEmpty())
        return std::nullopt;
    const QVariantMap p{{QStringLiteral("Text"), t}, {QStringLiteral("Flag"), income ? 1 : 0}};
    const char *const tries[] = {
        "SELECT Code, Name FROM B_IEType WHERE COALESCE(Flag, 0) = :Flag AND Code = :Text",
        "SELECT Code, Name FROM B_IEType WHERE COALESCE(Flag, 0) = :Flag AND Name = :Text",
        "SELECT Code, Name FROM B_IEType WHERE COALESCE(Flag, 0) = :Flag AND Name LIKE '%' || :Text || '%' ORDER BY Code",
    };
    for (const char *sql : tries) {
        framework::RowSet rows;
        rows.load(c, QString::fromUtf8(sql), p);
        // Trailing blanks are trimmed from both code and name.
        if (rows.rowCount() == 1)
            return std::make_pair(rows.value(0, QStringLiteral("Code")).toString().trimmed(),
                                  rows.value(0, QStringLiteral("Name")).toString().trimmed());
        if (rows.rowCount() > 1)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace zg::finance
