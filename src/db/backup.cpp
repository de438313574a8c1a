/*
 * Backs up, checks and restores account sets as SQLite files. backupAccountDatabase checks the
 * database and the destination, then writes a private temporary file beside the target: VACUUM
 * INTO on SQLite, or copyRows under a read snapshot otherwise. It checks that file as a restore
 * would and renames it into place. BackupSource validates a file with checkContent and, for an
 * older data version, upgrades a private copy whose path it hands out. restoreAccountDatabase
 * either places a new database through placeNewDatabase with loadBackupInto, or rebuilds the
 * tables of an existing one of ours in one transaction. copyRows is the shared copier, and its
 * Exactness decides how decimal values pass through BackupDecimals.
 */
#include "backup.h"

#include "accountdatabase.h"
#include "accountplacement.h"
#include "backupdecimals.h"
#include "backupreader.h"
#include "connection.h"
#include "dialect.h"
#include "schema.h"
#include "upgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <QHash>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <cstdio>

namespace zg::db {

using Ownership = Dialect::Ownership;

namespace {

ServerSettings fileSettings(const QString &file, bool readOnly)
{
    ServerSettings s;
    s.driver = Driver::Sqlite;
    s.server = QFileInfo(file).absolutePath();
    s.sqliteFile = QFileInfo(file).absoluteFilePath();
    s.readOnly = readOnly;
    return s;
}

std::unique_ptr<Connection> openFile(const QString &file, bool readOnly)
{
    // Opens the file as a SQLite connection and turns any open error into a DbError.
    auto c = std::make_unique<Connection>();
    QString err;
    if (!c->open(fileSettings(file, readOnly), QStringLiteral("backup"), &err))
        throw DbError(err);
    return c;
}

std::unique_ptr<Connection> openDatabase(Connection &server, const QString &dbName)
{
    auto c = std::make_unique<Connection>();
    QString err;
    if (!c->open(server.settings(), dbName, &err))
        throw DbError(err);
    return c;
}

QString tempSibling(const QString &file)
{
    const QFileInfo fi(file);
    // Builds a hidden name in the target's own folder, e.g. "/x/a.db" → "/x/.a.db.<8 hex>.tmp".
    // Keeping it in the same folder keeps the final rename on one file system.
    return fi.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp").arg(fi.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(8)));
}

void removeSqliteFile(const QString &path)
{
    // SQLite may leave WAL, shared-memory or rollback-journal files beside the main file, so all
    // of them are removed.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

/// Creates an empty file that only its owner may read.
bool createPrivateFile(const QString &path)
{
    // O_EXCL makes this fail when the name already exists, so an existing file is never reused.
    // The new file gets mode 0600.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

/// The name as typed resolved through every symbolic link, so that two
/// spellings of one folder compare equal.
QString canonicalFolder(const QString &folder)
{
    const QString c = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the cleaned absolute path
    // stands in for it.
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : c;
}

bool isInside(const QString &folder, const QString &parent)
{
    if (parent.isEmpty())
        return false;
    const QString f = canonicalFolder(folder);
    const QString p = canonicalFolder(parent);
    // The separator stops prefix look-alikes from matching, e.g. "/data/pg/sub" is inside
    // "/data/pg" but "/data/pgx" is not.
    return f == p || f.startsWith(p + QLatin1Char('/'));
}

QString columnList(const Dialect &d, const QList<const ColumnDef *> &cols)
{
    QStringList out;
    for (const ColumnDef *c : cols)
        out << d.schemaIdent(c->name);
    return out.join(QLatin1String(", "));
}

/// Rows that break a reference: the database's own check, whatever the
/// declarations the rows came with. SQLite only: PostgreSQL refuses them
/// while they are inserted.
void refuseBrokenReferences(Connection &c)
{
    if (c.driver() != Driver::Sqlite)
        return;
    QSqlQuery q = c.exec(QStringLiteral("PRAGMA foreign_key_check"));
    if (q.next())
        throw DbError(QStringLiteral("备份文件的数据不完整：表 %1 的数据引用了不存在的记录").arg(q.value(0).toString()));
}

// ------------------------------------------------------------ validation

/// What may be stored in a column of a backup: the SQL condition that is
/// true for a value that does not fit.
QString misfit(const ColumnDef &col)
{
    // Returns the condition for each declared type; for example, an Int column is flagged when
    // SQLite reports any storage class other than integer or NULL. A Date or DateTime value must
    // be text that date() or datetime() can read. A type the switch does not cover gets "0", which
    // never flags anything.
    const QString c = Dialect::quoteIdent(col.name);
    switch (col.type) {
    case ColType::Int:
    case ColType::BigInt:
    case ColType::Bit:
    case ColType::Identity:
        return QStringLiteral("typeof(%1) NOT IN ('integer', 'null')").arg(c);
    case ColType::Money:
    case ColType::Qty:
    case ColType::Price:
    case ColType::Rate:
    case ColType::Float:
        return QStringLiteral("typeof(%1) NOT IN ('integer', 'real', 'null')").arg(c);
    case ColType::Text:
    case ColType::Memo:
        return QStringLiteral("typeof(%1) NOT IN ('text', 'null')").arg(c);
    case ColType::Date:
        return QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) <> 'text' OR date(%1) IS NULL))").arg(c);
    case ColType::DateTime:
        return QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) <> 'text' OR datetime(%1) IS NULL))").arg(c);
    case ColType::Blob:
        return QStringLiteral("typeof(%1) NOT IN ('blob', 'text', 'null')").arg(c);
    }
    return QStringLiteral("0");
}

