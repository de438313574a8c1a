#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace zg::db {
class Connection;
}

namespace zg::bills {

class Bill;
class Posting;

/// A rule that refuses a bill with its message when `fails` holds.
struct BillCheck
{
    QString message;
    std::function<bool(db::Connection &, const Bill &)> fails;
};

/// Whether a posting step runs for a save (Post) or for the delete of a
/// stored bill (Reverse: opposite sign and direction).
enum class Direction { Post, Reverse };

/// One posting of a bill kind. Steps run in their order when a bill is
/// saved and in the same order, reversed in sign, when it is deleted.
struct PostingStep
{
    std::function<void(Posting &, const Bill &, Direction)> run;
    bool newBillOnly = false; ///< posted by new bills only and never taken back
    bool reverseLast = false; ///< when deleting, runs after the other steps
    /// Runs only with save or delete mode 1: the stock check stores its
    /// counts with mode 0 and posts them when it is approved.
    bool modeOneOnly = false;
};

/// The declaration of one bill kind: its tables, its numbering rule, its
/// checks in order and its postings in order. The engine (BillEngine) runs
/// every kind from its declaration.
struct BillKind
{
    QString name;        ///< "Buy"
    QString moduleName;  ///< caption used in log lines, "进货单"
    QString masterTable; ///< "I_Buy"
    QString detailTable; ///< "I_BuyDetail"
    QString billNoKind;  ///< B_BillNo.BillID of new numbers

    /// Sets derived head values before the checks (the orders' IsFinish).
    std::function<void(Bill &)> prepare;
    /// Asked before the checks; a "no" ends the save with nothing written.
    BillCheck question;
    /// Checks of a save, in order; the first that fails refuses the save.
    QList<BillCheck> validations;
    /// Checks on the stored version before it may be edited or deleted.
    QList<BillCheck> editRefusals;
    QList<BillCheck> deleteRefusals;
    QList<PostingStep> postings;
    /// Negative stock allowed while a stored bill is deleted.
    bool negStockOnDelete = false;
    /// Red reversal offered at all (orders, checks and assembly bills hide it).
    bool canReverse = true;
    /// Checks on the bill shown before a red reversal is made from it.
    QList<BillCheck> redRefusals;
};

/// The declared kinds: "BOrder", "Buy", "BReturn", "SOrder", "Sale1",
/// "Sale2", "SReturn", "Move", "Check", "Combine".
const BillKind &billKind(const QString &name);
QList<const BillKind *> billKinds();

} // namespace zg::bills
