#pragma once

#include "bill.h"
#include "billkind.h"
#include "posting.h"

#include <QString>
#include <functional>
#include <optional>

namespace zg::db {
class Connection;
class DbError;
} // namespace zg::db

namespace zg::bills {

class PostingError;

/// The outcome of a save or a delete. `message` is the text the form shows
/// (ShowMsg kind 1, or kind 3 for a failed delete); `error` is the bare
/// reason that goes into the log line.
struct BillResult
{
    enum class Status {
        Done,      ///< saved or deleted and committed
        Refused,   ///< a check refused it; nothing was written
        Cancelled, ///< the operator answered a question with "no"; nothing was written
        Failed     ///< an error inside the transaction; everything was rolled back
    };
    Status status = Status::Done;
    QString billNo;
    QString message;
    QString error;
    bool ok() const { return status == Status::Done; }
};

/// Saves, deletes and reverses bills of every declared kind (BillKind): the
/// save sequence with its checks, numbering, one transaction around the
/// delete of an old version, the inserts and the postings, and the reversal
/// of a stored bill's postings when it is deleted.
class BillEngine
{
public:
    /// Operator name and the NegStock option come from the AppContext.
    explicit BillEngine(db::Connection &c);
    BillEngine(db::Connection &c, const QString &operatorName, bool negStock);

    Posting &posting() { return m_posting; }
    db::Connection &connection() const { return m_c; }

    /// Answers the questions of a save (the credit limit of sales); without
    /// one every question is answered "yes".
    void setConfirm(std::function<bool(const QString &)> confirm) { m_confirm = std::move(confirm); }
    /// Whether saves and deletes write their line into the system log (on).
    void setWriteLog(bool on) { m_writeLog = on; }

    /// Runs the save sequence: only lines with the kind's line key take part;
    /// the head's Amount follows the kind's rule (the sum of the lines'
    /// amounts, as typed, or left alone); the kind's question and
    /// checks run first with nothing written; a new bill without a number
    /// draws one (and gets the operator's name); then in one transaction the
    /// old version of an edited bill is deleted, head and lines are inserted
    /// and the kind's postings run. Any error rolls all of it back. On
    /// success the bill is marked stored (isNew false) and keeps its number.
    BillResult SaveBill(Bill &bill, int mode = 1);

    /// Reverses every posting of the stored bill and deletes its rows, inside
    /// the caller's transaction (errors propagate). Kinds that say so allow
    /// negative stock for its duration; the option is restored afterwards,
    /// also when it fails.
    void DeleteBill(const BillKind &kind, const QString &billNo, int mode = 1);

    /// The delete command: the kind's refusals on the stored bill, then one
    /// transaction around DeleteBill and the log line. A failure rolls back
    /// and reports "删除单据失败！".
    BillResult DeleteAction(const BillKind &kind, const QString &billNo);

    /// Approves a stored stock check: in one transaction its differences go
    /// into the store's stock, it is marked approved (IsFinish 1) and the
    /// store's snapshot is emptied. A failure rolls back, leaves the check
    /// open and reports "结束盘点错误！". A check that is not open (approved
    /// already, cancelled, or no such bill) is refused with nothing written.
    BillResult ApproveCheck(const QString &billNo);

    /// Reads a stored bill (head and lines in ItemNo order), as an edited
    /// bill. `found` tells whether the head exists.
    Bill LoadBill(const BillKind &kind, const QString &billNo, bool *found = nullptr);
    /// A fingerprint of the stored bill (head and lines as the tables hold
    /// them); empty when there is no such bill. Two reads give the same
    /// text exactly when nothing of the bill changed in between.
    QString StoredVersion(const BillKind &kind, const QString &billNo);

    /// A red reversal of the bill shown: a new bill without a number whose
    /// lines carry negated quantities and amounts. Nothing when the kind has
    /// no reversal or no bill is shown; `refusal` gets the message of a kind
    /// that refuses it (a settled purchase or sale).
    std::optional<Bill> MakeRed(const Bill &shown, QString *refusal = nullptr) const;

    /// The text shown for an error inside the save transaction.
    QString ShowSaveError(const db::DbError &e) const;
    QString ShowSaveError(const PostingError &e) const;

    /// The log text of a save: "新增单据(" / "修改单据(" or, with an error,
    /// "新增单据发生错误(" / "修改单据发生错误(" with the reason.
    static QString SaveLogText(const BillKind &kind, bool isNew, const QString &billNo, const QString &error);

private:
    BillResult saveSequence(Bill &bill, int mode);
    void runPostings(const Bill &bill, Direction d, int mode);
    void log(const QString &text);

    db::Connection &m_c;
    Posting m_posting;
    std::function<bool(const QString &)> m_confirm;
    bool m_writeLog = true;
};

} // namespace zg::bills