// Returns an empty string when the file's structure matches the schema, otherwise the first
// mismatch found. Every table in the file, apart from the decimals table, must be declared, and
// every declared table must be present with exactly the declared columns. Each column's type must
// equal the first word of the SQLite dialect's type and carry the same not-null flag. A single
// aggregate query per table then counts the values that misfit their column.
QString checkTables(BackupReader &r)
{
    const Dialect &lite = Dialect::of(Driver::Sqlite);
    QList<QStringList> present;
    // The escaped underscore is matched literally, so only SQLite's internal tables such as
    // sqlite_sequence are skipped.
    if (!r.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                               "ESCAPE '\\'"),
                &present))
        return QStringLiteral("不能读取表的清单");
    QSet<QString> names;
    for (const QStringList &row : std::as_const(present)) {
        if (row.value(0).compare(BackupDecimals::tableName(), Qt::CaseInsensitive) == 0)
            continue; // checked on its own, after the tables it refers to
        if (!Schema::account().table(row.value(0)))
            return QStringLiteral("含有本系统没有的表 %1").arg(row.value(0));
        names.insert(row.value(0).toLower());
    }
    for (const TableDef &t : Schema::account().tables()) {
        if (!names.contains(t.name.toLower()))
            return QStringLiteral("缺少表 %1").arg(t.name);
        QList<QStringList> info; // cid, name, type, notnull, default, pk
        if (!r.rows(QStringLiteral("PRAGMA table_info(%1)").arg(Dialect::quoteIdent(t.name)), &info))
            return QStringLiteral("不能读取表 %1 的结构").arg(t.name);
        QHash<QString, QStringList> cols;
        for (const QStringList &row : std::as_const(info)) {
            if (!t.column(row.value(1)))
                return QStringLiteral("表 %1 含有本系统没有的列 %2").arg(t.name, row.value(1));
            cols.insert(row.value(1).toLower(), row);
        }
        QStringList sums;
        for (const ColumnDef &col : t.columns) {
            const QStringList row = cols.value(col.name.toLower());
            if (row.isEmpty())
                return QStringLiteral("表 %1 缺少列 %2").arg(t.name, col.name);
            const QString wantType = lite.columnType(col).section(QLatin1Char(' '), 0, 0);
            // An identity column is expected without the not-null flag, even when it is declared
            // notNull.
            const bool wantNotNull = col.notNull && col.type != ColType::Identity;
            if (row.value(2).compare(wantType, Qt::CaseInsensitive) != 0 || (row.value(3) == QLatin1String("1")) != wantNotNull)
                return QStringLiteral("表 %1 的列 %2 类型不符").arg(t.name, col.name);
            sums << QStringLiteral("sum(CASE WHEN %1 THEN 1 ELSE 0 END)").arg(misfit(col));
        }
        QList<QStringList> counts;
        if (!r.rows(QStringLiteral("SELECT %1 FROM %2").arg(sums.join(QLatin1String(", ")), Dialect::quoteIdent(t.name)),
                    &counts))
            return QStringLiteral("不能读取表 %1").arg(t.name);
        // The aggregate returns one row whose i-th sum belongs to the i-th declared column,
        // matching the order of `sums`.
        for (int i = 0; i < t.columns.size() && !counts.isEmpty(); ++i)
            if (counts.first().value(i).toLongLong() > 0)
                return QStringLiteral("表 %1 的列 %2 含有类型不符的数据").arg(t.name, t.columns[i].name);
    }
    return {};
}

