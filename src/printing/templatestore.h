#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace zg::db {
class Connection;
}

namespace zg::printing {

/// One row of M_Report.
struct StoredTemplate
{
    int rptId = 0;
    QString moduleId;
    QString rptName;
    QByteArray rptData;
};

/// The print templates of an account set (M_Report). Every statement runs
/// in the caller's unit of work: the store never opens a transaction.
/// Template bytes are stored and handed out unchanged; a template file is
/// RptData byte for byte. Database errors propagate as db::DbError.
class TemplateStore
{
public:
    explicit TemplateStore(db::Connection &c) : m_c(c) {}

    /// The module's templates in RptId order, with their bytes.
    QList<StoredTemplate> list(const QString &moduleId) const;
    std::optional<StoredTemplate> load(int rptId) const;
    /// Adds a template; returns its RptId.
    int insert(const QString &moduleId, const QString &name, const QByteArray &data);
    /// Replaces name and bytes; false when the row is gone.
    bool update(int rptId, const QString &name, const QByteArray &data);
    bool rename(int rptId, const QString &name);
    /// Deletes a template; false when the row is gone. The protection of
    /// "标准样式" is the caller's (isProtected).
    bool remove(int rptId);

    /// Adds the file's bytes as a template named after the file (folder
    /// left out, extension kept). Any file is accepted: a file that is no
    /// template shows its error when printed or designed. Throws
    /// ReportError when the file cannot be read.
    int importFile(const QString &moduleId, const QString &path);
    /// Writes the template's bytes to `path`. Throws ReportError when the
    /// template is gone or the file cannot be written.
    void exportFile(int rptId, const QString &path) const;

    /// "标准样式" may not be deleted.
    static bool isProtected(const QString &name);

private:
    db::Connection &m_c;
};

} // namespace zg::printing
