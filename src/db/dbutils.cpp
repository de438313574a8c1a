/*
 * Thin wrappers over Connection, its dialect and the backup routines that report each outcome as a
 * boolean. Where the called code can throw DbError, the routine catches it and returns false;
 * GetServerDataPath has no such catch. Name checks (isValidDatabaseName, isReservedDatabaseName,
 * checkOurs) run before any statement reaches the server. RunSqlScript is the one routine that
 * reads a file: it splits it with splitSqlBatches and runs the pieces in order on the same
 * connection.
 */
#include "dbutils.h"

#include "showmsg.h"
#include "backup.h"
#include "connection.h"
#include "dialect.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace zg::db {

bool ConnectServer(Connection &c, const ServerSettings &s, const QString &catalog)
{
    return c.open(s, catalog);
}

bool TestServerConnection(const ServerSettings &s, const QString &catalog)
{
    Connection probe;
    return probe.open(s, catalog);
}

// CRLF is turned into \n first so that a GO line ending in CRLF still matches, and each kept line
// is joined again with \r\n. The empty element left by a trailing newline is dropped. Example:
// "a\r\ngo\r\nb\r\n" gives the lines a, go, b and the batches "a\r\n" and "b\r\n". Two GO lines in
// a row yield an empty batch.
QStringList splitSqlBatches(const QString &text)
{
    QStringList batches;
    QString buffer;
    QString content = text;
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = content.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        if (line.toUpper() == QLatin1String("GO")) {
            batches << buffer;
            buffer.clear();
        } else {
            buffer += line + QLatin1String("\r\n");
        }
    }
    if (!buffer.isEmpty())
        batches << buffer;
    return batches;
}

bool RunSqlScript(Connection &c, const QString &path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    QFile f(full);
    if (!f.exists()) {
        ShowMsgCaption(QStringLiteral("文件%1不存在!").arg(full), MsgKind::Info, QStringLiteral("提示"));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        ShowMsgCaption(QStringLiteral("执行SQL脚本文件错！原因：") + f.errorString(), MsgKind::Error, QString());
        return false;
    }
    const QStringList batches = splitSqlBatches(QString::fromUtf8(f.readAll()));
    for (const QString &b : batches) {
        // Blank batches, such as the one between two consecutive GO lines, are skipped rather than
        // sent to the server.
        if (b.trimmed().isEmpty())
            continue;
        try {
            c.execBatch(b);
        } catch (const DbError &e) {
            ShowMsgCaption(QStringLiteral("执行SQL脚本文件错！原因：") + e.text(), MsgKind::Error, QString());
            return false;
        }
    }
    return true;
}

bool CreateDatabase(Connection &c, const QString &name)
{
    // Bad or reserved names are refused here, before any statement is built from them.
    if (!isValidDatabaseName(name) || isReservedDatabaseName(name))
        return false;
    try {
        c.dialect().createDatabase(c, name);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool DropDatabase(Connection &c, const QString &name)
{
    if (!checkOurs(c, name).isEmpty())
        return false; // only account databases of ours are ever dropped
    try {
        c.dialect().dropDatabase(c, name);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool UseDatabase(Connection &c, const QString &name)
{
    return c.use(name);
}

bool BackupDatabase(Connection &c, const QString &name, const QString &file)
{
    try {
        backupAccountDatabase(c, name, file);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool RestoreDatabase(Connection &c, const QString &file, const QString &name, const QString &)
{
    try {
        restoreAccountDatabase(c, file, name);
        return true;
    } catch (const DbError &e) {
        ShowMsg(QStringLiteral("还原数据库失败！原因：") + e.text(), MsgKind::Error);
        return false;
    }
}

QString GetServerDataPath(Connection &c)
{
    // There is no catch here, so a DbError from the dialect reaches the caller.
    return c.dialect().dataPath(c);
}

bool DatabaseExists(Connection &c, const QString &name)
{
    // An invalid name answers false without a query. A DbError also gives false, so false covers
    // both an absent database and a failed check.
    if (!isValidDatabaseName(name))
        return false;
    try {
        return c.dialect().databaseExists(c, name);
    } catch (const DbError &) {
        return false;
    }
}

} // namespace zg::db