/// Older: the file is of an earlier version that this program upgrades;
/// every check that does not depend on the structure has passed.
enum class FileVersion { Current, Older };

// Returns an empty string for a usable file, otherwise a reason. The checks run in order: the file
// exists, it opens, its application id is ours, its integrity is intact, the four system tables
// are present and the version is readable, not newer and not unknown. After that come the
// structure (for a current version only), the decimals table when present, and references. Through
// `found` it reports whether the file needs upgrading.
QString checkContent(const QString &file, FileVersion *found = nullptr)
{
    if (!QFileInfo(file).isFile())
        return QStringLiteral("备份文件 %1 不存在").arg(file);
    BackupReader r(file);
    if (!r.isOpen())
        return QStringLiteral("不能打开文件");
    QString value;
    if (!r.one(QStringLiteral("PRAGMA application_id"), &value))
        return QStringLiteral("文件不是数据库");
    if (value.toLongLong() != kSqliteApplicationId)
        return QStringLiteral("文件不是本系统的帐套备份");
    if (!r.one(QStringLiteral("PRAGMA integrity_check"), &value) || value != QLatin1String("ok"))
        return QStringLiteral("文件已损坏");
    // The count must be exactly "4", one for each system table named in lower case.
    if (!r.one(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN "
                              "('s_version', 's_tables', 'b_billno', 's_accountinfo')"),
               &value)
        || value != QLatin1String("4"))
        return QStringLiteral("文件缺少帐套的系统表");
    // max() gives NULL when S_Version has no rows.
    if (!r.one(QStringLiteral("SELECT max(Version) FROM S_Version"), &value) || value.isNull())
        return QStringLiteral("文件没有数据版本");
    bool ok = false;
    const double version = value.toDouble(&ok);
    if (!ok)
        return QStringLiteral("文件的数据版本 %1 不可识别").arg(value);
    if (version > kSchemaVersion && versionState(version) == VersionState::Newer)
        return QStringLiteral("文件来自较新版本的程序（数据版本 %1），请先升级本程序").arg(value);
    const VersionState state = versionState(version);
    if (state == VersionState::Unknown)
        return QStringLiteral("文件的数据版本 %1 较旧，本程序不能恢复").arg(value);
    if (found)
        *found = state == VersionState::Older ? FileVersion::Older : FileVersion::Current;
    // The tables of an older version are checked once it is upgraded.
    const QString tables = state == VersionState::Older ? QString() : checkTables(r);
    if (!tables.isEmpty())
        return tables;
    // NOCASE matches the case-insensitive way checkTables skips the decimals table.
    if (!r.one(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = %1 COLLATE NOCASE")
                   .arg(Dialect::quoteText(BackupDecimals::tableName())),
               &value))
        return QStringLiteral("不能读取表的清单");
    if (value != QLatin1String("0")) {
        const QString decimals = BackupDecimals::check(r);
        if (!decimals.isEmpty())
            return decimals;
    }
    QList<QStringList> broken;
    if (!r.rows(QStringLiteral("PRAGMA foreign_key_check"), &broken))
        return QStringLiteral("不能检查数据的引用");
    if (!broken.isEmpty())
        return QStringLiteral("表 %1 的数据引用了不存在的记录").arg(broken.first().value(0));
    return {};
}

