/*
 * Two maintenance commands over the account schema, each inside one db::Transaction.
 * clearAccountSet deletes every row of the chosen tables, highest reference level first. Without
 * master data it also writes the seed rows back through reseed and drops rights of missing
 * operators; in both cases it finally zeroes the client, supplier and bank balances.
 * deleteBillsInRange deletes the chosen bill kinds dated in a range and runs the bill consistency
 * check around the deletion. Differences that appear only afterwards are shifted into opening
 * balances where a Balance entry allows it, and whatever still disagrees is returned as text.
 */
#include "accountclear.h"

#include "bills/check.h"
#include "db/accountdatabase.h"
#include "db/connection.h"
#include "db/decimal.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/tsv.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace zg::maintenance {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// An empty callback is skipped, so callers may pass no progress function at all.
void report(const Progress &p, int percent)
{
    if (p)
        p(percent);
}

/// Writes again the seed rows of the tables in `tables` (lower-case names).
void reseed(db::Connection &c, const QSet<QString> &tables)
{
    // Each .tsv seed resource is matched to its table by the file name up to the first dot,
    // compared in lower case; a seed of a table that was not cleared is skipped, so its rows are
    // not doubled.
    const db::Schema &s = db::Schema::account();
    for (const QString &res : db::seedResources()) {
        if (!res.endsWith(QLatin1String(".tsv")))
            continue;
        const QString table = QFileInfo(res).fileName().section(QLatin1Char('.'), 0, 0);
        if (!tables.contains(table.toLower()))
            continue;
        QFile f(res);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("cannot read %1").arg(res).toStdString());
        const db::TsvTable rows = db::parseTsv(QString::fromUtf8(f.readAll()), res);
        // The file's table name must be a schema table, because the table pointer is dereferenced
        // without a check.
        db::insertRows(c, *s.table(table), rows.columns, rows.rows);
    }
}

} // namespace

void clearAccountSet(db::Connection &c, bool keepMasterData, const Progress &progress)
{
    const db::Schema &s = db::Schema::account();
    // tableType 0 tables are cleared in both modes and type 1 tables only without keepMasterData;
    // higher types are never cleared. B_PayType is excluded by name in both modes.
    const int maxType = keepMasterData ? 0 : 1;
    QList<const db::TableDef *> tables;
    for (const db::TableDef &t : s.tables())
        if (t.tableType <= maxType && t.name.compare(S("B_PayType"), Qt::CaseInsensitive) != 0)
            tables << &t;
    // Highest level first: a table refers only to tables of lower levels.
    std::stable_sort(tables.begin(), tables.end(),
                     [](const db::TableDef *a, const db::TableDef *b) { return a->rlevel > b->rlevel; });

    db::Transaction tx(c);
    report(progress, 0);
    // The top level plus one: tables on levels 3 down to 0 give 4. An empty list uses 1, so the
    // division below never divides by zero.
    const int levels = tables.isEmpty() ? 1 : tables.first()->rlevel + 1;
    QSet<QString> cleared;
    int lastLevel = -1;
    for (const db::TableDef *t : tables) {
        // Reported once per change of level, scaled into 0..80. With 4 levels, reaching level 2
        // reports 80 × (4 − 2) / 4 = 40.
        if (t->rlevel != lastLevel && lastLevel != -1)
            report(progress, 80 * (levels - t->rlevel) / levels);
        lastLevel = t->rlevel;
        // The dialect quotes the table name; cleared keeps lower-case names so that reseed refills
        // only the tables emptied here.
        c.exec(QStringLiteral("DELETE FROM %1").arg(c.dialect().schemaIdent(t->name)));
        cleared << t->name.toLower();
    }
    report(progress, 80);
    if (!keepMasterData) {
        // Reseeding runs after every delete, so seeded rows are not removed again.
        reseed(c, cleared);
        // Rights of operators that are gone would pass to a new operator
        // given the same code.
        c.exec(S("DELETE FROM S_UserRight WHERE NOT EXISTS "
                 "(SELECT 1 FROM B_Operator o WHERE o.Code = S_UserRight.UserCode)"));
    }
    // Runs in both modes, after any reseed, so seeded client, supplier or bank rows start at zero
    // too.
    c.exec(S("UPDATE B_Client SET FirstReceive = 0, PreReceive = 0, FirstPreReceive = 0, Receive = 0"));
    c.exec(S("UPDATE B_Supplier SET FirstPay = 0, PrePay = 0, FirstPrePay = 0, Payable = 0"));
    c.exec(S("UPDATE B_Bank SET FirstAmount = 0, Amount = 0"));
    tx.commit();
    report(progress, 100);
}

// Built once. Captions must equal the check-box texts exactly, because deleteBillsInRange matches
// them by equality; kinds with no line table carry an empty detail.
const QList<BillKindTables> &deletableBillKinds()
{
    static const QList<BillKindTables> kinds{
        {S("进货订单"), S("I_BOrder"), S("I_BOrderDetail")},
        {S("进货单"), S("I_Buy"), S("I_BuyDetail")},
        {S("进货退货单"), S("I_BReturn"), S("I_BReturnDetail")},
        {S("付款单"), S("I_Pay"), S("I_PayDetail")},
        {S("会员卡充值单"), S("PosVIPSaving"), {}},
        {S("销售订单"), S("O_SOrder"), S("O_SOrderDetail")},
        {S("销售单"), S("O_Sale1"), S("O_Sale1Detail")},
        {S("现款销售单"), S("O_Sale2"), S("O_Sale2Detail")},
        {S("销售退货单"), S("O_SReturn"), S("O_SReturnDetail")},
        {S("收款单"), S("O_Charge"), S("O_ChargeDetail")},
        {S("盘点单"), S("D_Check"), S("D_CheckDetail")},
        {S("仓库调拨单"), S("D_Move"), S("D_MoveDetail")},
        {S("组装/拆卸单"), S("D_Combine"), S("D_CombineDetail")},
        {S("其它出入库单"), S("D_InOut"), S("D_InOutDetail")},
        {S("领料单"), S("D_DrawItem"), S("D_DrawDetail")},
        {S("费用单"), S("C_Expense"), S("C_ExpenseDetail")},
        {S("其它收入单"), S("C_Income"), S("C_IncomeDetail")},
        {S("银行存取款单"), S("C_BankInOut"), {}},
        {S("POS单"), S("PosBill"), S("PosDetail")},
    };
    return kinds;
}

