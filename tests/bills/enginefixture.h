#pragma once

// Fixture of the posting tests: an account set with two stores, a supplier,
// two clients, a bank account and goods of every sort (stocked, not
// stocked, a combined goods with its material bill and two parts), plus
// builders for bills and readers for the figures the postings change.

#include "bills/bill.h"
#include "bills/billengine.h"
#include "bills/billkind.h"
#include "bills/check.h"
#include "common/testenv.h"
#include "db/connection.h"

#include <QVariantMap>

namespace zg::test {

// Master data ids of the fixture.
inline constexpr int Store1 = 11, Store2 = 12;
inline constexpr int Supplier = 11;
inline constexpr int Client = 11, CreditClient = 12;
inline constexpr int Bank = 11;
inline constexpr int Dept = 11;
inline constexpr int Pen = 11;     // 钢笔, stocked
inline constexpr int Service = 12; // 安装服务, not stocked
inline constexpr int GiftBox = 13; // 礼盒, combined and not stocked: 2 x PartA + 1 x PartB
inline constexpr int PartA = 14, PartB = 15;

class EngineTest : public BackendTest
{
protected:
    void SetUp() override;

    /// An engine of the operator "张三" with negative stock as given.
    bills::BillEngine engine(bool negStock = false) { return bills::BillEngine(*c, QStringLiteral("张三"), negStock); }

    /// A new bill of a kind with the head values given (BillDate defaults to
    /// 2026-12-01) and lines made by line().
    bills::Bill bill(const char *kind, const QVariantMap &head, const QList<QVariantMap> &lines) const;
    /// A line: goods, quantity, price, Amount = quantity x price (x
    /// discount / 100 when a Discount is given in `extra`).
    static QVariantMap line(int goods, double qty, double price, const QVariantMap &extra = {});

    /// Saves a bill and expects success; returns its number.
    QString save(bills::BillEngine &e, bills::Bill &b);
    QString save(bills::Bill &b);

    double stock(int goods, int store) const;
    bool hasStockRow(int goods, int store) const;
    double cost(int goods) const;
    double num(const QString &sql, const QVariantMap &params = {}) const;
    int count(const QString &table) const;

    /// Makes every UPDATE of `table` fail (a trigger raising an error).
    void failUpdatesOf(const QString &table);
    void dropFailTrigger(const QString &table);

    /// The consistency checker finds no difference.
    void expectConsistent();

    std::unique_ptr<db::Connection> c;
    QString dbName;
};

inline void EngineTest::SetUp()
{
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) // no PostgreSQL server: nothing to set up
        return;
    c = newAccountDatabase(QStringLiteral("engine"), &dbName);
    c->execBatch(QStringLiteral(
        "INSERT INTO B_Store (StoreId, Code, Name) VALUES (11, 'S1', '总仓'), (12, 'S2', '门店');"
        "INSERT INTO B_Department (DptId, Code, Name) VALUES (11, 'D1', '采购部');"
        "INSERT INTO B_Supplier (SupplierId, Code, Name, Payable, PrePay) VALUES (11, 'GYS1', '文具厂', 0, 0);"
        "INSERT INTO B_Client (ClientId, Code, Name, Credit, Receive, PreReceive) VALUES "
        "(11, 'KH1', '文具店', 0, 0, 0), (12, 'KH2', '小卖部', 100, 0, 0);"
        "INSERT INTO B_Bank (BankId, Code, Name, FirstAmount, Amount) VALUES (11, 'B11', '建设银行', 0, 0);"
        "INSERT INTO B_Goods (GoodsId, Code, Name, Unit1, CPrice, IsStock, IsCombine) VALUES "
        "(11, 'G11', '钢笔', '支', 0, 1, 0), (12, 'G12', '安装服务', '次', 0, 0, 0), "
        "(13, 'G13', '礼盒', '盒', 0, 0, 1), (14, 'G14', '笔芯', '支', 2, 1, 0), (15, 'G15', '包装盒', '个', 3, 1, 0);"
        "INSERT INTO D_MMaterial (BillNo, BillDate, GoodsId, Quantity) VALUES ('MM1', '2026-11-01', 13, 1);"
        "INSERT INTO D_MMaterialDetail (BillNo, ItemNo, GoodsId, Quantity) VALUES ('MM1', 1, 14, 2), ('MM1', 2, 15, 1);"));
}

