/*
 * Fills the shared AppContext from an open account database. LoadAccountOptions makes sure the
 * options table and this set's row exist, copies the set's identity from the registry, then reads
 * the option flags. GetServerDateTime reads the database server's clock. Every query runs on the
 * connection as given, so it must already point at the account set's database.
 */
#include "appcontext.h"

#include "accountregistry.h"
#include "db/accountdatabase.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/showmsg.h"

namespace zg::app {

using db::Connection;

namespace {
const QString kNotFound = QStringLiteral("初始化帐套参数错误！原因：未找到指定帐套。");

bool hasTable(Connection &c, const QString &name)
{
    // Compared case-insensitively, since a server may report table names in another case
    // (PostgreSQL lowers unquoted names), and s_accountinfo must still count as present.
    for (const QString &t : c.dialect().tables(c))
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

bool LoadAccountOptions(Connection &c, AccountRegistry &registry, int accSetId, AppContext &ctx)
{
    // An account database from an older program may lack the options table.
    if (!hasTable(c, QStringLiteral("S_AccountInfo"))) {
        db::Transaction tx(c);
        // The dialect may need several statements for one table; the transaction commits only
        // after all of them have run.
        for (const QString &sql : c.dialect().createTable(*db::Schema::account().table(QStringLiteral("S_AccountInfo"))))
            c.exec(sql);
        tx.commit();
    }
    const QVariantMap id{{QStringLiteral("id"), accSetId}};
    // Seeds a row with Status 1 and the other columns at their defaults, so the SELECT below finds
    // a row even for a fresh set.
    if (!c.scalar(QStringLiteral("SELECT 1 FROM S_AccountInfo WHERE AccountId = :id"), id).isValid())
        c.exec(QStringLiteral("INSERT INTO S_AccountInfo (AccountId, Status) VALUES (:id, 1)"), id);

    // A missing registry row keeps the previous identity, but the options of
    // the open database are still read.
    const auto row = registry.byId(accSetId);
    if (row) {
        ctx.AccSetID = row->accSetId;
        ctx.AccSetName = row->accSetName;
        ctx.DBName = row->dbName;
        ctx.SQLPath = row->sqlPath;
        ctx.IsPos = row->isPos;
    } else {
        ShowMsg(kNotFound, MsgKind::Info);
    }

    QSqlQuery q = c.exec(QStringLiteral("SELECT Status, Preview, GetPrice, NegStock, SeleStore, BuyDispCPrice "
                                        "FROM S_AccountInfo WHERE AccountId = :id"),
                         id);
    if (!q.next()) {
        ShowMsg(kNotFound, MsgKind::Info);
        return false;
    }
    ctx.AccountStatus = q.value(0).toInt();
    // Flags are stored as integers and only the value 1 counts as true; GetPrice alone keeps its
    // number.
    ctx.Preview = q.value(1).toInt() == 1;
    ctx.GetPrice = q.value(2).toInt();
    ctx.NegStock = q.value(3).toInt() == 1;
    ctx.SeleStore = q.value(4).toInt() == 1;
    ctx.BuyDispCPrice = q.value(5).toInt() == 1;
    // True only when the registry knew the set; the options are loaded into ctx either way.
    return row.has_value();
}

QDateTime GetServerDateTime(Connection &c)
{
    // Relies on serverNowSql yielding text in exactly this format; any other text gives an invalid
    // QDateTime, not an error.
    const QString text = c.scalar(c.dialect().serverNowSql()).toString();
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace zg::app
