/*
 * Reads and writes print templates as rows of M_Report through the shared connection, each method
 * running one parameterised statement. Rows come back as StoredTemplate values built by one helper
 * from the same four-column select, so list and load agree on column order. File import and export
 * go through insert and load, so a file's bytes and RptData are the same. Failures of file access
 * become ReportError with a message naming the path.
 */
#include "printing/templatestore.h"

#include "db/connection.h"
#include "printing/printmessages.h"
#include "printing/reporttemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>

namespace zg::printing {

namespace {

// The column order RptId, ModuleId, RptName, RptData must match both SELECT statements below.
StoredTemplate fromQuery(const QSqlQuery &q)
{
    return StoredTemplate{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toByteArray()};
}

} // namespace

QList<StoredTemplate> TemplateStore::list(const QString &moduleId) const
{
    QList<StoredTemplate> out;
    QSqlQuery q = m_c.exec(QStringLiteral("SELECT RptId, ModuleId, RptName, RptData FROM M_Report WHERE ModuleId = :m ORDER BY RptId"),
                           {{QStringLiteral("m"), moduleId}});
    while (q.next())
        out << fromQuery(q);
    return out;
}

std::optional<StoredTemplate> TemplateStore::load(int rptId) const
{
    QSqlQuery q = m_c.exec(QStringLiteral("SELECT RptId, ModuleId, RptName, RptData FROM M_Report WHERE RptId = :id"),
                           {{QStringLiteral("id"), rptId}});
    if (!q.next())
        return std::nullopt;
    return fromQuery(q);
}

int TemplateStore::insert(const QString &moduleId, const QString &name, const QByteArray &data)
{
    QSqlQuery q = m_c.exec(QStringLiteral("INSERT INTO M_Report (ModuleId, RptName, RptData) VALUES (:m, :n, :d) RETURNING RptId"),
                           {{QStringLiteral("m"), moduleId}, {QStringLiteral("n"), name}, {QStringLiteral("d"), data}});
    // RETURNING hands back the new key in the same statement; 0 is returned when no row came back.
    return q.next() ? q.value(0).toInt() : 0;
}

bool TemplateStore::update(int rptId, const QString &name, const QByteArray &data)
{
    QSqlQuery q = m_c.exec(QStringLiteral("UPDATE M_Report SET RptName = :n, RptData = :d WHERE RptId = :id"),
                           {{QStringLiteral("n"), name}, {QStringLiteral("d"), data}, {QStringLiteral("id"), rptId}});
    // numRowsAffected is 0 when no row has that RptId, so a template deleted meanwhile reports
    // false rather than being recreated.
    return q.numRowsAffected() > 0;
}

bool TemplateStore::rename(int rptId, const QString &name)
{
    QSqlQuery q = m_c.exec(QStringLiteral("UPDATE M_Report SET RptName = :n WHERE RptId = :id"),
                           {{QStringLiteral("n"), name}, {QStringLiteral("id"), rptId}});
    return q.numRowsAffected() > 0;
}

bool TemplateStore::remove(int rptId)
{
    QSqlQuery q = m_c.exec(QStringLiteral("DELETE FROM M_Report WHERE RptId = :id"), {{QStringLiteral("id"), rptId}});
    return q.numRowsAffected() > 0;
}

int TemplateStore::importFile(const QString &moduleId, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(msg::fileReadFailed(path));
    const QByteArray bytes = f.readAll();
    // A read error after a successful open is checked separately, so a partly read file is never
    // stored.
    if (f.error() != QFileDevice::NoError)
        throw ReportError(msg::fileReadFailed(path));
    // Only the file name becomes RptName: "d:/forms/bill.rpt" gives "bill.rpt".
    return insert(moduleId, QFileInfo(path).fileName(), bytes);
}

void TemplateStore::exportFile(int rptId, const QString &path) const
{
    const auto t = load(rptId);
    if (!t)
        throw ReportError(msg::templateMissing());
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, a short write or a failed commit leaves any existing file unchanged.
    if (!f.open(QIODevice::WriteOnly) || f.write(t->rptData) != t->rptData.size() || !f.commit())
        throw ReportError(msg::fileWriteFailed(path));
}

// The name is compared exactly, so a template renamed away from the standard name is no longer
// protected.
bool TemplateStore::isProtected(const QString &name) { return name == msg::standardName(); }

} // namespace zg::printing
