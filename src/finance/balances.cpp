/*
 * Computes the balances at a start date for suppliers, clients and bank accounts and registers
 * them as named routines in db::Procedures. Each public function builds one statement that adds
 * the partner's or account's opening amount to the signed amounts of every bill dated before
 * :Start, the sign of payments and receipts coming from a CASE on their settlement style.
 * balances() inserts the optional id filter, binds the parameters, reads every row and renames the
 * columns. registerBalanceProcedures wraps each function with checks of the argument count and the
 * dates, and a static initializer calls it.
 */
#include "balances.h"

#include "db/connection.h"
#include "db/dberror.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zg::finance {

namespace {

// UTF-8 decoding keeps the Chinese literals in statements and messages intact.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

/// The id a condition names, or none for "1=1". The id column may carry
/// the alias "a." and must be the expected one.
std::optional<int> conditionId(const QString &condition, const QString &idColumn)
{
    // Empty text or "1=1" means all rows. "a.SupplierId = 3" yields 3; the column is compared
    // case-insensitively, so "supplierid=3" also passes, while "SupplierId=3 OR 1=1" fails the
    // pattern and throws. Only the captured number reaches the statement, as a bound value.
    const QString t = condition.trimmed();
    if (t.isEmpty() || t == S("1=1"))
        return std::nullopt;
    static const QRegularExpression re(S("^\\s*(?:a\\.)?(\\w+)\\s*=\\s*(-?\\d+)\\s*$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch() || m.captured(1).compare(idColumn, Qt::CaseInsensitive) != 0)
        throw db::DbError(S("条件“%1”无效：只能是 1=1 或 %2=编号").arg(t, idColumn));
    return m.captured(2).toInt();
}

QDate dateArgument(const QVariant &v, const char *name)
{
    // A QDate is taken as is; other values are trimmed and their first ten characters parsed, so
    // "2026-01-01 00:00:00" gives 2026-01-01 and "2026/01/01" throws, naming the argument.
    const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : QDate::fromString(v.toString().trimmed().left(10), S("yyyy-MM-dd"));
    if (!d.isValid())
        throw db::DbError(S("参数 %1 不是日期（YYYY-MM-DD）").arg(S(name)));
    return d;
}

// Column names are taken from the record before the rows are read; a result without rows still
// carries its columns.
db::ResultSet readAll(QSqlQuery &q)
{
    db::ResultSet r;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        r.columns << rec.fieldName(i);
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        r.rows << row;
    }
    return r;
}

/// The sign of a settlement style on the partner's balance.
const char *const BalanceSign = "CASE %1 WHEN '应付款' THEN -1 WHEN '预付冲应付' THEN -1 WHEN '应付转预付' THEN 1 "
                                "WHEN '直接付款' THEN -1 WHEN '应收款' THEN -1 WHEN '预收冲应收' THEN -1 "
                                "WHEN '应收转预收' THEN 1 WHEN '直接收款' THEN -1 ELSE 0 END";
/// The sign of a style on the account, payment side (receipts the other way).
const char *const AccountSign = "CASE %1 WHEN '应付款' THEN -1 WHEN '预付款' THEN -1 WHEN '直接付款' THEN -1 "
                                "WHEN '应收款' THEN 1 WHEN '预收款' THEN 1 WHEN '直接收款' THEN 1 ELSE 0 END";

/// Runs one of the statements; the columns are named as the routine
/// promises them (PostgreSQL hands them back in lower case).
db::ResultSet balances(db::Connection &c, const QString &sql, const QDate &start, std::optional<int> id,
                       const QStringList &columns)
{
    // With an id the filter " AND m.Id = :Id" goes in and Id is bound together with it; without
    // one %ID% vanishes, leaving "WHERE 1=1".
    QVariantMap p{{S("Start"), start}};
    QString text = sql;
    text.replace(S("%ID%"), id ? S(" AND m.Id = :Id") : QString());
    if (id)
        p.insert(S("Id"), *id);
    QSqlQuery q = c.exec(text, p);
    db::ResultSet r = readAll(q);
    // Replaces the driver's names with the promised ones by position, so the list must follow the
    // SELECT order.
    r.columns = columns;
    return r;
}

} // namespace

// Amount_Start = FirstPay + purchases − returns not refunded in cash (an IsRCash of NULL counts as
// not) + sign × payments. Example: FirstPay 100, purchase 500, non-cash return 50, a 直接付款 of 300
// (sign −1): 100 + 500 − 50 − 300 = 250; a style not in the CASE adds 0.
db::ResultSet PayTotal(db::Connection &c, const QDate &start, const QDate &, const QString &condition)
{
    const QString sign = S(BalanceSign).arg(S("PayStyle"));
    // The inner select names every key column Id, so the shared filter "m.Id = :Id" fits all three
    // routines.
    const QString sql = S("SELECT m.Id AS SupplierId, m.Code AS SupplierCode, m.Name AS SupplierName, "
                          "COALESCE(m.FirstPay, 0) + COALESCE((SELECT SUM(x.a) FROM ("
                          "  SELECT SupplierId AS p, Amount AS a FROM I_Buy WHERE BillDate < :Start"
                          "  UNION ALL SELECT SupplierId, -Amount FROM I_BReturn WHERE BillDate < :Start AND COALESCE(IsRCash, 0) <> 1"
                          "  UNION ALL SELECT SupplierId, ")
        + sign
        + S(" * Amount FROM I_Pay WHERE BillDate < :Start"
            ") x WHERE x.p = m.Id), 0) AS Amount_Start "
            "FROM (SELECT SupplierId AS Id, Code, Name, FirstPay FROM B_Supplier) m WHERE 1=1%ID% ORDER BY m.Code");
    return balances(c, sql, start, conditionId(condition, S("SupplierId")),
                    {S("SupplierId"), S("SupplierCode"), S("SupplierName"), S("Amount_Start")});
}

// The mirror of PayTotal: FirstReceive + sales on account − non-cash returns + sign × receipts; a
// 应收转预收 of 40 adds 40, a 直接收款 of 40 subtracts it.
db::ResultSet ChargeTotal(db::Connection &c, const QDate &start, const QDate &, const QString &condition)
{
    const QString sign = S(BalanceSign).arg(S("ChargeStyle"));
    const QString sql = S("SELECT m.Id AS ClientId, m.Code AS ClientCode, m.Name AS ClientName, "
                          "COALESCE(m.FirstReceive, 0) + COALESCE((SELECT SUM(x.a) FROM ("
                          "  SELECT ClientId AS p, Amount AS a FROM O_Sale1 WHERE BillDate < :Start"
                          "  UNION ALL SELECT ClientId, -Amount FROM O_SReturn WHERE BillDate < :Start AND COALESCE(IsRCash, 0) <> 1"
                          "  UNION ALL SELECT ClientId, ")
        + sign
        + S(" * Amount FROM O_Charge WHERE BillDate < :Start"
            ") x WHERE x.p = m.Id), 0) AS Amount_Start "
            "FROM (SELECT ClientId AS Id, Code, Name, FirstReceive FROM B_Client) m WHERE 1=1%ID% ORDER BY m.Code");
    return balances(c, sql, start, conditionId(condition, S("ClientId")),
                    {S("ClientId"), S("ClientCode"), S("ClientName"), S("Amount_Start")});
}

// Payment styles count −1 and receipt styles +1 on the account; cash returns to a supplier and
// cash sales add, cash refunds to clients and expenses subtract, and income adds. A transfer
// counts twice: FirstAmount 1000 with 200 moved out gives 800 here and +200 for the InBankId
// account.
db::ResultSet BankInOut(db::Connection &c, const QDate &start, const QDate &, const QString &condition)
{
    const QString paySign = S(AccountSign).arg(S("PayStyle"));
    const QString chargeSign = S(AccountSign).arg(S("ChargeStyle"));
    const QString sql = S("SELECT m.Id AS BankId, m.Code AS BankCode, m.Name AS BankName, "
                          "COALESCE(m.FirstAmount, 0) + COALESCE((SELECT SUM(x.a) FROM ("
                          "  SELECT BankId AS p, Amount AS a FROM I_BReturn WHERE BillDate < :Start AND IsRCash = 1"
                          "  UNION ALL SELECT BankId, Amount FROM O_Sale2 WHERE BillDate < :Start"
                          "  UNION ALL SELECT BankId, -Amount FROM O_SReturn WHERE BillDate < :Start AND IsRCash = 1"
                          "  UNION ALL SELECT BankId, ")
        + paySign + S(" * Amount FROM I_Pay WHERE BillDate < :Start UNION ALL SELECT BankId, ") + chargeSign
        + S(" * Amount FROM O_Charge WHERE BillDate < :Start"
            "  UNION ALL SELECT BankId, -Amount FROM C_Expense WHERE BillDate < :Start"
            "  UNION ALL SELECT BankId, Amount FROM C_Income WHERE BillDate < :Start"
            "  UNION ALL SELECT OutBankId, -Amount FROM C_BankInOut WHERE BillDate < :Start"
            "  UNION ALL SELECT InBankId, Amount FROM C_BankInOut WHERE BillDate < :Start"
            ") x WHERE x.p = m.Id), 0) AS Amount_Start "
            "FROM (SELECT BankId AS Id, Code, Name, FirstAmount FROM B_Bank) m WHERE 1=1%ID% ORDER BY m.Code");
    return balances(c, sql, start, conditionId(condition, S("BankId")),
                    {S("BankId"), S("BankCode"), S("BankName"), S("Amount_Start")});
}

// Each routine is registered under its own name; every call needs exactly three arguments: start
// date, end date and condition.
void registerBalanceProcedures()
{
    using Fn = db::ResultSet (*)(db::Connection &, const QDate &, const QDate &, const QString &);
    const std::pair<const char *, Fn> routines[] = {{"PayTotal", PayTotal}, {"ChargeTotal", ChargeTotal}, {"BankInOut", BankInOut}};
    for (const auto &[name, fn] : routines)
        db::Procedures::add(S(name), [fn](db::Connection &c, const QVariantList &args) {
            if (args.size() != 3)
                throw db::DbError(S("参数个数不对：需要开始日期、结束日期和条件"));
            // Both dates are checked in order before the routine runs, so the first bad one
            // throws; the condition is passed on as text for conditionId.
            return fn(c, dateArgument(args.at(0), "开始日期"), dateArgument(args.at(1), "结束日期"), args.at(2).toString());
        });
}

// Registered as soon as this unit is linked in.
static const bool s_registered = (registerBalanceProcedures(), true);

} // namespace zg::finance
