// Merging a backup into an account set: the rows it lacks are appended and
// its own rows kept, a second merge adds nothing, the stock is the backup's;
// a damaged file or a row that breaks a unique code changes nothing.
#include "common/testenv.h"
#include "db/backup.h"
#include "db/dberror.h"
#include "db/decimal.h"
#include "maintenance/backupmerge.h"
#include "maintenance/demodata.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace zg;
using namespace zg::test;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class BackupMerge : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QString name;
        // The database name is returned so the backup below can refer to it.
        auto shop = newAccountDatabase(S("mergesrc"), &name);
        maintenance::generateDemoData(*shop, QDate(2026, 11, 18));
        // The source's stock, goods count and first goods code are recorded before it is closed;
        // the tests compare against them after merging.
        stockOfBackup = stock(*shop);
        goodsOfBackup = count(*shop, S("B_Goods"));
        codeOfBackup = shop->scalar(S("SELECT Code FROM B_Goods ORDER BY GoodsId LIMIT 1")).toString();
        shop.reset();
        file = dir.filePath(S("分店.dat"));
        // Backs the source account set up by name into the file the tests merge from.
        db::backupAccountDatabase(msdb, name, file);
        c = newAccountDatabase(S("mergedst"));
        // A goods of the destination's own, which a merge must keep alongside the backup's.
        c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1) VALUES (9001, 'ZZ01', '本店自有货品', '个')"));
    }
    void TearDown() override
    {
        c.reset();
        BackendTest::TearDown();
    }
    static qlonglong count(db::Connection &db, const QString &table)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
    }
    static QStringList stock(db::Connection &db)
    {
        QStringList out;
        // Each stock row becomes "goods/store/quantity", with the quantity formatted through Qty,
        // for example "9001/900/5".
        for (QSqlQuery q = db.exec(S("SELECT GoodsId, StoreId, Quantity FROM D_Stock ORDER BY GoodsId, StoreId")); q.next();)
            out << QStringLiteral("%1/%2/%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(Qty::fromDb(q.value(2)).toString());
        return out;
    }

    QTemporaryDir dir;
    QString file;
    QStringList stockOfBackup;
    qlonglong goodsOfBackup = 0;
    QString codeOfBackup;
    std::unique_ptr<db::Connection> c;
};

ZG_BOTH_BACKENDS(BackupMerge);

TEST_P(BackupMerge, AppendsWhatIsMissingOnceAndTakesTheStock)
{
    QList<int> steps;
    // The result maps table names to the number of rows appended.
    const auto merged = maintenance::mergeBackup(*c, file, [&](int p) { steps << p; });
    EXPECT_GT(merged.value(S("O_Sale1")), 0);
    // The backup's goods plus the destination's own one.
    EXPECT_EQ(count(*c, S("B_Goods")), goodsOfBackup + 1);
    EXPECT_EQ(c->scalar(S("SELECT Name FROM B_Goods WHERE GoodsId = 9001")).toString(), S("本店自有货品"));
    // The stock equals the backup's rather than a sum, since the destination had no stock rows
    // here.
    EXPECT_EQ(stock(*c), stockOfBackup);
    EXPECT_EQ(steps.last(), 100);

    const qlonglong sales = count(*c, S("O_Sale1Detail"));
    // A second merge of the same file must report rows only for D_Stock; any other table in the
    // result is a failure.
    const auto again = maintenance::mergeBackup(*c, file);
    for (auto it = again.cbegin(); it != again.cend(); ++it)
        if (it.key() != QLatin1String("D_Stock"))
            ADD_FAILURE() << it.key().toStdString() << " " << it.value();
    EXPECT_EQ(count(*c, S("O_Sale1Detail")), sales);
    EXPECT_EQ(stock(*c), stockOfBackup);
}

TEST_P(BackupMerge, ARefusedFileOrRowChangesNothing)
{
    // An own store and stock row, so that a refused merge visibly leaves this stock as it was.
    c->exec(S("INSERT INTO B_Store (StoreId, Code, Name) VALUES (900, 'S900', '本店仓')"));
    c->exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (9001, 900, 5)"));
    const QStringList before = stock(*c);
    const QString cut = dir.filePath(S("截断.dat"));
    {
        QFile in(file), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        // A third of the backup file, giving a damaged file to merge.
        out.write(in.read(in.size() / 3));
    }
    EXPECT_THROW(maintenance::mergeBackup(*c, cut), db::DbError);
    // A file that does not exist must also raise DbError.
    EXPECT_THROW(maintenance::mergeBackup(*c, dir.filePath(S("没有.dat"))), db::DbError);

    // A goods of this account set has the code of one in the backup under
    // another id: the unique code refuses it, and the whole merge with it.
    ASSERT_FALSE(codeOfBackup.isEmpty());
    // The code moves onto 9001, which keeps its own id, so appending the backup's goods with that
    // code breaks the unique code.
    c->exec(S("UPDATE B_Goods SET Code = :c WHERE GoodsId = 9001"), {{S("c"), codeOfBackup}});
    EXPECT_THROW(maintenance::mergeBackup(*c, file), db::DbError);
    // Only the own goods remain and no sales were appended: the refused row rolled back the whole
    // merge.
    EXPECT_EQ(count(*c, S("B_Goods")), 1);
    EXPECT_EQ(count(*c, S("O_Sale1")), 0);
    EXPECT_EQ(stock(*c), before);
    // Confirms that the stock compared above is the own row, so the equality is not between two
    // empty lists.
    EXPECT_EQ(before, QStringList{S("9001/900/5")});
}

} // namespace
