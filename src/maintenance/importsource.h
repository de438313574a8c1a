#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>

namespace zg::db {
struct ServerSettings;
}

namespace zg::maintenance {

/// A source that cannot be read: the operator's message, in Chinese.
class ImportSourceError : public std::runtime_error
{
public:
    explicit ImportSourceError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// One table (sheet) of a source, read completely: the column names (the
/// sheet's first row) and the rows below it. A row holds one value per
/// column (missing cells are invalid QVariants); values are text, numbers
/// (qlonglong or double) or dates (QDate, QDateTime) as the source keeps
/// them.
struct SourceTable
{
    QString name;
    QStringList columns;
    QList<QVariantList> rows;
};

/// Where the rows of an import come from.
enum class SourceKind {
    Excel,      ///< .xlsx, or an old .xls
    Access,     ///< .mdb / .accdb
    SQLite,     ///< a SQLite database file (another account set's file or a backup)
    PostgreSQL, ///< a database on a PostgreSQL server
    Odbc,       ///< an ODBC data source, when Qt's ODBC driver is installed
};

/// What the source chooser gathered. Files use `file`; servers use the
/// connection fields (for ODBC `database` is the data source name).
struct SourceSpec
{
    SourceKind kind = SourceKind::Excel;
    QString file;
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;
};

/// A readable source: its tables and their rows. Opening reads what is
/// needed to list the tables; `read` reads one table completely. Both throw
/// ImportSourceError with a message for the operator (a file that is not of
/// its kind, a damaged file, a table without a header row ...).
class ImportSource
{
public:
    virtual ~ImportSource() = default;
    /// Table or sheet names in the source's order.
    virtual QStringList tables() const = 0;
    virtual SourceTable read(const QString &table) = 0;
};

/// Opens a source. Throws ImportSourceError when it cannot be opened
/// ("无法打开指定的数据源！请确认输入是否正确。" followed by the reason).
std::unique_ptr<ImportSource> openImportSource(const SourceSpec &spec);

/// The readers behind openImportSource, by kind; each throws
/// ImportSourceError with its own reason.
std::unique_ptr<ImportSource> openXlsxSource(const QString &file);
std::unique_ptr<ImportSource> openXlsSource(const QString &file);
std::unique_ptr<ImportSource> openMdbSource(const QString &file);
std::unique_ptr<ImportSource> openSqlSource(const SourceSpec &spec);

/// The other account sets of the server the program works on, as (name,
/// database) pairs in the registry's order; `currentDb` is left out.
/// Throws ImportSourceError when the registry cannot be read.
QList<QPair<QString, QString>> otherAccountSets(const db::ServerSettings &server, const QString &currentDb);
/// The source that reads an account set of that server.
SourceSpec accountSetSource(const db::ServerSettings &server, const QString &database);

/// Whether Qt's ODBC driver is installed (the chooser offers ODBC only then).
bool odbcAvailable();

/// The header row of a sheet as column names: trimmed texts; a sheet whose
/// first row is empty or holds a number or a repeated or empty name where a
/// later column has a name is refused ("表[…]的第一行不是字段名：…").
QStringList headerOf(const QString &table, const QVariantList &firstRow);

} // namespace zg::maintenance
