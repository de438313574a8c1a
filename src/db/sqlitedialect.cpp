#include "connection.h"
#include "dialect.h"
#include "schema.h"
#include "sqlfunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace zg::db {

namespace {

/// user_version of a database moved into place whose registration is not
/// known to have committed.
constexpr qint64 kPendingMark = 0x5A47504E; // 'ZGPN'

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(v.data());
    return nullptr;
}

QString fileOf(const QString &folder, const QString &database)
{
    return QDir(folder).filePath(database + QStringLiteral(".db"));
}

/// SQLite: the "server" is a data folder; every database is one file in it.
class SqliteDialect final : public Dialect
{
public:
    Driver driver() const override { return Driver::Sqlite; }
    QString qtDriver() const override { return QStringLiteral("QSQLITE"); }

    void configure(QSqlDatabase &db, const ServerSettings &s, const QString &database) const override
    {
        if (s.readOnly && !s.sqliteFile.isEmpty()) {
            // Immutable: SQLite neither locks nor writes the file, not even
            // a journal beside it.
            db.setDatabaseName(readOnlyUri(s.sqliteFile));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
            return;
        }
        db.setDatabaseName(s.sqliteFile.isEmpty() ? fileOf(s.server, database) : s.sqliteFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    }

    void afterOpen(QSqlDatabase &db) const override
    {
        QSqlQuery q(db);
        // Reports read a year of lines at a time: the file's pages mapped
        // into memory spare a read call per page. 64 MB of page cache
        // instead of SQLite's default 2 MB: a report's pages stay for the
        // next one, and a posting touches index pages all over a large
        // account set (lines by goods, stock, goods), which then stay too.
        q.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
        q.exec(QStringLiteral("PRAGMA cache_size=-65536"));
        if (db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"))) {
            if (sqlite3 *h = handleOf(db))
                registerSqliteFunctions(h);
            return;
        }
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        // A checkpoint every 4,000 WAL pages (16 MB) instead of 1,000: the
        // pages every posting changes (stock, goods, the ends of the bill
        // tables' indexes) are copied into the database once for four
        // times as many bills.
        q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=4000"));
        // Statistics are gathered from a sample of each index (see
        // beforeClose): a tenth of a second on a million bill lines.
        q.exec(QStringLiteral("PRAGMA analysis_limit=1000"));
        // The pragma answers with a row: released, so that no statement is
        // active while the functions below replace built-in ones.
        q.finish();
        if (sqlite3 *h = handleOf(db))
            registerSqliteFunctions(h);
    }

    void beforeClose(QSqlDatabase &db) const override
    {
        // SQLite keeps no statistics of its indexes unless asked; without
        // them its planner guesses, and on a large account set it read a
        // month of sales for a client summary through the client's index
        // (half a second instead of a tenth). "PRAGMA optimize" analyses
        // the tables this connection's statements used and that have no
        // statistics yet or have grown 25-fold since; what another
        // program's write lock holds up is left for another time.
        if (!db.isOpen() || db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY")))
            return;
        if (sqlite3 *h = handleOf(db)) {
            sqlite3_busy_timeout(h, 0);
            sqlite3_exec(h, "PRAGMA optimize", nullptr, nullptr, nullptr);
        }
    }

    bool prepareServer(const ServerSettings &s, const QString &database, QString *error) const override
    {
        if (!s.sqliteFile.isEmpty())
            return true;
        if (s.server.isEmpty()) {
            if (error)
                *error = QStringLiteral("没有指定数据文件夹");
            return false;
        }
        if (!QDir(s.server).exists()) {
            // The books of a shop: the folder we make is its owner's alone.
            if (!QDir().mkpath(s.server)) {
                if (error)
                    *error = QStringLiteral("不能创建数据文件夹 %1").arg(s.server);
                return false;
            }
            QFile::setPermissions(s.server, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        const QString registry = fileOf(s.server, QStringLiteral("msdb"));
        if (database.compare(QLatin1String("msdb"), Qt::CaseInsensitive) == 0 && !QFileInfo::exists(registry))
            createPrivateFile(registry);
        // Opening a missing file would create it: only the registry may come
        // into being that way, account databases are created explicitly.
        if (database.compare(QLatin1String("msdb"), Qt::CaseInsensitive) != 0
            && !QFileInfo::exists(fileOf(s.server, database))) {
            if (error)
                *error = QStringLiteral("数据库 %1 不存在").arg(database);
            return false;
        }
        return true;
    }

    bool databaseExists(Connection &c, const QString &name) const override
    {
        return QFileInfo::exists(fileOf(c.settings().server, name));
    }

    void createDatabase(Connection &c, const QString &name) const override
    {
        const QString path = fileOf(c.settings().server, name);
        if (QFileInfo::exists(path))
            throw DbError(QStringLiteral("数据库 %1 已存在").arg(name));
        removeStaleCompanions(path);
        // Exclusive: of two programs creating one name, one gets the file.
        if (!createPrivateFile(path))
            throw DbError(QStringLiteral("数据库 %1 已存在").arg(name));
        sqlite3 *h = nullptr;
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                       nullptr);
        if (rc == SQLITE_OK) {
            // Made by us, so ours: the mark that lets it be dropped later.
            sqlite3_exec(h, QStringLiteral("PRAGMA application_id = %1").arg(kSqliteApplicationId).toUtf8().constData(),
                         nullptr, nullptr, nullptr);
            sqlite3_exec(h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        }
        const QString msg = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString();
        sqlite3_close(h);
        if (rc != SQLITE_OK) {
            QFile::remove(path);
            throw DbError(QStringLiteral("不能创建数据库 %1：%2").arg(name, msg));
        }
    }

    void dropDatabase(Connection &c, const QString &name) const override
    {
        const QString path = fileOf(c.settings().server, name);
        if (!QFileInfo::exists(path))
            throw DbError(QStringLiteral("数据库 %1 不存在").arg(name));
        if (c.isOpen() && c.database().compare(name, Qt::CaseInsensitive) == 0)
            throw DbError(QStringLiteral("数据库 %1 正在使用").arg(name));
        // Refuse while another connection holds the database: an exclusive
        // lock is only granted when nobody else reads or writes it.
        sqlite3 *h = nullptr;
        int rc = sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK) {
            // Leaving WAL mode needs the only connection to the file; in WAL
            // mode an exclusive transaction alone would not notice idle
            // readers.
            rc = sqlite3_exec(h, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_close(h);
        if (rc != SQLITE_OK)
            throw DbError(QStringLiteral("数据库 %1 正在使用，不能删除").arg(name));
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        QFile::remove(path + QStringLiteral("-journal"));
        if (!QFile::remove(path))
            throw DbError(QStringLiteral("不能删除数据库文件 %1").arg(path));
    }

    QStringList databases(Connection &c) const override
    {
        QStringList out;
        const QStringList files = QDir(c.settings().server).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
        for (const QString &f : files) {
            const QString n = f.chopped(3);
            if (n.compare(QLatin1String("msdb"), Qt::CaseInsensitive) != 0 && isValidDatabaseName(n)
                && !n.startsWith(kBuildingPrefix, Qt::CaseInsensitive))
                out << n;
        }
        return out;
    }

    QString dataPath(Connection &c) const override
    {
        return QDir(c.settings().server).absolutePath() + QLatin1Char('/');
    }

    QString columnType(const ColumnDef &col) const override
    {
        switch (col.type) {
        case ColType::Int:
        case ColType::BigInt:
        case ColType::Bit:
            return QStringLiteral("INTEGER");
        case ColType::Identity:
            return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case ColType::Text:
        case ColType::Memo:
        case ColType::Date:
        case ColType::DateTime:
            return QStringLiteral("TEXT");
        case ColType::Money:
        case ColType::Qty:
        case ColType::Price:
        case ColType::Rate:
            return QStringLiteral("NUMERIC");
        case ColType::Float:
            return QStringLiteral("REAL");
        case ColType::Blob:
            return QStringLiteral("BLOB");
        }
        return QStringLiteral("TEXT");
    }

    Ownership ownership(Connection &c, const QString &name) const override
    {
        const QString path = fileOf(c.settings().server, name);
        if (!QFileInfo::exists(path))
            return Ownership::Absent;
        // The file's header, read as bytes: opening somebody else's database
        // through SQLite could change it (the last connection to close
        // copies the write-ahead log into the file). Our mark is written
        // before the file ever goes into WAL mode, and a pending mark is in
        // the header when the file is moved into place (it was checkpointed
        // then); a mark cleared later may still sit in the log, which only
        // matters for databases that are registered anyway.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return Ownership::Foreign;
        const QByteArray header = f.read(100);
        if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
            return Ownership::Foreign;
        auto bigEndian = [&](int offset) {
            const auto *b = reinterpret_cast<const unsigned char *>(header.constData() + offset);
            return qint64(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]));
        };
        if (bigEndian(68) != kSqliteApplicationId)
            return Ownership::Foreign;
        return bigEndian(60) == kPendingMark ? Ownership::Pending : Ownership::Ours;
    }

    void setPending(Connection &target, bool pending) const override
    {
        target.exec(QStringLiteral("PRAGMA user_version = %1").arg(pending ? kPendingMark : 0));
    }

    void lockAccountSets(Connection &) const override
    {
        // The registry's write transaction (BEGIN IMMEDIATE) is the lock.
    }

    QStringList buildingDatabases(Connection &c) const override
    {
        QStringList out;
        const QDir dir(c.settings().server);
        for (const QString &f : dir.entryList({kBuildingPrefix + QStringLiteral("*.db")}, QDir::Files, QDir::Name))
            if (isValidDatabaseName(f.chopped(3)))
                out << f.chopped(3);
        // A builder killed while SQLite wrote the new file's first pages can
        // leave its journal without the file: nothing else would remove it.
        for (const QString &f : dir.entryList({kBuildingPrefix + QStringLiteral("*.db-*")}, QDir::Files))
            removeStaleCompanions(dir.filePath(f.section(QLatin1Char('-'), 0, 0)));
        return out;
    }

    void finishBuilding(Connection &target) const override
    {
        // Leaving WAL mode checkpoints everything into the main file and
        // removes the log, which belongs to the file's old name.
        const QString mode = target.scalar(QStringLiteral("PRAGMA journal_mode=DELETE")).toString();
        target.close();
        if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            throw DbError(QStringLiteral("数据库仍在使用，不能完成创建"));
    }

    bool inUse(Connection &, const QString &) const override
    {
        return false; // dropping finds out at once
    }

    void moveDatabase(Connection &registry, const QString &from, const QString &to) const override
    {
        const QString src = fileOf(registry.settings().server, from);
        const QString dst = fileOf(registry.settings().server, to);
        removeStaleCompanions(dst);
        // link() never replaces an existing name: of two programs moving a
        // database into the same place, exactly one succeeds.
        if (::link(QFile::encodeName(src).constData(), QFile::encodeName(dst).constData()) != 0) {
            const int e = errno;
            throw DbError(e == EEXIST ? QStringLiteral("数据库 %1 已存在").arg(to)
                                      : QStringLiteral("不能移动数据库 %1：%2").arg(to, QString::fromLocal8Bit(strerror(e))));
        }
        ::unlink(QFile::encodeName(src).constData());
    }

    QStringList installFunctions() const override { return {}; }

    QStringList markAccountDatabase() const override
    {
        // 'ZGAC': tells an account database (and its backups) from any other
        // SQLite file.
        return {QStringLiteral("PRAGMA application_id = %1").arg(kSqliteApplicationId)};
    }

    QStringList tables(Connection &c) const override
    {
        return names(c, QStringLiteral("table"));
    }
    QStringList views(Connection &c) const override { return names(c, QStringLiteral("view")); }

    void resetIdentity(Connection &, const QString &, const QString &) const override
    {
        // AUTOINCREMENT keeps its counter in sqlite_sequence, which explicit
        // inserts already move forward.
    }

    void restrictToReading(Connection &c) const override
    {
        c.exec(QStringLiteral("PRAGMA query_only = 1"));
        // query_only leaves ATTACH, which would create a file anywhere.
        sqlite3 *h = handleOf(c.db());
        if (!h)
            throw DbError(QStringLiteral("连接没有打开"), DbError::Kind::ConnectionLost);
        sqlite3_set_authorizer(
            h,
            [](void *, int action, const char *, const char *, const char *, const char *) {
                return action == SQLITE_ATTACH || action == SQLITE_DETACH || action == SQLITE_PRAGMA ? SQLITE_DENY
                                                                                                      : SQLITE_OK;
            },
            nullptr);
    }

    QString beginTransaction() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    // In WAL mode a read transaction keeps the snapshot of its first read.
    QString beginSnapshot() const override { return QStringLiteral("BEGIN DEFERRED"); }
    QString serverNowSql() const override { return QStringLiteral("SELECT datetime('now', 'localtime')"); }

    QString jsonRows(const QString &alias, const QList<JsonField> &fields) const override
    {
        // Numbers come out as SQLite numbers; statements that store them
        // round them to their column's scale (RoundTo).
        QStringList columns;
        for (const JsonField &f : fields)
            columns << QStringLiteral("json_extract(value, '$.%1') AS %1").arg(f.key);
        return QStringLiteral("(SELECT %1 FROM json_each(?)) AS %2").arg(columns.join(QStringLiteral(", ")), alias);
    }
    // BEGIN IMMEDIATE already gave the writer the whole database.
    QString lockRowsForUpdate() const override { return {}; }

    DbError::Kind errorKind(const QString &nativeCode, const QString &text) const override
    {
        // Extended codes name the constraint; the plain SQLITE_CONSTRAINT
        // code covers NOT NULL, unique and foreign keys alike, so its text
        // decides.
        const int code = nativeCode.toInt();
        if (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE
            || (code == SQLITE_CONSTRAINT && text.contains(QLatin1String("UNIQUE constraint failed"))))
            return DbError::Kind::DuplicateKey;
        if (code == SQLITE_CONSTRAINT_FOREIGNKEY
            || (code == SQLITE_CONSTRAINT && text.contains(QLatin1String("FOREIGN KEY constraint failed"))))
            return DbError::Kind::ForeignKey;
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
            return DbError::Kind::Busy;
        return DbError::Kind::Other;
    }

    bool isConnectionLost(const QSqlDatabase &, const QSqlError &e) const override
    {
        const int code = e.nativeErrorCode().toInt() & 0xff;
        return code == SQLITE_IOERR || code == SQLITE_CANTOPEN || code == SQLITE_NOTADB;
    }

    void execBatch(Connection &c, const QString &sql) const override
    {
        sqlite3 *h = handleOf(c.db());
        if (!h)
            throw DbError(QStringLiteral("连接没有打开"));
        char *err = nullptr;
        const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            const QString msg = err ? QString::fromUtf8(err) : QStringLiteral("SQLite error %1").arg(rc);
            sqlite3_free(err);
            const int code = rc & 0xff;
            throw DbError(msg,
                          code == SQLITE_IOERR || code == SQLITE_CANTOPEN ? DbError::Kind::ConnectionLost
                                                                          : errorKind(QString::number(rc), msg),
                          QString::number(rc));
        }
    }

private:
    static QString readOnlyUri(const QString &file)
    {
        return QStringLiteral("file:%1?mode=ro&immutable=1")
            .arg(QString::fromUtf8(QUrl::toPercentEncoding(QFileInfo(file).absoluteFilePath(), "/")));
    }


    /// Creates an empty file only its owner may read (an empty file is an
    /// empty SQLite database); SQLite's logs beside it take its mode.
    static bool createPrivateFile(const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

    /// A log or shared-memory file without its database would be applied
    /// to a new database of the same name.
    static void removeStaleCompanions(const QString &path)
    {
        if (QFileInfo::exists(path))
            return;
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        QFile::remove(path + QStringLiteral("-journal"));
    }

    static QStringList names(Connection &c, const QString &type)
    {
        QStringList out;
        QSqlQuery q = c.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = :t AND name NOT LIKE "
                                            "'sqlite\\_%' ESCAPE '\\' ORDER BY name"),
                             {{QStringLiteral("t"), type}});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

} // namespace

const Dialect &sqliteDialect()
{
    static const SqliteDialect d;
    return d;
}

} // namespace zg::db
