/*
 * Opens the sources an import reads rows from and checks them before use: openImportSource
 * validates the specification by kind and hands files to the Excel, Access or SQL readers.
 * SqlSource reads SQLite, PostgreSQL and ODBC databases through Qt's SQL drivers, on a connection
 * registered under its own name for each instance. Each source lists its tables when opened and
 * reads one table completely on request, giving rows as QVariant lists with nulls as invalid
 * values. headerOf turns a sheet's first row into column names, and otherAccountSets with
 * accountSetSource let an import read another account set of the same server.
 */
#include "importsource.h"

#include "db/connection.h"
#include "db/serversettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace zg::maintenance {

namespace {

// The common first part of the "cannot open" messages; a reason is appended after a line break.
QString cannotOpen()
{
    return QStringLiteral("无法打开指定的数据源！请确认输入是否正确。");
}

// Returns at most the first n bytes of the file, or nothing when it cannot be opened, so a
// signature check treats an unreadable file as not matching.
QByteArray head(const QString &file, int n)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(n);
}

/// Tables of a database reached through one of Qt's SQL drivers, on a
/// connection of its own (the program's connection is not touched). The
/// table names offered are the driver's own list; a table is read only
/// under a name of that list, quoted by the driver.
class SqlSource final : public ImportSource
{
public:
    // The connection name joins a prefix with a fresh UUID, so each source has a connection of its
    // own and several sources can be open beside the program's connection.
    explicit SqlSource(const SourceSpec &spec) : m_name(QStringLiteral("zg_import_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        QString driver;
        switch (spec.kind) {
        case SourceKind::SQLite: driver = QStringLiteral("QSQLITE"); break;
        case SourceKind::PostgreSQL: driver = QStringLiteral("QPSQL"); break;
        case SourceKind::Odbc: driver = QStringLiteral("QODBC"); break;
        // Only the three database kinds are read here; the other kinds have readers of their own.
        default: throw ImportSourceError(cannotOpen());
        }
        if (!QSqlDatabase::isDriverAvailable(driver))
            throw ImportSourceError(cannotOpen() + QStringLiteral("\n原因：没有安装该数据库的驱动程序。"));
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
        if (spec.kind == SourceKind::SQLite) {
            if (!QFileInfo(spec.file).isFile())
                throw ImportSourceError(cannotOpen() + QStringLiteral("\n原因：文件不存在。"));
            // A SQLite file must begin with its header text, so the file name alone is not taken
            // as proof.
            if (!head(spec.file, 16).startsWith(QByteArrayLiteral("SQLite format 3")))
                throw ImportSourceError(cannotOpen() + QStringLiteral("\n原因：该文件不是 SQLite 数据库。"));
            db.setDatabaseName(spec.file);
            // The source file is opened read-only, so an import cannot change the database it
            // reads.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        } else {
            db.setDatabaseName(spec.database);
            if (!spec.host.isEmpty())
                db.setHostName(spec.host);
            // A port of zero or less leaves the driver's default.
            if (spec.port > 0)
                db.setPort(spec.port);
            db.setUserName(spec.user);
            db.setPassword(spec.password);
            if (spec.kind == SourceKind::PostgreSQL)
                db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        }
        if (!db.open()) {
            const QString reason = db.lastError().text();
            // The handle is released before removeDatabase, since Qt keeps a connection in use
            // while any QSqlDatabase copy of it is alive.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw ImportSourceError(cannotOpen() + QStringLiteral("\n原因：") + reason);
        }
        // Only ordinary tables are listed, not views or system tables.
        m_tables = db.tables(QSql::Tables);
        if (spec.kind == SourceKind::SQLite) {
            // A file that only starts like a database fails here.
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("select count(*) from sqlite_master"))) {
                const QString reason = q.lastError().text();
                // Query and handle are released before the name is removed, for the same reason as
                // above.
                q = QSqlQuery();
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(m_name);
                throw ImportSourceError(cannotOpen() + QStringLiteral("\n原因：") + reason);
            }
            // Drops SQLite's internal tables, whose names begin with "sqlite_".
            m_tables.removeIf([](const QString &t) { return t.startsWith(QLatin1String("sqlite_")); });
        }
        // The names are sorted ignoring case, e.g. "b", "A", "c" becomes "A", "b", "c".
        std::sort(m_tables.begin(), m_tables.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    }