/// How decimals cross a copy: as the source hands them over, into a backup
/// file (doubles, plus the exact text of those a double loses), or out of
/// a backup file onto PostgreSQL (exact text).
enum class Exactness { Plain, IntoFile, FromFile };

/// The copy of a backup file's rows into `target`: exact on PostgreSQL;
/// SQLite keeps doubles, so it takes the file's numbers as they are.
Exactness fromFileOnto(const Connection &target)
{
    return target.driver() == Driver::Postgres ? Exactness::FromFile : Exactness::Plain;
}

/// Copies the rows of every declared account table from `src` into `dst`
/// (both hold every declared table and column). Returns how many exact
/// texts went into a backup file.
int copyRows(Connection &src, Connection &dst, Exactness how, const QList<TableDef> &tables = Schema::account().tables())
{
    // The exact texts of a backup file are read up front, and copying consumes them row by row.
    const Dialect &sd = src.dialect();
    const Dialect &dd = dst.dialect();
    BackupDecimals exact = how == Exactness::FromFile ? BackupDecimals::read(src) : BackupDecimals();
    for (const TableDef &t : tables) {
        QList<const ColumnDef *> cols;
        QStringList params;
        for (const ColumnDef &col : t.columns) {
            cols << &col;
            // The parameter number is taken before the append, so parameters run :c0, :c1, … in
            // column order.
            params << QStringLiteral(":c%1").arg(params.size());
        }
        // Rows with exact texts are found by their key in the file.
        const bool keyed = how == Exactness::FromFile && exact.has(t);
        // A keyed select appends the row key after the declared columns, where it is read at index
        // cols.size().
        const QString key = keyed ? QStringLiteral(", ") + BackupDecimals::rowKey(t) : QString();
        QSqlQuery in(src.db());
        in.setForwardOnly(true);
        // Exact decimals: numeric values arrive as text instead of doubles.
        in.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!in.exec(QStringLiteral("SELECT %1%2 FROM %3").arg(columnList(sd, cols), key, sd.schemaIdent(t.name))))
            src.fail(in.lastError());
        QSqlQuery out = dst.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(dd.schemaIdent(t.name), columnList(dd, cols), params.join(QLatin1String(", "))));
        QVariantMap values;
        bool any = false;
        while (in.next()) {
            const QString rowKey = keyed ? in.value(cols.size()).toString() : QString();
            for (int i = 0; i < cols.size(); ++i) {
                QVariant v = in.value(i);
                // Only columns with a scale (decimals) pass through BackupDecimals; a Plain copy
                // passes every value unchanged.
                if (cols[i]->scale() >= 0 && how == Exactness::IntoFile)
                    v = exact.toFile(*cols[i], v);
                else if (cols[i]->scale() >= 0 && how == Exactness::FromFile)
                    v = exact.fromFile(t, *cols[i], rowKey, v);
                values.insert(QStringLiteral("c%1").arg(i), v);
            }
            dst.run(out, values);
            if (how == Exactness::IntoFile)
                exact.rowWritten(dst, t, out.lastInsertId());
            any = true;
        }
        // The identity counter is reset only for tables that got rows.
        if (any && !t.identityColumn.isEmpty())
            dd.resetIdentity(dst, t.name, t.identityColumn);
    }
    // Every exact text in the file must have matched a row key; any left over make the copy fail.
    if (exact.unused() != 0)
        throw DbError(QStringLiteral("备份文件的精确数值有 %1 个不属于任何一行").arg(exact.unused()));
    return exact.written();
}

