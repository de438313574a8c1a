#pragma once

#include <QMap>
#include <QString>

class QDate;

namespace zg::db {
class Connection;
}

namespace zg::maintenance {

/// Trades the demo shop for the three months (91 days) that end on
/// `workingDate`, through the bill engine: opening stock bought from every
/// supplier, purchase orders received in one or two deliveries, further
/// purchases, a purchase return against the payable and one refunded in
/// cash, sales orders delivered by sales on account, sales on account to the
/// trade clients at their price levels, cash sales to the walk-in client in
/// the shop, a sales return of each kind, transfers from the central store to
/// the shop and the branch store, and assemblies of the gift boxes and sets.
/// Quantities are whole packs where goods have packs; no stock goes below
/// zero and no client beyond its credit limit. Bill numbers are those the
/// shop would have drawn on each bill's day, and the counters are left
/// where that leaves them.
///
/// Expects the demo master data of generateDemoData() and nothing posted
/// yet. Deterministic: the same bills for the same working date. Throws
/// std::runtime_error when the engine refuses a bill (nothing is kept then
/// when the caller holds a transaction around it). Returns the number of
/// bills saved per bill kind ("Buy", "Sale1", ...).
QMap<QString, int> generateDemoBusiness(db::Connection &c, const QDate &workingDate);

} // namespace zg::maintenance
