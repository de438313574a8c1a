#include "backupmerge.h"

#include "db/backup.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/schema.h"
#include "framework/dbhelpers.h"

#include <QFileInfo>
#include <algorithm>

namespace zg::maintenance {

MergedRows mergeBackup(db::Connection &c, const QString &fileIn, const std::function<void(int)> &progress)
{
    auto report = [&](int p) {
        if (progress)
            progress(p);
    };
    const QString file = QFileInfo(fileIn).absoluteFilePath();
    if (!QFileInfo(file).isFile())
        throw db::DbError(QStringLiteral("指定的备份文件不存在！"));
    // A backup of an earlier version is read from its upgraded copy.
    const db::BackupSource checked(file);
    if (!checked.reason().isEmpty())
        throw db::DbError(QStringLiteral("不是有效的帐套备份文件（%1）").arg(checked.reason()));

    db::ServerSettings s;
    s.driver = db::Driver::Sqlite;
    s.server = QFileInfo(checked.path()).absolutePath();
    s.sqliteFile = checked.path();
    s.readOnly = true;
    db::Connection source;
    QString err;
    if (!source.open(s, QStringLiteral("backup"), &err))
        throw db::DbError(err);

    QList<const db::TableDef *> tables;
    for (const db::TableDef &t : db::Schema::account().tables())
        if (t.tableType < 2 && !t.primaryKey.isEmpty())
            tables << &t;
    // Lowest level first: a row's references are there before it.
    std::stable_sort(tables.begin(), tables.end(),
                     [](const db::TableDef *a, const db::TableDef *b) { return a->rlevel < b->rlevel; });

    MergedRows merged;
    report(0);
    db::Transaction tx(c);
    // The stock is the backup's: stock rows are figures, not records to add.
    c.exec(QStringLiteral("DELETE FROM D_Stock"));
    int done = 0;
    for (const db::TableDef *t : tables) {
        const int n = framework::ImportMissingRows(source, c, t->name, t->name);
        if (n > 0)
            merged.insert(t->name, n);
        report(95 * ++done / int(tables.size()));
    }
    tx.commit();
    report(100);
    return merged;
}

} // namespace zg::maintenance
