#include "billengine.h"

#include "framework/appcontext.h"
#include "billinserts.h"
#include "billmessages.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "framework/billno.h"
#include "framework/systemlog.h"
#include "postingerror.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace zg::bills {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

/// Reads the rows of a query into bill rows named as the schema names them.
QList<BillRow> readRows(db::KeptQuery &q, const QString &table)
{
    const db::TableDef *t = db::Schema::account().table(table);
    QList<BillRow> rows;
    QStringList names;
    while (q.next()) {
        if (names.isEmpty())
            for (int i = 0; i < q.columnCount(); ++i) {
                const QString name = q.columnName(i);
                const db::ColumnDef *col = t ? t->column(name) : nullptr;
                names << (col ? col->name : name);
            }
        BillRow r;
        for (int i = 0; i < names.size(); ++i)
            r.setValue(names.at(i), q.value(i));
        rows << r;
    }
    q.finish(); // a kept statement: read at once and released
    return rows;
}

/// Allows negative stock for a scope when asked to, and puts the previous
/// setting back when the scope ends, also by an exception.
class NegStockScope
{
public:
    NegStockScope(Posting &p, bool allow) : m_p(p), m_old(p.negStock())
    {
        if (allow)
            m_p.setNegStock(true);
    }
    ~NegStockScope() { m_p.setNegStock(m_old); }

private:
    Posting &m_p;
    bool m_old;
};

// Columns of a line that follow its quantity: a red reversal negates them.
const char *const QuantityColumns[] = {"Quantity", "Amount", "PackQty", "OddmentQty", "SAmount", "PAmount",
                                       "MAmount", "AccountQty", "RealQty"};
// Columns other bills write (delivered, returned, settled): a new bill
// starts with none of it.
const char *const LinkedLineColumns[] = {"TakeQty", "ReturnQty"};
const char *const LinkedHeadColumns[] = {"TakeAmount", "ReturnAmount"};

} // namespace

BillEngine::BillEngine(db::Connection &c)
    : BillEngine(c, appContext().OperatorName, appContext().NegStock)
{
}

BillEngine::BillEngine(db::Connection &c, const QString &operatorName, bool negStock)
    : m_c(c), m_posting(c, negStock, operatorName)
{
}

BillResult BillEngine::SaveBill(Bill &bill, int mode)
{
    try {
        return saveSequence(bill, mode);
    } catch (const db::DbError &e) {
        // A look-up of the checks failed before anything was written.
        BillResult res;
        res.status = BillResult::Status::Failed;
        res.error = e.text();
        res.message = ShowSaveError(e);
        return res;
    }
}

