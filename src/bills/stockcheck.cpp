/*
 * Runs a store's stock check with the D_TmpStock snapshot and the D_Check bill. StartCheck stores
 * an open head (IsFinish -1) through BillEngine and copies the store's stock into the snapshot in
 * one transaction. OpenCheck, SnapshotQty and UncountedGoodsSql read that state while counting,
 * and ReadCollectorRecords parses counts from a collector file. ApproveOpenCheck completes the
 * lines, drops unchanged ones, saves and posts through BillEngine::ApproveCheck; CancelCheck
 * deletes the check and the snapshot. Database errors inside these transactions come back as a
 * Failed BillResult.
 */
#include "stockcheck.h"

#include "billkind.h"
#include "billmessages.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "posting.h"
#include "postingerror.h"

#include <QSet>
#include <QSqlQuery>

namespace zg::bills {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// A Refused result carrying only the message; its billNo stays empty even where the caller had
// already set one.
BillResult refused(const QString &message)
{
    BillResult r;
    r.status = BillResult::Status::Refused;
    r.message = message;
    return r;
}

} // namespace

QString OpenCheck(db::Connection &c)
{
    // MIN picks one number even if several heads are open; a null result, with no open head,
    // becomes an empty string.
    const QVariant no = c.scalar(S("SELECT MIN(BillNo) FROM D_Check WHERE IsFinish = -1"));
    return no.isNull() ? QString() : no.toString();
}

BillResult StartCheck(BillEngine &engine, int storeId, const QString &typeCode, const QDate &billDate)
{
    db::Connection &c = engine.connection();
    // These checks write nothing and run in order: a store must be chosen, no check may be open,
    // and the store may have no snapshot rows left over.
    if (storeId <= 0)
        return refused(CheckNoStore);
    if (!OpenCheck(c).isEmpty())
        return refused(CheckAlreadyOpen);
    if (c.scalar(S("SELECT COUNT(*) FROM D_TmpStock WHERE StoreId = :StoreId"), {{S("StoreId"), storeId}}).toInt() > 0)
        return refused(CheckStartRefusedStore);
    Bill check(billKind(S("Check")));
    check.head.setValue(S("BillDate"), billDate);
    check.head.setValue(S("StoreId"), storeId);
    check.head.setValue(S("IsFinish"), -1);
    BillResult res;
    try {
        db::Transaction tx(c);
        // The head is saved first and the snapshot copied after it in the same transaction; a save
        // that is not ok returns before tx.commit().
        res = engine.SaveBill(check, 0);
        if (!res.ok())
            return res;
        TakeSnapshot(c, storeId, typeCode);
        tx.commit();
    } catch (const db::DbError &e) {
        res.status = BillResult::Status::Failed;
        res.error = e.text();
        res.message = msg::SaveFailed + e.text();
    }
    return res;
}

void TakeSnapshot(db::Connection &c, int storeId, const QString &typeCode)
{
    // The columns by name: the snapshot is the store's book stock, the
    // goods' type chosen by its code's prefix (bound, compared by substring
    // so no character of a code acts as a wildcard).
    QString sql = S("INSERT INTO D_TmpStock (GoodsId, StoreId, Quantity, ValidDate, CPrice, Amount) "
                    "SELECT a.GoodsId, a.StoreId, a.Quantity, a.ValidDate, a.CPrice, a.Amount FROM D_Stock a "
                    "JOIN B_Goods b ON a.GoodsId = b.GoodsId WHERE a.StoreId = :StoreId");
    QVariantMap params{{S("StoreId"), storeId}};
    // A blank type code snapshots the whole store. Otherwise a prefix is compared with bound
    // values: "01" binds TypeLen 2 and takes TypeCode 0103 but not 1001. The inner JOIN leaves out
    // stock rows whose goods row is missing.
    const QString type = typeCode.trimmed();
    if (!type.isEmpty()) {
        sql += S(" AND SUBSTR(b.TypeCode, 1, :TypeLen) = :TypeCode");
        params.insert(S("TypeLen"), type.size());
        params.insert(S("TypeCode"), type);
    }
    c.exec(sql, params);
}

Qty SnapshotQty(db::Connection &c, int storeId, int goodsId, bool *found)
{
    QSqlQuery q = c.exec(S("SELECT Quantity FROM D_TmpStock WHERE GoodsId = :GoodsId AND StoreId = :StoreId"),
                         {{S("GoodsId"), goodsId}, {S("StoreId"), storeId}});
    const bool has = q.next();
    if (found)
        *found = has;
    // Only the first row is read; a goods absent from the snapshot gives a default Qty.
    return has ? Qty::fromDb(q.value(0)) : Qty();
}

QString UncountedGoodsSql()
{
    // The caller binds :StoreId and :BillNo. Counted means having a stored D_CheckDetail row, so
    // lines not yet saved do not hide a goods here.
    return S("SELECT c.Code, c.BarCode, c.Name, c.Unit1, c.Model, a.GoodsId, a.Quantity AS AccountQty, "
             "c.CPrice, a.Quantity * c.CPrice AS Amount FROM D_TmpStock a "
             "LEFT JOIN B_Goods c ON c.GoodsId = a.GoodsId "
             "WHERE a.StoreId = :StoreId AND NOT EXISTS (SELECT 1 FROM D_CheckDetail b "
             "WHERE b.GoodsId = a.GoodsId AND b.BillNo = :BillNo) ORDER BY c.Code");
}