    ~SqlSource() override
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    QStringList tables() const override { return m_tables; }

    SourceTable read(const QString &table) override
    {
        // Only names from the listed tables are accepted, so the name put into the statement is
        // one the driver itself reported.
        if (!m_tables.contains(table))
            throw ImportSourceError(QStringLiteral("数据源中没有表[%1]！").arg(table));
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        QSqlQuery q(db);
        // Forward-only reading avoids caching the whole result; high precision keeps decimal
        // values as exact text instead of converting them to double.
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        const QString quoted = db.driver()->escapeIdentifier(table, QSqlDriver::TableName);
        if (!q.exec(QStringLiteral("select * from ") + quoted))
            throw ImportSourceError(QStringLiteral("读取表[%1]失败！原因：%2").arg(table, q.lastError().text()));
        SourceTable t;
        t.name = table;
        const QSqlRecord rec = q.record();
        // Column names come from the result record, in the table's column order.
        for (int i = 0; i < rec.count(); ++i)
            t.columns << rec.fieldName(i);
        while (q.next()) {
            QVariantList row;
            row.reserve(rec.count());
            for (int i = 0; i < rec.count(); ++i)
                row << (q.isNull(i) ? QVariant() : q.value(i));
            t.rows << row;
        }
        return t;
    }

private:
    QString m_name;
    QStringList m_tables;
};

} // namespace

// Only cells up to the last non-blank one form the header, so trailing blank cells are dropped.
// For example, "Code", "Name", "", "" gives two columns, while "Code", "", "Name" is refused
// because its second column has no name.
QStringList headerOf(const QString &table, const QVariantList &firstRow)
{
    QStringList names;
    int last = -1;
    for (int i = 0; i < firstRow.size(); ++i)
        if (!firstRow[i].toString().trimmed().isEmpty())
            last = i;
    const QString refused = QStringLiteral("表[%1]的第一行不是字段名：").arg(table);
    if (last < 0)
        throw ImportSourceError(refused + QStringLiteral("第一行是空的。请在第一行填写各列的名称。"));
    QSet<QString> seen;
    for (int i = 0; i <= last; ++i) {
        const QVariant &v = firstRow[i];
        const QString name = v.toString().trimmed();
        const int type = v.typeId();
        // A cell stored as a number or date means the sheet has no header row, even though its
        // text would not be empty.
        const bool number = type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int
                            || type == QMetaType::QDate || type == QMetaType::QDateTime;
        if (number)
            throw ImportSourceError(refused + QStringLiteral("第%1列是数值或日期“%2”。请在第一行填写各列的名称。")
                                                  .arg(i + 1)
                                                  .arg(name));
        if (name.isEmpty())
            throw ImportSourceError(refused + QStringLiteral("第%1列没有名称。").arg(i + 1));
        // Duplicates are found ignoring case, so "Code" and "code" clash; the names returned keep
        // their own case.
        if (seen.contains(name.toLower()))
            throw ImportSourceError(refused + QStringLiteral("列名“%1”重复。").arg(name));
        seen.insert(name.toLower());
        names << name;
    }
    return names;
}