BillResult BillEngine::saveSequence(Bill &bill, int mode)
{
    const BillKind &k = bill.kind();
    BillResult res;

    switch (k.headAmount) {
    case HeadAmount::SumOfLines:
        bill.head.setValue(QStringLiteral("Amount"), bill.linesSum(QStringLiteral("Amount")));
        break;
    case HeadAmount::Typed:
        // Kept as typed, at the column's scale.
        bill.head.setValue(QStringLiteral("Amount"), bill.head.money(QStringLiteral("Amount")));
        break;
    case HeadAmount::None:
        break;
    }
    if (k.prepare)
        k.prepare(bill);

    if (k.question.fails && k.question.fails(m_c, bill) && m_confirm && !m_confirm(k.question.message)) {
        res.status = BillResult::Status::Cancelled;
        return res;
    }
    for (const BillCheck &check : k.validations)
        if (check.fails(m_c, bill)) {
            res.status = BillResult::Status::Refused;
            res.message = check.message;
            return res;
        }
    if (!bill.isNew && !k.editRefusals.isEmpty()) {
        const Bill stored = LoadBill(k, bill.billNo());
        for (const BillCheck &check : k.editRefusals)
            if (check.fails(m_c, stored)) {
                res.status = BillResult::Status::Refused;
                res.message = check.message;
                return res;
            }
    }

    // The statements are built before a number is drawn, so that a
    // dictionary fault does not use up a number.
    if (bill.isNew)
        bill.head.setValue(QStringLiteral("Operator"), m_posting.operatorName());
    bill.head.setValue(QStringLiteral("BillNo"), bill.head.value(QStringLiteral("BillNo")));
    // Lines that came without a line number get one after the highest.
    const QString lineKey = k.lineKeyColumn();
    int maxItem = 0;
    for (const BillRow &l : std::as_const(bill.lines))
        maxItem = std::max(maxItem, l.integer(QStringLiteral("ItemNo")));
    for (BillRow &l : bill.lines) {
        l.setValue(QStringLiteral("BillNo"), l.value(QStringLiteral("BillNo")));
        if (l.isEmpty(QStringLiteral("ItemNo")) && !lineKey.isEmpty() && !l.isEmpty(lineKey))
            l.setValue(QStringLiteral("ItemNo"), ++maxItem);
    }
    QList<BillRow> lines = bill.keyedLines();
    const auto headInsert = BillInserts::of(k.masterTable, {bill.head});
    // A bill without lines (a stock check saved before counting) needs no
    // line statement; any line that is there must fit the table.
    const auto lineInsert = lines.isEmpty() ? nullptr : BillInserts::of(k.detailTable, lines);
    const bool hasLines = !lines.isEmpty();
    // Let go of the lines: setting their number below then changes the
    // bill's own rows in place instead of copying each one.
    lines.clear();
    if (!headInsert || (hasLines && !lineInsert)) {
        res.status = BillResult::Status::Refused;
        res.message = msg::DictionaryMismatch;
        return res;
    }

    // One transaction from the first posting to the number: a bill that
    // fails gives its number back, and a bill costs one commit. A new bill
    // posts first and draws its number last, so that the kind's number
    // counter, which every bill of the kind needs, is held only for the
    // last statements and the commit, after the goods rows (see
    // docs/posting.md, "Locking and concurrency").
    const bool drawNumber = bill.isNew && bill.billNo().trimmed().isEmpty();
    try {
        db::Transaction tx(m_c);
        // The number and the log line read the server's date; read once,
        // with the transaction's start, where a backend sends both together.
        if (drawNumber || m_writeLog)
            m_c.serverNow();
        const auto numberLines = [&bill](const QString &no) {
            bill.head.setValue(QStringLiteral("BillNo"), no);
            for (BillRow &l : bill.lines)
                l.setValue(QStringLiteral("BillNo"), no);
        };
        if (!drawNumber)
            numberLines(bill.billNo());
        if (!bill.isNew && !bill.readVersion.isEmpty()) {
            // The head row is touched first: it stays locked until the
            // commit, so of two workstations saving the same bill the
            // second one waits and then sees the first one's version.
            m_c.runCached(QStringLiteral("UPDATE ") + k.masterTable + QStringLiteral(" SET BillNo = BillNo WHERE BillNo = :BillNo"),
                          {{QStringLiteral("BillNo"), bill.billNo()}});
            if (StoredVersion(k, bill.billNo()) != bill.readVersion) {
                res.status = BillResult::Status::Refused;
                res.message = msg::ChangedElsewhere;
                return res; // the guard rolls back
            }
        }
        if (bill.isNew) {
            // The postings of a new bill do not read its rows, and only the
            // automatic assembly of a sale needs its number (asked for on
            // the way).
            bool drawn = false;
            const auto ownNumber = [&]() -> QString {
                if (drawNumber && !drawn) {
                    drawn = true;
                    // A failing statement throws with its own reason:
                    // the postings' queued writes travel with the draw.
                    numberLines(framework::DrawBillNo(m_c, k.billNoKind));
                }
                return bill.billNo();
            };
            m_posting.setOwnBillNo(ownNumber);
            const auto unset = qScopeGuard([this] { m_posting.setOwnBillNo({}); });
            runPostings(bill, Direction::Post, mode);
            if (ownNumber().isEmpty()) {
                res.status = BillResult::Status::Refused;
                res.message = msg::NoBillNo;
                return res; // the guard rolls back
            }
            res.billNo = bill.billNo();
            lines = bill.keyedLines();
            BillInserts::insertBill(m_c, *headInsert, bill.head, lineInsert.get(), lines);
        } else {
            res.billNo = bill.billNo();
            DeleteBill(k, res.billNo, mode);
            lines = bill.keyedLines();
            BillInserts::insertBill(m_c, *headInsert, bill.head, lineInsert.get(), lines);
            runPostings(bill, Direction::Post, mode);
        }
        const QString no = res.billNo;
        // The log line of a saved bill is part of its transaction: a bill
        // costs one commit.
        if (m_writeLog)
            framework::WriteLog(m_c, m_posting.operatorName(), SaveLogText(k, bill.isNew, no, {}));
        tx.commit();
    } catch (const db::DbError &e) {
        res.status = BillResult::Status::Failed;
        res.error = e.text();
        res.message = ShowSaveError(e);
    } catch (const PostingError &e) {
        res.status = BillResult::Status::Failed;
        res.error = e.text();
        res.message = ShowSaveError(e);
    }
    if (!res.ok() && drawNumber) {
        // The number went back with the rollback; the bill stays without one.
        bill.head.setValue(QStringLiteral("BillNo"), QVariant());
        for (BillRow &l : bill.lines)
            l.setValue(QStringLiteral("BillNo"), QVariant());
        res.billNo.clear();
    }
    if (!res.ok())
        log(SaveLogText(k, bill.isNew, res.billNo, res.error));
    if (res.ok())
        bill.isNew = false;
    return res;
}

