#include "backup.h"

#include "accountdatabase.h"
#include "connection.h"
#include "dialect.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlField>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>
#include <sqlite3.h>

namespace zg::db {

namespace {

constexpr int kApplicationId = 1514619203; // 'ZGAC', see the SQLite dialect

ServerSettings fileSettings(const QString &file)
{
    ServerSettings s;
    s.driver = Driver::Sqlite;
    s.server = QFileInfo(file).absolutePath();
    s.sqliteFile = QFileInfo(file).absoluteFilePath();
    return s;
}

QString tempSibling(const QString &file)
{
    const QFileInfo fi(file);
    return fi.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp").arg(fi.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(8)));
}

void removeSqliteFile(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

// Lower-case names of the tables present in the current database of c.
QSet<QString> presentTables(Connection &c)
{
    QSet<QString> out;
    for (const QString &t : c.dialect().tables(c))
        out.insert(t.toLower());
    return out;
}

QStringList presentColumns(Connection &c, const QString &table)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
    const QSqlRecord r = q.record();
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i).toLower();
    return out;
}

} // namespace

void copyAccountRows(Connection &src, Connection &dst)
{
    const QSet<QString> srcTables = presentTables(src);
    for (const TableDef &t : Schema::account().tables()) {
        if (!srcTables.contains(t.name.toLower()))
            continue;
        const QStringList srcCols = presentColumns(src, t.name);
        QStringList cols, params;
        for (const ColumnDef &col : t.columns) {
            if (!srcCols.contains(col.name.toLower()))
                continue;
            cols << col.name;
            params << QStringLiteral(":c%1").arg(params.size());
        }
        if (cols.isEmpty())
            continue;
        QSqlQuery in(src.db());
        in.setForwardOnly(true);
        // Exact decimals: numeric values arrive as text instead of doubles.
        in.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!in.exec(QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1String(", ")), t.name)))
            src.fail(in.lastError());
        QSqlQuery out = dst.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(t.name, cols.join(QLatin1String(", ")), params.join(QLatin1String(", "))));
        QVariantMap values;
        bool any = false;
        while (in.next()) {
            for (int i = 0; i < cols.size(); ++i)
                values.insert(QStringLiteral("c%1").arg(i), in.value(i));
            dst.run(out, values);
            any = true;
        }
        if (any && !t.identityColumn.isEmpty())
            dst.dialect().resetIdentity(dst, t.name, t.identityColumn);
    }
}

void backupAccountDatabase(Connection &c, const QString &dbName, const QString &file)
{
    if (!isValidDatabaseName(dbName))
        throw DbError(QStringLiteral("数据库名称不合法：%1").arg(dbName));
    if (!c.dialect().databaseExists(c, dbName))
        throw DbError(QStringLiteral("数据库 %1 不存在").arg(dbName));
    const QFileInfo target(file);
    if (!target.absoluteDir().exists())
        throw DbError(QStringLiteral("文件夹 %1 不存在").arg(target.absolutePath()));
    const QString tmp = tempSibling(file);
    try {
        Connection source;
        QString err;
        if (!source.open(c.settings(), dbName, &err))
            throw DbError(err);
        if (c.driver() == Driver::Sqlite) {
            // A consistent copy of the whole file in one statement.
            source.exec(QStringLiteral("VACUUM INTO %1").arg(Dialect::quoteText(tmp)));
            source.close();
            Connection out;
            if (!out.open(fileSettings(tmp), QStringLiteral("backup"), &err))
                throw DbError(err);
            out.exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
            out.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        } else {
            Connection out;
            if (!out.open(fileSettings(tmp), QStringLiteral("backup"), &err))
                throw DbError(err);
            out.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            Transaction tx(out);
            createAccountObjects(out);
            {
                Transaction rd(source); // one snapshot of the source
                copyAccountRows(source, out);
                rd.commit();
            }
            tx.commit();
        }
    } catch (...) {
        removeSqliteFile(tmp);
        throw;
    }
    QFile::remove(file);
    if (!QFile::rename(tmp, file)) {
        removeSqliteFile(tmp);
        throw DbError(QStringLiteral("不能写入备份文件 %1").arg(file));
    }
}

QString checkBackupFile(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return QStringLiteral("备份文件 %1 不存在").arg(file);
    sqlite3 *h = nullptr;
    const QByteArray uri = QStringLiteral("file:%1?mode=ro&immutable=1")
                               .arg(QString::fromUtf8(QUrl::toPercentEncoding(QFileInfo(file).absoluteFilePath(), "/")))
                               .toUtf8();
    QString reason;
    if (sqlite3_open_v2(uri.constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        reason = QStringLiteral("不能打开文件");
    } else {
        auto one = [&](const char *sql, QString *text, qint64 *num) {
            sqlite3_stmt *st = nullptr;
            bool ok = sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
            if (ok && text)
                *text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            if (ok && num)
                *num = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            return ok;
        };
        qint64 appId = 0, tables = 0;
        QString check;
        if (!one("PRAGMA application_id", nullptr, &appId))
            reason = QStringLiteral("文件不是数据库");
        else if (appId != kApplicationId)
            reason = QStringLiteral("文件不是本系统的帐套备份");
        else if (!one("PRAGMA quick_check", &check, nullptr) || check != QLatin1String("ok"))
            reason = QStringLiteral("文件已损坏");
        else if (!one("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN "
                      "('s_version', 's_tables', 'b_billno', 's_accountinfo')",
                      nullptr, &tables)
                 || tables != 4)
            reason = QStringLiteral("文件缺少帐套的系统表");
    }
    sqlite3_close(h);
    return reason.isEmpty() ? QString() : QStringLiteral("不是有效的帐套备份文件（%1）").arg(reason);
}

void restoreAccountDatabase(Connection &c, const QString &file, const QString &dbName)
{
    if (!isValidDatabaseName(dbName))
        throw DbError(QStringLiteral("数据库名称不合法：%1").arg(dbName));
    const QString bad = checkBackupFile(file);
    if (!bad.isEmpty())
        throw DbError(bad);
    if (c.isOpen() && c.database().compare(dbName, Qt::CaseInsensitive) == 0)
        throw DbError(QStringLiteral("数据库 %1 正在使用").arg(dbName));

    const Dialect &d = c.dialect();
    const bool created = !d.databaseExists(c, dbName);
    if (created)
        d.createDatabase(c, dbName);
    try {
        Connection source;
        QString err;
        if (!source.open(fileSettings(file), QStringLiteral("backup"), &err))
            throw DbError(err);
        Connection target;
        if (!target.open(c.settings(), dbName, &err))
            throw DbError(err);
        // Old tables are dropped in the same transaction that builds the new
        // ones: a failure anywhere leaves the previous content in place.
        if (target.driver() == Driver::Sqlite)
            target.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        Transaction tx(target);
        for (const QString &v : d.views(target))
            target.exec(QStringLiteral("DROP VIEW %1").arg(v));
        const QString cascade = target.driver() == Driver::Postgres ? QStringLiteral(" CASCADE") : QString();
        for (const QString &t : d.tables(target))
            target.exec(QStringLiteral("DROP TABLE IF EXISTS %1%2").arg(t, cascade));
        createAccountObjects(target);
        copyAccountRows(source, target);
        tx.commit();
        if (target.driver() == Driver::Sqlite)
            target.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    } catch (...) {
        if (created) {
            try {
                d.dropDatabase(c, dbName);
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace zg::db
