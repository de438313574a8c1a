#pragma once

class QDate;

namespace zg::db {
class Connection;
}

namespace zg::maintenance {

/// Fills a freshly built account database with the demo shop: goods types
/// and a few hundred goods with packs, bar codes and prices, assembled
/// goods with their parts, clients in several areas and price levels, the
/// walk-in client, suppliers, stores, departments and staff, banks, payment
/// methods, in/out and income/expense types. The administrator "01"
/// (系统管理员, empty password) comes with the seed of every account set.
/// Then three months of business up to the server's date, posted through
/// the bill engine (generateDemoBusiness). Deterministic: the same rows for
/// the same date. Runs in one transaction; nothing is kept when it throws.
void generateDemoData(db::Connection &c);

/// The same with the business ending on `workingDate`.
void generateDemoData(db::Connection &c, const QDate &workingDate);

} // namespace zg::maintenance
