#pragma once

#include <QMap>
#include <QString>
#include <memory>

namespace zg::db {
class Connection;
}

namespace zg::bills {

/// The size of a generated account set.
struct GenerateOptions
{
    int goods = 0;     ///< goods, at least 1
    int clients = 0;   ///< trade clients besides the walk-in client, at least 1
    int suppliers = 0; ///< at least 1
    int bills = 0;     ///< bills posted through the engine, 0 for master data only
    int lines = 0;     ///< lines of each purchase, sale and sales order, at least 1 (at most the goods)
};

/// Fills a new account set with a believable wholesaler and its shop for
/// the admin tool's `generate`: stores (总仓, 门市部, 分仓), departments and
/// staff, payment methods, goods types, client types and areas, and the
/// asked numbers of suppliers, clients and goods (generatednames.h); then
/// the asked number of bills, saved one by one through the bill engine
/// (BillEngine::SaveBill) in date order over at most a year from
/// 2025-01-01, with the numbers the shop would have drawn on those days.
///
/// The business: opening purchases from every supplier first, so that the
/// sales have stock; then sales on account to the trade clients from the
/// central store and the branch, cash sales to the walk-in client in the
/// shop, purchases that fill up what was sold, purchase orders received by
/// later purchases, sales orders delivered by later sales (their quantities
/// kept aside from the day they are taken), transfers that stock the shop
/// and the branch, purchase returns against the payable or refunded, and
/// sales returns against the receivable or paid back in cash. Sales and
/// sales orders have `lines` lines of different goods each (the goods count
/// when that is less); purchases, purchase orders and transfers up to that
/// many (what is short), returns one. Negative stock stays forbidden: every sale takes only what
/// the store holds, so the engine's stock check never refuses a bill.
///
/// Deterministic: the same options give the same rows, numbers and dates on
/// every machine and backend.
class BusinessGenerator
{
public:
    BusinessGenerator(db::Connection &c, const GenerateOptions &options);
    ~BusinessGenerator();
    BusinessGenerator(const BusinessGenerator &) = delete;
    BusinessGenerator &operator=(const BusinessGenerator &) = delete;

    /// Empty when the options can be generated, else what is wrong with them.
    static QString checkOptions(const GenerateOptions &options);

    /// Writes the master data, inside the caller's transaction. Expects an
    /// account set with nothing but its seed rows. Throws db::DbError.
    void writeMasterData();

    /// Posts the next bill (after writeMasterData) inside the caller's
    /// transaction. Throws std::runtime_error naming the bill and the
    /// engine's message when the engine does not save it (a fault of the
    /// generator: the caller rolls back), db::DbError when a query fails.
    void postNext();

    int posted() const;
    int total() const;
    /// Bills saved per kind ("Buy", "Sale1", ...).
    QMap<QString, int> counts() const;
    /// Lines of the sales bills saved (Sale1 and Sale2).
    qint64 salesLines() const;

private:
    class Trader;
    std::unique_ptr<Trader> m_trader;
};

} // namespace zg::bills
