/*
 * Rebuilds the FindCode search column of goods, clients and suppliers from their names. For each
 * table it reads every key and name first, then updates the rows one by one.
 */
#include "findcodes.h"

#include "db/connection.h"
#include "db/schema.h"
#include "framework/pinyin.h"

#include <QSqlQuery>

namespace zg::masterdata {

bool RegenerateFindCodes(db::Connection &c, QString *error)
{
    if (!framework::pinyinTableAvailable(error))
        return false;
    for (const char *name : {"B_Goods", "B_Client", "B_Supplier"}) {
        const db::TableDef *t = db::Schema::account().table(QLatin1String(name));
        const QString key = t->primaryKey.value(0);
        db::Transaction tx(c);
        QList<std::pair<QVariant, QString>> codes;
        {
            // The query lives in its own block, so it is finished before the updates run on the
            // same connection.
            QSqlQuery q = c.exec(QStringLiteral("SELECT %1, Name FROM %2").arg(key, t->name));
            while (q.next())
                codes.append({q.value(0), framework::MakeFindCode(q.value(1).toString())});
        }
        QSqlQuery update =
            c.prepare(QStringLiteral("UPDATE %1 SET FindCode = :code WHERE %2 = :key").arg(t->name, key));
        for (const auto &[id, code] : codes)
            c.run(update, {{QStringLiteral("code"), code}, {QStringLiteral("key"), id}});
        tx.commit();
    }
    return true;
}

} // namespace zg::masterdata