/// The declared tables as an account set of an earlier version holds them:
/// those it has, with the columns it has (in declared order and type) and
/// the indexes over those columns. Versions only ever added tables and
/// columns without changing a type; the upgrade checks that (a table or
/// column no version declares stops it).
QList<TableDef> tablesAsPresent(Connection &c)
{
    QSet<QString> present;
    for (const QString &t : c.dialect().tables(c))
        present.insert(t.toLower());
    QList<TableDef> out;
    for (const TableDef &declared : Schema::account().tables()) {
        if (!present.contains(declared.name.toLower()))
            continue;
        // A query that returns no rows still yields the column names the table has.
        QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(c.dialect().schemaIdent(declared.name)));
        QSet<QString> cols;
        for (int i = 0; i < q.record().count(); ++i)
            cols.insert(q.record().fieldName(i).toLower());
        TableDef t = declared;
        t.columns.clear();
        for (const ColumnDef &col : declared.columns)
            if (cols.contains(col.name.toLower()))
                t.columns << col;
        t.indexes.clear();
        // An index is kept only if all of its columns are present in the earlier version.
        for (const IndexDef &ix : declared.indexes) {
            bool all = true;
            for (const QString &col : ix.columns)
                all = all && cols.contains(col.toLower());
            if (all)
                t.indexes << ix;
        }
        out << t;
    }
    return out;
}

} // namespace

// An invalid file or a current one is used where it is. An older one is copied into a temporary
// folder owned by this object and upgraded there, so path() stays valid only as long as this
// object lives. The upgraded copy is checked again in full, and m_upgraded is set only when that
// check passes.
BackupSource::BackupSource(const QString &file)
{
    FileVersion version = FileVersion::Current;
    m_reason = checkContent(file, &version);
    if (!m_reason.isEmpty() || version == FileVersion::Current) {
        m_path = file;
        return;
    }
    m_dir = std::make_unique<QTemporaryDir>();
    const QString copy = m_dir->filePath(QStringLiteral("upgrade.db"));
    if (!m_dir->isValid() || !QFile::copy(file, copy)) {
        m_reason = QStringLiteral("不能复制文件以升级");
        return;
    }
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        auto c = openFile(copy, false);
        // DELETE journal mode keeps the copy in its single file, without WAL side files.
        c->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        upgradeAccountDatabase(*c);
    } catch (const DbError &e) {
        m_reason = QStringLiteral("升级文件的数据版本失败：%1").arg(e.text());
        return;
    }
    m_reason = checkContent(copy);
    m_path = copy;
    m_upgraded = m_reason.isEmpty();
}

BackupSource::~BackupSource() = default;

void loadBackupInto(Connection &target, const QString &file)
{
    // `checked` stays alive until the copy is done, so an upgraded temporary file still exists
    // while it is read.
    const BackupSource checked(file);
    if (!checked.reason().isEmpty())
        throw DbError(QStringLiteral("不是有效的帐套备份文件（%1）").arg(checked.reason()));
    auto source = openFile(checked.path(), true);
    // Deferred foreign keys let the tables fill in declared order, even when a row refers to one
    // copied later.
    if (target.driver() == Driver::Sqlite)
        target.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
    createAccountObjects(target);
    copyRows(*source, target, fromFileOnto(target));
    // Broken references are reported with the table's name before the caller commits.
    refuseBrokenReferences(target);
}

void copyAccountRows(Connection &src, Connection &dst)
{
    copyRows(src, dst, Exactness::Plain);
}

QString checkAccountDatabaseName(const QString &dbName)
{
    if (!isValidDatabaseName(dbName))
        return QStringLiteral("数据库名称不合法：%1").arg(dbName);
    if (isReservedDatabaseName(dbName))
        return QStringLiteral("数据库名称 %1 是保留的名称，不能用作帐套").arg(dbName);
    return {};
}

QString checkOurs(Connection &c, const QString &dbName)
{
    const QString bad = checkAccountDatabaseName(dbName);
    if (!bad.isEmpty())
        return bad;
    // A database with the pending mark is accepted as ours.
    switch (c.dialect().ownership(c, dbName)) {
    case Ownership::Absent:
        return QStringLiteral("数据库 %1 不存在").arg(dbName);
    case Ownership::Foreign:
        return QStringLiteral("数据库 %1 不是本系统的帐套").arg(dbName);
    case Ownership::Ours:
    case Ownership::Pending:
        break;
    }
    return {};
}

