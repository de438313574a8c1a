#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace zg::db {
class Connection;
}

namespace zg::bills {

/// What a stress run posts against: the first stocked, non-combined goods
/// (up to three, by GoodsId), the first store, supplier and client of the
/// account set.
struct StressTargets {
    QList<int> goods;
    int storeId = 0;
    int supplierId = 0;
    int clientId = 0;
};

/// Reads the targets; `error` names what the account set lacks (empty goods
/// list) when it cannot take a stress run.
StressTargets stressTargets(db::Connection &c, QString *error);

/// Saves `count` bills through the BillEngine: a mix, drawn from `seed`, of
/// purchases (Buy) and sales on account (Sale1) of the target goods into the
/// target store. Negative stock stays forbidden, so the engine's stock check
/// runs as at a workstation; a sale takes only quantities this run bought
/// itself and has not sold yet, which keeps it valid whatever other
/// workstations post at the same time. When there is nothing to sell, a
/// purchase is made instead.
///
/// `saved` is called with each bill number right after its save committed.
/// Returns an empty string when every bill was saved, else the message of
/// the first save that did not succeed (nothing after it is posted).
QString postStressBills(db::Connection &c, int count, quint32 seed,
                        const std::function<void(const QString &billNo)> &saved);

} // namespace zg::bills
