/*
 * Turns the readable text of a view file into a ViewFile and writes its field list as the JSON
 * kept in S_VTable.Fields. parseViewFile reads the lines once, moving between three sections: head
 * lines set type and name, lines after "sql" are gathered as the statement, and lines after
 * "fields" become ViewFileField entries. fieldsJson then emits those entries in the order they
 * were declared. Each parse error throws std::runtime_error naming the source and the 1-based line
 * number.
 */
#include "viewfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

namespace zg::db {

// Builds one object per field in list order, each one repeating the view id under ViewID; compact
// output keeps the whole array on a single line.
QString ViewFile::fieldsJson() const
{
    QJsonArray arr;
    int itemNo = 0;
    for (const ViewFileField &f : fields) {
        QJsonObject o;
        o.insert(QStringLiteral("ViewID"), id);
        // Pre-increment, so the first field gets ItemNo 1, the second 2, and so on.
        o.insert(QStringLiteral("ItemNo"), ++itemNo);
        o.insert(QStringLiteral("FieldName"), f.fieldName);
        o.insert(QStringLiteral("CFieldName"), f.caption);
        o.insert(QStringLiteral("FWidth"), f.width);
        o.insert(QStringLiteral("IsReadOnly"), f.readOnly);
        o.insert(QStringLiteral("IsVisible"), f.visible);
        o.insert(QStringLiteral("IsFix"), f.fix);
        o.insert(QStringLiteral("IsKey"), f.key);
        arr.append(o);
    }
    return QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Compact));
}

ViewFile parseViewFile(const QString &id, const QString &text, const QString &source)
{
    ViewFile v;
    v.id = id;
    // The section starts at Head; only the bare words "sql" and "fields" switch it, in any
    // direction, and a second "sql" appends to the same statement.
    enum class Section { Head, Sql, Fields } section = Section::Head;
    QStringList sql;
    const QStringList lines = text.split(QLatin1Char('\n'));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    auto fail = [&](int lineNo, const QString &why) {
        throw std::runtime_error(QStringLiteral("%1:%2: %3").arg(source).arg(lineNo).arg(why).toStdString());
    };
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Dropping the trailing CR lets files with CRLF line ends parse like LF files.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // In the SQL section blank lines are kept as part of the statement; a line that is just
        // "sql" or "fields" still switches sections even there.
        if (section != Section::Sql && (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))))
            continue;
        if (trimmed == QLatin1String("sql")) {
            section = Section::Sql;
            continue;
        }
        if (trimmed == QLatin1String("fields")) {
            section = Section::Fields;
            continue;
        }
        switch (section) {
        case Section::Head: {
            // The keyword ends at the first space: "type 基础数据" gives word "type" and rest "基础数据";
            // a tab instead of a space leaves the whole line as the word, which fails as unknown.
            const QString word = trimmed.section(QLatin1Char(' '), 0, 0);
            const QString rest = trimmed.section(QLatin1Char(' '), 1).trimmed();
            if (word == QLatin1String("type"))
                v.type = rest;
            else if (word == QLatin1String("name"))
                v.name = rest;
            else
                fail(i + 1, QStringLiteral("unknown line '%1'").arg(trimmed));
            break;
        }
        case Section::Sql:
            if (!trimmed.startsWith(QLatin1Char('#')))
                sql << line;
            break;
        case Section::Fields: {
            const QStringList cells = trimmed.split(blanks, Qt::SkipEmptyParts);
            ViewFileField f;
            f.fieldName = cells.value(0);
            // A line with only a field name gets "-", so its caption becomes the field name.
            f.caption = cells.value(1, QStringLiteral("-"));
            if (f.caption == QLatin1String("-"))
                f.caption = f.fieldName;
            bool ok = true;
            // A missing width is 0; "80" gives 80, while "8x" fails with the line number.
            f.width = cells.size() > 2 ? cells[2].toInt(&ok) : 0;
            if (!ok)
                fail(i + 1, QStringLiteral("width '%1' is not a number").arg(cells[2]));
            // Flags start at the fourth cell and are matched case-insensitively, so "Key" and
            // "HIDDEN" work too.
            for (int k = 3; k < cells.size(); ++k) {
                const QString flag = cells[k].toLower();
                if (flag == QLatin1String("key"))
                    f.key = true;
                else if (flag == QLatin1String("readonly"))
                    f.readOnly = true;
                else if (flag == QLatin1String("hidden"))
                    f.visible = false;
                else if (flag == QLatin1String("fix"))
                    f.fix = true;
                else
                    fail(i + 1, QStringLiteral("unknown flag '%1'").arg(cells[k]));
            }
            v.fields << f;
            break;
        }
        }
    }
    // Trimming the joined text removes leading and trailing blank lines, so SQL holding only
    // blanks counts as missing.
    v.sql = sql.join(QLatin1Char('\n')).trimmed();
    if (v.sql.isEmpty())
        throw std::runtime_error(QStringLiteral("%1: the view has no SQL").arg(source).toStdString());
    return v;
}

} // namespace zg::db