void backupAccountDatabase(Connection &c, const QString &dbName, const QString &fileIn)
{
    // Only an existing database of ours is backed up.
    const QString why = checkOurs(c, dbName);
    if (!why.isEmpty())
        throw DbError(why);
    const QString file = QFileInfo(fileIn).absoluteFilePath();
    const QFileInfo target(file);
    if (!target.absoluteDir().exists())
        throw DbError(QStringLiteral("文件夹 %1 不存在").arg(target.absolutePath()));
    if (target.isDir())
        throw DbError(QStringLiteral("%1 是文件夹").arg(file));
    // The server's own files must never be overwritten by a backup.
    const QString dataFolder = c.driver() == Driver::Sqlite ? c.settings().server : c.dialect().dataPath(c);
    if (isInside(target.absolutePath(), dataFolder))
        throw DbError(QStringLiteral("备份文件不能放在数据文件夹 %1 中").arg(dataFolder));

    const QString tmp = tempSibling(file);
    // The private file is made first, so the copy never exists with wider permissions, and a
    // leftover of the same name stops the backup.
    if (!createPrivateFile(tmp))
        throw DbError(QStringLiteral("不能写入备份文件 %1").arg(file));
    try {
        auto source = openDatabase(c, dbName);
        QMap<QString, qlonglong> counted;
        int exactTexts = 0;
        if (c.driver() == Driver::Sqlite) {
            // One read transaction: a consistent copy of the whole file.
            source->exec(QStringLiteral("VACUUM INTO %1").arg(Dialect::quoteText(tmp)));
            source->close();
            auto out = openFile(tmp, false);
            // checkContent requires this application id, and VACUUM INTO copies the source's
            // header values, so they are reset here.
            out->exec(QStringLiteral("PRAGMA application_id = %1").arg(kSqliteApplicationId));
            out->exec(QStringLiteral("PRAGMA user_version = 0"));
            out->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        } else {
            auto out = openFile(tmp, false);
            out->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            Transaction tx(*out);
            out->exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
            // An account set of an earlier version (one that has not been
            // upgraded yet, or is backed up before its upgrade) is written
            // as it is: its tables and columns, without views (a restore
            // upgrades it and makes them).
            const bool older = versionState(accountVersion(*source)) == VersionState::Older;
            // An older set is copied as it stands, with its own tables, columns and indexes, and
            // without views.
            const QList<TableDef> tables = older ? tablesAsPresent(*source) : Schema::account().tables();
            if (older) {
                for (const QString &sql : out->dialect().markAccountDatabase())
                    out->exec(sql);
                for (const TableDef &t : tables)
                    for (const QString &sql : out->dialect().createTable(t))
                        out->exec(sql);
            } else {
                createAccountObjects(*out);
            }
            {
                // Every table as of one moment, whatever is posted meanwhile.
                ReadSnapshot snapshot(*source);
                // The copy and the row counts come from one snapshot, so the counts match what was
                // copied.
                exactTexts = copyRows(*source, *out, Exactness::IntoFile, tables);
                for (const TableDef &t : tables)
                    counted.insert(t.name, source->scalar(QStringLiteral("SELECT count(*) FROM %1")
                                                               .arg(source->dialect().schemaIdent(t.name)))
                                               .toLongLong());
            }
            tx.commit();
        }
        // Success is only what restores: the file is checked as a restore
        // would check it, and holds every row that was read.
        const QString bad = checkContent(tmp);
        if (!bad.isEmpty())
            throw DbError(QStringLiteral("备份文件检查未通过（%1）").arg(bad));
        // `counted` is filled only on the non-SQLite path; the SQLite copy relies on checkContent
        // alone.
        if (!counted.isEmpty()) {
            auto check = openFile(tmp, true);
            for (auto it = counted.cbegin(); it != counted.cend(); ++it)
                if (check->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(Dialect::quoteIdent(it.key())))
                        .toLongLong()
                    != it.value())
                    throw DbError(QStringLiteral("备份文件检查未通过（表 %1 的行数不符）").arg(it.key()));
            // The decimals table must hold exactly as many rows as the exact texts copyRows
            // reported.
            if (exactTexts > 0
                && check->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(BackupDecimals::tableName())).toInt()
                       != exactTexts)
                throw DbError(QStringLiteral("备份文件检查未通过（表 %1 的行数不符）").arg(BackupDecimals::tableName()));
        }
    } catch (...) {
        removeSqliteFile(tmp);
        throw;
    }
    // The file is made owner-only again before it appears under its final name.
    QFile::setPermissions(tmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // rename replaces any existing target in one step, so the target is either the old file or the
    // complete new one.
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(file).constData()) != 0) {
        removeSqliteFile(tmp);
        throw DbError(QStringLiteral("不能写入备份文件 %1").arg(file));
    }
}