void BillEngine::DeleteBill(const BillKind &kind, const QString &billNo, int mode)
{
    NegStockScope scope(m_posting, kind.negStockOnDelete);
    bool found = false;
    const Bill stored = LoadBill(kind, billNo, &found);
    if (found)
        runPostings(stored, Direction::Reverse, mode);
    const QVariantMap key{{QStringLiteral("BillNo"), billNo}};
    if (!kind.detailTable.isEmpty())
        m_c.runCached(QStringLiteral("DELETE FROM ") + kind.detailTable + QStringLiteral(" WHERE BillNo = :BillNo"), key);
    m_c.runCached(QStringLiteral("DELETE FROM ") + kind.masterTable + QStringLiteral(" WHERE BillNo = :BillNo"), key);
}

BillResult BillEngine::DeleteAction(const BillKind &kind, const QString &billNo)
{
    BillResult res;
    res.billNo = billNo;
    try {
        const Bill stored = LoadBill(kind, billNo);
        for (const BillCheck &check : kind.deleteRefusals)
            if (check.fails(m_c, stored)) {
                res.status = BillResult::Status::Refused;
                res.message = check.message;
                return res;
            }
        db::Transaction tx(m_c);
        DeleteBill(kind, billNo, 1);
        if (m_writeLog)
            framework::WriteLog(m_c, m_posting.operatorName(), QStringLiteral("删除单据:") + billNo);
        tx.commit();
    } catch (const db::DbError &e) {
        res.status = BillResult::Status::Failed;
        res.error = e.text();
        res.message = msg::DeleteFailed;
    } catch (const PostingError &e) {
        res.status = BillResult::Status::Failed;
        res.error = e.text();
        res.message = msg::DeleteFailed;
    }
    return res;
}

BillResult BillEngine::ApproveCheck(const QString &billNo)
{
    const BillKind &kind = billKind(QStringLiteral("Check"));
    BillResult res;
    res.billNo = billNo;
    try {
        db::Transaction tx(m_c);
        bool found = false;
        const Bill check = LoadBill(kind, billNo, &found);
        // Only the open check (counting, IsFinish -1) is approved: an
        // approved one would post its differences twice, a cancelled one is
        // gone.
        if (!found || check.head.integer(QStringLiteral("IsFinish")) != -1) {
            res.status = BillResult::Status::Refused;
            res.message = msg::CheckNotOpen;
            return res;
        }
        const int store = check.head.integer(QStringLiteral("StoreId"));
        m_posting.PostStock(store, check.goodsLines(), true);
        m_c.exec(QStringLiteral("UPDATE D_Check SET IsFinish = 1 WHERE BillNo = :BillNo"), {{QStringLiteral("BillNo"), billNo}});
        m_c.exec(QStringLiteral("DELETE FROM D_TmpStock WHERE StoreId = :StoreId"), {{QStringLiteral("StoreId"), store}});
        tx.commit();
    } catch (const db::DbError &e) {
        res.status = BillResult::Status::Failed;
        res.error = e.text();
    } catch (const PostingError &e) {
        res.status = BillResult::Status::Failed;
        res.error = e.text();
    }
    if (!res.ok()) {
        res.message = msg::CheckApproveFailed;
        log(msg::CheckApproveFailed + QStringLiteral("(") + kind.moduleName + QStringLiteral(") (") + billNo + QStringLiteral(")"));
    }
    return res;
}

Bill BillEngine::LoadBill(const BillKind &kind, const QString &billNo, bool *found)
{
    Bill b(kind);
    b.isNew = false;
    const QVariantMap key{{QStringLiteral("BillNo"), billNo}};
    db::KeptQuery &head = m_c.runCached(QStringLiteral("SELECT * FROM ") + kind.masterTable + QStringLiteral(" WHERE BillNo = :BillNo"), key);
    const QList<BillRow> heads = readRows(head, kind.masterTable);
    if (found)
        *found = !heads.isEmpty();
    if (heads.isEmpty())
        return b;
    b.head = heads.first();
    if (kind.detailTable.isEmpty())
        return b;
    db::KeptQuery &lines =
        m_c.runCached(QStringLiteral("SELECT * FROM ") + kind.detailTable + QStringLiteral(" WHERE BillNo = :BillNo ORDER BY ItemNo"), key);
    b.lines = readRows(lines, kind.detailTable);
    return b;
}

