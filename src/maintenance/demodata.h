#pragma once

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
/// Deterministic: the same rows every time. Runs in one transaction.
void generateDemoData(db::Connection &c);

} // namespace zg::maintenance