QString checkBackupFile(const QString &file)
{
    // Returns an empty string for a valid file. An older file is upgraded on a temporary copy just
    // to check it.
    const QString reason = BackupSource(file).reason();
    return reason.isEmpty() ? QString() : QStringLiteral("不是有效的帐套备份文件（%1）").arg(reason);
}

void restoreAccountDatabase(Connection &c, const QString &backupFile, const QString &dbName)
{
    const QString badName = checkAccountDatabaseName(dbName);
    if (!badName.isEmpty())
        throw DbError(badName);
    const BackupSource source(backupFile);
    if (!source.reason().isEmpty())
        throw DbError(QStringLiteral("不是有效的帐套备份文件（%1）").arg(source.reason()));
    const QString file = source.path();
    // The database this connection has open cannot be replaced; names are compared ignoring case.
    if (c.isOpen() && c.database().compare(dbName, Qt::CaseInsensitive) == 0)
        throw DbError(QStringLiteral("数据库 %1 正在使用").arg(dbName));

    const Dialect &d = c.dialect();
    switch (d.ownership(c, dbName)) {
    case Ownership::Foreign:
        throw DbError(QStringLiteral("数据库 %1 不是本系统的帐套，不能覆盖").arg(dbName));
    case Ownership::Absent: {
        Connection registry;
        QString err;
        if (!registry.open(c.settings(), QStringLiteral("msdb"), &err))
            throw DbError(err);
        // A missing database is built under a temporary name and moved into place. No registration
        // is needed here, so claim does nothing and isRegistered always says yes, which also keeps
        // clearLeftovers from dropping `dbName`.
        placeNewDatabase(
            c, registry, dbName, [](Connection *) {}, [&](Connection &t) { loadBackupInto(t, file); },
            [](const QString &) { return true; });
        return;
    }
    case Ownership::Ours:
    case Ownership::Pending:
        break;
    }
    auto target = openDatabase(c, dbName);
    // Old tables are dropped in the same transaction that builds the new
    // ones: a failure anywhere leaves the previous content in place.
    if (target->driver() == Driver::Sqlite)
        target->exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    {
        Transaction tx(*target);
        // Views go first, before the tables they select from.
        for (const QString &v : d.views(*target))
            target->exec(QStringLiteral("DROP VIEW %1").arg(Dialect::quoteIdent(v)));
        // On PostgreSQL, CASCADE also drops objects that depend on a table, such as foreign keys
        // from tables not yet dropped.
        const QString cascade = target->driver() == Driver::Postgres ? QStringLiteral(" CASCADE") : QString();
        for (const QString &t : d.tables(*target))
            target->exec(QStringLiteral("DROP TABLE IF EXISTS %1%2").arg(Dialect::quoteIdent(t), cascade));
        auto source = openFile(file, true);
        createAccountObjects(*target);
        copyRows(*source, *target, fromFileOnto(*target));
        refuseBrokenReferences(*target);
        tx.commit();
    }
    if (target->driver() == Driver::Sqlite)
        target->exec(QStringLiteral("PRAGMA foreign_keys=ON"));
}

} // namespace zg::db
