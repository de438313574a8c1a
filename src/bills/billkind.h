#pragma once

#include <QHash>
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

/// What makes a line one of the bill's. Lines without it are the grid's
/// filler lines and never saved.
enum class LineKey {
    Goods,       ///< a goods: GoodsId set (goods, stock and price bills)
    SettledBill, ///< a settled bill's number: RBillNo set (payments and receipts)
    Category,    ///< an income or expense category: IETypeCode set (expenses, other income)
    None,        ///< the kind has no lines (bank transfers)
};

/// Where the head's Amount comes from when a bill is saved.
enum class HeadAmount {
    SumOfLines, ///< the sum of the lines' Amount (goods, stock and cash bills)
    Typed,      ///< typed in the head and kept as typed (a payment's amount)
    None,       ///< not computed (price bills)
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
    /// Dictionary views (S_VTable) a form shows the head and the lines
    /// through, with their display columns ("frmBuy", "frmBuyDetail"); empty
    /// or not in the dictionary: the tables themselves.
    QString masterView;
    QString detailView;
    LineKey lineKey = LineKey::Goods;
    HeadAmount headAmount = HeadAmount::SumOfLines;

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
    /// Postings chosen by a head value: the steps listed under the value the
    /// head's `choiceColumn` holds run after `postings` (a payment's
    /// settlement style). A value not listed adds none; checks refuse values
    /// a kind does not accept.
    QString choiceColumn;
    QHash<QString, QList<PostingStep>> postingsByValue;
    /// Negative stock allowed while a stored bill is deleted.
    bool negStockOnDelete = false;
    /// Red reversal offered at all (orders, checks and assembly bills hide it).
    bool canReverse = true;
    /// Checks on the bill shown before a red reversal is made from it.
    QList<BillCheck> redRefusals;

    /// The line column of `lineKey`: "GoodsId", "RBillNo", "IETypeCode", or
    /// empty.
    QString lineKeyColumn() const;
    /// The posting steps of a bill in order: `postings`, then the steps its
    /// choice column's value picks.
    QList<const PostingStep *> postingsOf(const Bill &bill) const;
};

/// The declared kinds: "BOrder", "Buy", "BReturn", "SOrder", "Sale1",
/// "Sale2", "SReturn", "Move", "Check", "Combine", "StockInOut", "DrawItem",
/// "MMaterial", "PPlan", "ClientPrice", "RetailPrice", "AdjustSPrice", "ClientBuy", and the money kinds "Pay", "Charge", "Expense", "Income", "BankInOut".
const BillKind &billKind(const QString &name);
QList<const BillKind *> billKinds();

/// The stock effect of an in/out type (B_SIOType.IsIn): 1 in, 0 out, any
/// other value or an unknown type −1 (no stock effect).
int StockInOutDirection(db::Connection &c, int typeId);

} // namespace zg::bills