// Opens the server's registry with no database name and lists its account sets in ID order,
// skipping the one whose database name equals currentDb ignoring case.
QList<QPair<QString, QString>> otherAccountSets(const db::ServerSettings &server, const QString &currentDb)
{
    db::Connection registry;
    QString error;
    // A failed open reports the driver's reason through error.
    if (!registry.open(server, QString(), &error))
        throw ImportSourceError(QStringLiteral("无法读取帐套列表！原因：") + error);
    QList<QPair<QString, QString>> out;
    try {
        for (QSqlQuery q = registry.exec(QStringLiteral("SELECT AccSetName, DBName FROM AccountSet ORDER BY AccSetID")); q.next();)
            if (q.value(1).toString().compare(currentDb, Qt::CaseInsensitive) != 0)
                out << qMakePair(q.value(0).toString(), q.value(1).toString());
    } catch (const db::DbError &e) {
        // Database errors from the query are rewrapped, so callers only have to catch
        // ImportSourceError.
        throw ImportSourceError(QStringLiteral("无法读取帐套列表！原因：") + e.text());
    }
    return out;
}

// Builds a specification that reads another account set with the server's own settings.
SourceSpec accountSetSource(const db::ServerSettings &server, const QString &database)
{
    SourceSpec spec;
    spec.database = database;
    if (server.driver == db::Driver::Sqlite) {
        spec.kind = SourceKind::SQLite;
        const QString folder = server.server.isEmpty() ? db::defaultDataFolder() : server.server;
        // A SQLite account set is a file named after its database in the data folder, e.g.
        // database "zg2" gives "zg2.db" in that folder.
        spec.file = QDir(folder).filePath(database + QStringLiteral(".db"));
    } else {
        // Any driver other than SQLite is read as PostgreSQL, with the server's host, port and
        // login.
        spec.kind = SourceKind::PostgreSQL;
        spec.host = server.host();
        spec.port = server.port();
        spec.user = server.login;
        spec.password = server.password;
    }
    return spec;
}

bool odbcAvailable()
{
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"));
}

std::unique_ptr<ImportSource> openSqlSource(const SourceSpec &spec)
{
    return std::make_unique<SqlSource>(spec);
}

std::unique_ptr<ImportSource> openImportSource(const SourceSpec &spec)
{
    // Shared check for the file kinds: a blank name asks the operator to enter one, and a name
    // that is not an existing file is refused.
    const auto fileChecked = [&](const QString &what) {
        if (spec.file.trimmed().isEmpty())
            throw ImportSourceError(QStringLiteral("请输入%1的文件名！").arg(what));
        if (!QFileInfo(spec.file).isFile())
            throw ImportSourceError(cannotOpen() + QStringLiteral("\n原因：文件“%1”不存在。").arg(spec.file));
    };
    switch (spec.kind) {
    case SourceKind::Excel: {
        fileChecked(QStringLiteral("EXCEL 文件"));
        // The Excel format is decided by the first bytes, not by the extension: one signature goes
        // to the .xlsx reader, the other to the .xls reader.
        const QByteArray magic = head(spec.file, 8);
        if (magic.startsWith(QByteArrayLiteral("PK\x03\x04")))
            return openXlsxSource(spec.file);
        if (magic.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")))
            return openXlsSource(spec.file);
        throw ImportSourceError(cannotOpen() + QStringLiteral("\n原因：该文件不是 EXCEL 文件（.xlsx 或 .xls）。"));
    }
    case SourceKind::Access:
        fileChecked(QStringLiteral("ACCESS 文件"));
        return openMdbSource(spec.file);
    case SourceKind::SQLite:
        fileChecked(QStringLiteral("数据库"));
        return openSqlSource(spec);
    case SourceKind::PostgreSQL:
    case SourceKind::Odbc:
        // Server kinds need a database name (for ODBC the data source name); the other connection
        // fields are checked only when the driver connects.
        if (spec.database.trimmed().isEmpty())
            throw ImportSourceError(QStringLiteral("请输入数据库名称！"));
        return openSqlSource(spec);
    }
    // Reached only for a kind value outside the cases above.
    throw ImportSourceError(cannotOpen());
}

} // namespace zg::maintenance