namespace {

/// The balances whose opening value takes over what deleted bills added.
struct Balance
{
    // Must equal a bills::Difference what text exactly; it is compared as a whole string.
    const char *what;    ///< the checker's "Table.Column"
    // Table, key column and opening column are pasted into SQL text, so they must be plain
    // identifiers.
    const char *table;
    const char *keyColumn;
    const char *opening;
};
// Only figures listed here have their new differences moved into an opening value; the what texts
// are all distinct, so at most one entry matches.
const Balance kBalances[] = {
    {"B_Supplier.Payable", "B_Supplier", "SupplierId", "FirstPay"},
    {"B_Client.Receive", "B_Client", "ClientId", "FirstReceive"},
    {"B_Bank.Amount", "B_Bank", "BankId", "FirstAmount"},
    {"B_Supplier.PrePay", "B_Supplier", "SupplierId", "FirstPrePay"},
    {"B_Client.PreReceive", "B_Client", "ClientId", "FirstPreReceive"},
};

// Identifies a difference by figure and record, leaving the amounts out, so a figure that already
// disagreed before the deletion is recognised afterwards even when its amounts changed.
QString differenceKey(const bills::Difference &d)
{
    return d.what + QLatin1Char('|') + d.key;
}

} // namespace

DeleteBillsResult deleteBillsInRange(db::Connection &c, const QStringList &captions, const QDate &from,
                                     const QDate &to, const Progress &progress)
{
    DeleteBillsResult result;
    report(progress, 5);
    // Invalid dates, an end before the start or no captions return a zero result without opening a
    // transaction.
    if (!from.isValid() || !to.isValid() || to < from || captions.isEmpty()) {
        report(progress, 100);
        return result;
    }
    db::Transaction tx(c);
    // What did not agree before is not this deletion's doing.
    QSet<QString> before;
    for (const bills::Difference &d : bills::checkAccount(c))
        before << differenceKey(d);

    // Whole days: from the start day's midnight up to the next day's after
    // the end, so that date-and-time columns (till bills) count too.
    const QVariantMap range{{S("from"), from}, {S("next"), to.addDays(1)}};
    // Both bounds are bound parameters: an end on the 31st gives a next of the 1st of the
    // following month, so the whole end day counts.
    const QString inRange = S("BillDate >= :from AND BillDate < :next");
    const auto &kinds = deletableBillKinds();
    int done = 0;
    // done counts every kind, including skipped ones, so progress moves evenly through the 19
    // kinds; the 10th reports 5 + 75 × 10 / 19 = 44.
    for (const BillKindTables &k : kinds) {
        ++done;
        if (!captions.contains(k.caption))
            continue;
        // Lines go first, chosen through their head's BillNo while the heads still exist to match.
        if (!k.detail.isEmpty())
            c.exec(QStringLiteral("DELETE FROM %1 WHERE BillNo IN (SELECT BillNo FROM %2 WHERE %3)")
                       .arg(k.detail, k.master, inRange),
                   range);
        // Counted before the delete, from the same range filter.
        result.bills += c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(k.master, inRange), range)
                            .toInt();
        c.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(k.master, inRange), range);
        report(progress, 5 + 75 * done / int(kinds.size()));
    }

    // Balances stay; their opening values take over the deleted bills' part.
    for (const bills::Difference &d : bills::checkAccount(c)) {
        if (before.contains(differenceKey(d)))
            continue;
        const Balance *b = nullptr;
        for (const Balance &candidate : kBalances)
            if (d.what == QLatin1String(candidate.what))
                b = &candidate;
        // New differences of other figures, such as stock, are not changed here; the final check
        // reports them.
        if (!b)
            continue;
        // The record id is the text after the first '=' of the key, read as an integer.
        const QVariant id = d.key.section(QLatin1Char('='), 1).toInt();
        const QVariantMap key{{S("id"), id}};
        const Money opening = Money::fromDb(
            c.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id").arg(QLatin1String(b->opening),
                                                                              QLatin1String(b->table),
                                                                              QLatin1String(b->keyColumn)),
                     key));
        // Computed in Money so the checker's doubles are converted once and added without drift.
        const Money shifted = opening + Money::fromDouble(d.stored) - Money::fromDouble(d.expected);
        c.exec(QStringLiteral("UPDATE %1 SET %2 = :v WHERE %3 = :id")
                   .arg(QLatin1String(b->table), QLatin1String(b->opening), QLatin1String(b->keyColumn)),
               {{S("v"), shifted.toDb()}, {S("id"), id}});
    }
    report(progress, 90);
    // A third check: whatever still disagrees and did not before is described for the operator;
    // differences found before the deletion are never listed.
    for (const bills::Difference &d : bills::checkAccount(c))
        if (!before.contains(differenceKey(d)))
            result.unexplained << bills::describe(d);
    tx.commit();
    report(progress, 100);
    return result;
}

} // namespace zg::maintenance