int AddUncountedLines(db::Connection &c, Bill &check)
{
    // Counted goods come from the lines in memory, unlike UncountedGoodsSql, which looks at stored
    // lines.
    QSet<int> counted;
    for (const BillRow &l : check.goodsLines())
        counted.insert(l.integer(S("GoodsId")));
    QSqlQuery q = c.exec(S("SELECT a.GoodsId, a.Quantity, c.CPrice FROM D_TmpStock a "
                           "LEFT JOIN B_Goods c ON c.GoodsId = a.GoodsId WHERE a.StoreId = :StoreId "
                           "ORDER BY c.Code, a.GoodsId"),
                         {{S("StoreId"), check.head.integer(S("StoreId"))}});
    int added = 0;
    while (q.next()) {
        const int goods = q.value(0).toInt();
        if (counted.contains(goods))
            continue;
        const Qty book = Qty::fromDb(q.value(1));
        // Cost is rounded to 4 places before the amount: book 12 at 3.12346 uses 3.1235, giving
        // -37.482 before toCents.
        const Price cost = Price::fromDb(q.value(2)).roundedTo(4);
        BillRow &l = check.addLine();
        l.setValue(S("GoodsId"), goods);
        l.setValue(S("AccountQty"), book);
        l.setValue(S("RealQty"), Qty());
        l.setValue(S("Quantity"), -book);
        l.setValue(S("CPrice"), cost);
        l.setValue(S("Amount"), ((-book) * cost).toCents());
        ++added;
    }
    return added;
}

void DropUnchangedLines(Bill &check)
{
    QList<BillRow> kept;
    // Walks every line, not only goodsLines, so lines without a goods go too, as do lines whose
    // difference is zero.
    for (const BillRow &l : check.lines)
        if (!l.isEmpty(S("GoodsId")) && !l.qty(S("Quantity")).isZero())
            kept << l;
    check.lines = kept;
}

QList<CollectorRecord> ReadCollectorRecords(const QString &text, const QString &group, int *skipped)
{
    QList<CollectorRecord> out;
    int bad = 0;
    const QString wanted = group.trimmed();
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const int first = line.indexOf(QLatin1Char(','));
        const int second = first < 0 ? -1 : line.indexOf(QLatin1Char(','), first + 1);
        // A line with fewer than two commas counts as bad whatever its group, since the group
        // filter comes after this test; records of other groups are then skipped without counting.
        if (second < 0) {
            ++bad;
            continue;
        }
        if (!wanted.isEmpty() && line.left(first).trimmed() != wanted)
            continue;
        const QString code = line.mid(first + 1, second - first - 1).trimmed();
        // The quantity is everything after the second comma, so "A,001,1,5" hands "1,5" to
        // Qty::parse. With group "A", "A, 001 , 3" gives code 001 and 3, and "A,,3" counts as bad.
        const std::optional<Qty> q = Qty::parse(line.mid(second + 1).trimmed());
        if (code.isEmpty() || !q) {
            ++bad;
            continue;
        }
        out << CollectorRecord{code, *q};
    }
    if (skipped)
        *skipped = bad;
    return out;
}

BillResult CancelCheck(BillEngine &engine, const QString &billNo)
{
    db::Connection &c = engine.connection();
    BillResult res;
    res.billNo = billNo;
    try {
        db::Transaction tx(c);
        const QVariant state =
            c.scalar(S("SELECT IsFinish FROM D_Check WHERE BillNo = :BillNo"), {{S("BillNo"), billNo}});
        // A missing head (null) and a head other than -1 are both refused before anything is
        // deleted.
        if (state.isNull() || state.toInt() != -1)
            return refused(msg::CheckNotOpen);
        // Lines go before the head; the last delete empties D_TmpStock for every store, not only
        // the check's store.
        c.exec(S("DELETE FROM D_CheckDetail WHERE BillNo = :BillNo"), {{S("BillNo"), billNo}});
        c.exec(S("DELETE FROM D_Check WHERE BillNo = :BillNo"), {{S("BillNo"), billNo}});
        c.exec(S("DELETE FROM D_TmpStock"));
        tx.commit();
    } catch (const db::DbError &e) {
        res.status = BillResult::Status::Failed;
        res.error = e.text();
        res.message = msg::DeleteFailed;
    }
    return res;
}

BillResult ApproveOpenCheck(BillEngine &engine, const QString &billNo, bool countAll)
{
    db::Connection &c = engine.connection();
    BillResult res;
    res.billNo = billNo;
    try {
        db::Transaction tx(c);
        bool found = false;
        // Loading, completing, saving and approving all run inside this transaction and are
        // committed by one tx.commit().
        Bill check = engine.LoadBill(billKind(S("Check")), billNo, &found);
        if (!found || check.head.integer(S("IsFinish")) != -1)
            return refused(msg::CheckNotOpen);
        if (countAll)
            AddUncountedLines(c, check);
        DropUnchangedLines(check);
        // The head Amount is summed only after lines were added and dropped, so it matches the
        // lines that are saved; a failed save or approval returns before commit.
        check.head.setValue(S("Amount"), check.linesSum(S("Amount")));
        res = engine.SaveBill(check, 0);
        if (!res.ok())
            return res;
        res = engine.ApproveCheck(billNo);
        if (!res.ok())
            return res;
        tx.commit();
    } catch (const db::DbError &e) {
        res.status = BillResult::Status::Failed;
        res.error = e.text();
        res.message = msg::CheckApproveFailed;
    }
    return res;
}

} // namespace zg::bills