inline bills::Bill EngineTest::bill(const char *kind, const QVariantMap &head, const QList<QVariantMap> &lines) const
{
    bills::Bill b(bills::billKind(QLatin1String(kind)));
    b.head.setValue(QStringLiteral("BillDate"), QStringLiteral("2026-12-01"));
    for (auto it = head.cbegin(); it != head.cend(); ++it)
        b.head.setValue(it.key(), it.value());
    for (const QVariantMap &l : lines) {
        bills::BillRow &r = b.addLine();
        for (auto it = l.cbegin(); it != l.cend(); ++it)
            r.setValue(it.key(), it.value());
    }
    return b;
}

inline QVariantMap EngineTest::line(int goods, double qty, double price, const QVariantMap &extra)
{
    QVariantMap m{{QStringLiteral("GoodsId"), goods},
                  {QStringLiteral("Code"), QStringLiteral("G%1").arg(goods)}, // a display column
                  {QStringLiteral("Quantity"), qty},
                  {QStringLiteral("Price"), price}};
    const double discount = extra.value(QStringLiteral("Discount"), 100).toDouble();
    m.insert(QStringLiteral("Amount"), qty * price * discount / 100.0);
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

inline QString EngineTest::save(bills::BillEngine &e, bills::Bill &b)
{
    const bills::BillResult r = e.SaveBill(b);
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    return r.billNo;
}

inline QString EngineTest::save(bills::Bill &b)
{
    bills::BillEngine e = engine();
    return save(e, b);
}

inline double EngineTest::stock(int goods, int store) const
{
    return num(QStringLiteral("SELECT Quantity FROM D_Stock WHERE GoodsId = :g AND StoreId = :s"),
               {{QStringLiteral("g"), goods}, {QStringLiteral("s"), store}});
}

inline bool EngineTest::hasStockRow(int goods, int store) const
{
    return c->scalar(QStringLiteral("SELECT COUNT(*) FROM D_Stock WHERE GoodsId = :g AND StoreId = :s"),
                     {{QStringLiteral("g"), goods}, {QStringLiteral("s"), store}})
               .toInt()
        > 0;
}

inline double EngineTest::cost(int goods) const
{
    return num(QStringLiteral("SELECT CPrice FROM B_Goods WHERE GoodsId = :g"), {{QStringLiteral("g"), goods}});
}

inline double EngineTest::num(const QString &sql, const QVariantMap &params) const
{
    const QVariant v = c->scalar(sql, params);
    return v.isNull() ? 0.0 : v.toDouble();
}

inline int EngineTest::count(const QString &table) const
{
    return c->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

inline void EngineTest::failUpdatesOf(const QString &table)
{
    if (GetParam() == Backend::Sqlite) {
        c->execBatch(QStringLiteral("CREATE TRIGGER zg_fail_%1 BEFORE UPDATE ON %1 BEGIN "
                                    "SELECT RAISE(ABORT, 'boom'); END;")
                         .arg(table));
    } else {
        c->execBatch(QStringLiteral("CREATE OR REPLACE FUNCTION zg_fail() RETURNS trigger LANGUAGE plpgsql AS "
                                    "$$ BEGIN RAISE EXCEPTION 'boom'; END $$;"
                                    "CREATE TRIGGER zg_fail_%1 BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION zg_fail();")
                         .arg(table));
    }
}

inline void EngineTest::dropFailTrigger(const QString &table)
{
    c->execBatch(GetParam() == Backend::Sqlite ? QStringLiteral("DROP TRIGGER zg_fail_%1;").arg(table)
                                               : QStringLiteral("DROP TRIGGER zg_fail_%1 ON %1;").arg(table));
}

inline void EngineTest::expectConsistent()
{
    const QList<bills::Difference> diffs = bills::checkAccount(*c);
    for (const bills::Difference &d : diffs)
        ADD_FAILURE() << bills::describe(d).toStdString();
}

} // namespace zg::test