QString BillEngine::StoredVersion(const BillKind &kind, const QString &billNo)
{
    bool found = false;
    const Bill stored = LoadBill(kind, billNo, &found);
    if (!found)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    auto add = [&hash](const BillRow &row) {
        for (const QString &name : row.names()) {
            hash.addData(name.toLower().toUtf8());
            hash.addData(QByteArrayView("=", 1));
            const QVariant v = row.value(name);
            hash.addData(v.isNull() ? QByteArray("n") : QByteArray("v") + v.toString().toUtf8());
            hash.addData(QByteArrayView("\x1f", 1));
        }
        hash.addData(QByteArrayView("\n", 1));
    };
    add(stored.head);
    for (const BillRow &line : stored.lines)
        add(line);
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<Bill> BillEngine::MakeRed(const Bill &shown, QString *refusal) const
{
    const BillKind &k = shown.kind();
    if (!k.canReverse || shown.billNo().isEmpty())
        return std::nullopt;
    for (const BillCheck &check : k.redRefusals)
        if (check.fails(m_c, shown)) {
            if (refusal)
                *refusal = check.message;
            return std::nullopt;
        }
    Bill red(k);
    red.head = shown.head;
    red.head.setValue(QStringLiteral("BillNo"), QVariant());
    // A typed head amount (payments, receipts) is not summed from the
    // lines at the save: it is negated with them.
    if (k.headAmount == HeadAmount::Typed && !red.head.isEmpty(QStringLiteral("Amount")))
        red.head.setValue(QStringLiteral("Amount"), -red.head.money(QStringLiteral("Amount")));
    for (const char *c : LinkedHeadColumns)
        if (red.head.has(S(c)))
            red.head.setValue(S(c), 0);
    for (const BillRow &line : shown.lines) {
        if (line.isEmpty(QStringLiteral("BillNo"))) // filler lines
            continue;
        BillRow l = line;
        for (const char *c : QuantityColumns)
            if (l.has(S(c)) && !l.value(S(c)).isNull())
                l.setValue(S(c), -l.number(S(c)));
        for (const char *c : LinkedLineColumns)
            if (l.has(S(c)))
                l.setValue(S(c), 0);
        red.lines << l;
    }
    red.isNew = true;
    return red;
}

QString BillEngine::ShowSaveError(const db::DbError &e) const
{
    if (e.kind() == db::DbError::Kind::DuplicateKey)
        return msg::SaveFailed + msg::DuplicateBillNo;
    return msg::SaveFailed + e.text();
}

QString BillEngine::ShowSaveError(const PostingError &e) const
{
    return msg::SaveFailed + e.text();
}

QString BillEngine::SaveLogText(const BillKind &kind, bool isNew, const QString &billNo, const QString &error)
{
    if (error.isEmpty())
        return (isNew ? QStringLiteral("新增单据(") : QStringLiteral("修改单据(")) + kind.moduleName + QStringLiteral(") (") + billNo + QStringLiteral(")");
    return (isNew ? QStringLiteral("新增单据发生错误(") : QStringLiteral("修改单据发生错误(")) + kind.moduleName + QStringLiteral(") (") + billNo
        + QStringLiteral(") (错误原因:") + error + QStringLiteral(")");
}

void BillEngine::runPostings(const Bill &bill, Direction d, int mode)
{
    const BillKind &k = bill.kind();
    QList<const PostingStep *> last;
    for (const PostingStep *step : k.postingsOf(bill)) {
        if (step->newBillOnly && (d == Direction::Reverse || !bill.isNew))
            continue;
        if (step->modeOneOnly && mode != 1)
            continue;
        if (d == Direction::Reverse && step->reverseLast) {
            last << step;
            continue;
        }
        step->run(m_posting, bill, d);
    }
    for (const PostingStep *step : std::as_const(last))
        step->run(m_posting, bill, d);
}

void BillEngine::log(const QString &text)
{
    if (!m_writeLog)
        return;
    try {
        framework::WriteLog(m_c, m_posting.operatorName(), text);
    } catch (const db::DbError &) {
        // The bill is saved or rolled back already; a log line that cannot
        // be written does not change that outcome.
    }
}

} // namespace zg::bills
