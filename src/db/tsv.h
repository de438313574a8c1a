#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zg::db {

/// A table of text read from a seed file: a header line of column names and
/// one row per line, tab-separated. `\N` is NULL; `\t`, `\n`, `\r` and `\\`
/// escape a tab, a newline, a carriage return and a backslash; lines
/// starting with '#' are comments.
struct TsvTable
{
    QStringList columns;
    QList<QVariantList> rows; ///< QString values, or a null QVariant for \N
};

/// Parses TSV text. Throws std::runtime_error naming `source` and the line
/// when a row has a different number of cells than the header.
TsvTable parseTsv(const QString &text, const QString &source);

/// A text as one TSV cell: backslashes, tabs, newlines and carriage returns
/// escaped as parseTsv reads them, so that a row stays one line.
QString tsvEscape(const QString &text);

} // namespace zg::db
