#pragma once

// Turns a new account set back into one of version 1.0, as far as the
// structure and the version go: without the tables and columns 1.1 added,
// without views, with a dictionary that lacks the modules of 1.1 and the
// version 1.0. For the tests of the start-up check; the upgrade itself is
// tested on a real 1.0 account set (tests/fixtures/upgrade-1.0).

#include "db/connection.h"
#include "db/dialect.h"

#include <QStringList>

namespace zg::test {

inline void makeVersion10(db::Connection &c)
{
    const bool pg = c.driver() == db::Driver::Postgres;
    db::Transaction tx(c);
    for (const QString &v : c.dialect().views(c))
        c.exec(QStringLiteral("DROP VIEW IF EXISTS %1%2").arg(v, pg ? QStringLiteral(" CASCADE") : QString()));
    for (const char *sql : {"DROP TABLE D_AdjustSPriceDetail", "DROP TABLE D_AdjustSPrice",
                            "ALTER TABLE B_Supplier DROP COLUMN FirstPrePay",
                            "ALTER TABLE B_Client DROP COLUMN FirstPreReceive",
                            "DELETE FROM S_Module WHERE ModuleCode = 'frmAdjustSPrice'",
                            "UPDATE S_Version SET Version = 1.0"})
        c.exec(QString::fromLatin1(sql));
    tx.commit();
}

inline bool hasTable(db::Connection &c, const QString &table)
{
    for (const QString &t : c.dialect().tables(c))
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace zg::test
