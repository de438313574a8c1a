/*
 * Reads and writes the seed-file TSV format. tsvEscape turns one text into one cell. parseTsv
 * splits text into lines and tab-separated cells, takes the first line that is neither blank nor a
 * comment as the header, and passes every later cell through unescape, which undoes tsvEscape and
 * reads \N as a null value.
 */
#include "tsv.h"

#include <stdexcept>

namespace zg::db {

namespace {
QVariant unescape(const QString &cell)
{
    // Only the exact two-character cell \N is NULL, and it is checked before any unescaping;
    // tsvEscape turns a text \N into \\N, which comes back as the text \N.
    if (cell == QLatin1String("\\N"))
        return QVariant();
    if (!cell.contains(QLatin1Char('\\')))
        return cell;
    QString out;
    out.reserve(cell.size());
    for (int i = 0; i < cell.size(); ++i) {
        if (cell[i] == QLatin1Char('\\') && i + 1 < cell.size()) {
            const QChar n = cell[++i];
            out += n == QLatin1Char('t')   ? QChar(QLatin1Char('\t'))
                   : n == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                   : n == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                           : n;
        } else {
            out += cell[i];
        }
    }
    return out;
}
} // namespace

// Each character is handled once, so a backslash is doubled before any escape is added and the two
// cannot be confused: a tab followed by the letter t becomes \tt.
QString tsvEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (ch == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (ch == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (ch == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += ch;
    }
    return out;
}

TsvTable parseTsv(const QString &text, const QString &source)
{
    TsvTable t;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Splitting on \n and chopping a trailing \r here reads files with either LF or CRLF line
        // ends.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        // Only the header's cells are trimmed; data cells keep their spaces.
        if (t.columns.isEmpty()) {
            for (const QString &c : cells)
                t.columns << c.trimmed();
            continue;
        }
        // i + 1 counts skipped lines too: a 3-cell row on the fifth line under a 4-column header
        // reports source:5: 3 cells, the header has 4.
        if (cells.size() != t.columns.size())
            throw std::runtime_error(QStringLiteral("%1:%2: %3 cells, the header has %4")
                                         .arg(source)
                                         .arg(i + 1)
                                         .arg(cells.size())
                                         .arg(t.columns.size())
                                         .toStdString());
        QVariantList row;
        row.reserve(cells.size());
        for (const QString &c : cells)
            row << unescape(c);
        t.rows << row;
    }
    return t;
}

} // namespace zg::db
