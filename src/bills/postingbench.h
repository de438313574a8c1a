#pragma once

#include <QString>

namespace zg::db {
class Connection;
}

namespace zg::bills {

/// The figures of one posting benchmark run.
struct PostingBenchFigures
{
    QString kind;           ///< "Buy" or "Sale1"
    int bills = 0;          ///< bills saved in the timed part
    int lines = 0;          ///< lines per bill
    int purchasesFirst = 0; ///< purchases saved before the timing, to stock the sales
    double seconds = 0;     ///< wall time of the timed saves
    double billsPerSecond() const { return seconds > 0 ? bills / seconds : 0; }
    double linesPerSecond() const { return billsPerSecond() * lines; }
};

/// Bills saved per second through the engine on an existing account set
/// (the admin tool's `bench post`): `bills` purchases (Buy) or sales on
/// account (Sale1) of `lines` lines each, every save in its own transaction
/// as at a workstation, with its number drawn and its log line written.
/// A bill takes the next `lines` stocked goods in GoodsId order (wrapping
/// around), so its goods differ; purchases go from the first supplier,
/// sales to the first client other than the walk-in client (the walk-in
/// client when there is none), into and out of the first store. Sales take
/// one piece a line: before the timing starts, purchases of `lines` lines
/// bring in what they will take, so the engine's stock check never refuses
/// them. Every bill is saved whole, so the account set stays consistent.
class PostingBench
{
public:
    /// Runs the benchmark. `negStock` is the account set's option; the
    /// operator's name on the bills is "性能测试". Returns the figures; on
    /// a refusal (an unknown kind, an account set that lacks goods, a
    /// store, a supplier or a client, a bill the engine does not save)
    /// `refusal` gets the message and the figures hold what was done.
    /// Throws db::DbError when a look-up fails.
    static PostingBenchFigures run(db::Connection &c, const QString &kind, int bills, int lines, bool negStock,
                                   QString *refusal);
};

} // namespace zg::bills
