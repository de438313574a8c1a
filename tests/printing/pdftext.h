#pragma once

// Reads the text of a PDF back with poppler's pdftotext (package
// poppler-utils), page by page: what a reader of the printed page sees.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zg::test {

inline bool havePdfToText()
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-v")});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit;
}

/// pdftotext names a glyph that a CJK font shares between an ideograph
/// and a radical by the radical's code point; these are read back as the
/// ideographs our texts use. NFKC turns the Kangxi radicals back.
inline QString ideographs(QString s)
{
    static const char16_t map[][2] = {{u'\u2ED4', u'门'}, {u'\u2EDA', u'页'}, {u'\u2ED3', u'长'}, {u'\u2EE2', u'马'},
                                      {u'\u2EC5', u'见'}, {u'\u2EC9', u'贝'}, {u'\u2ECB', u'车'}, {u'\u2EA0', u'民'},
                                      {u'\u2EC4', u'西'}, {u'\u2ED8', u'青'}, {u'\u2EE9', u'黄'}, {u'\u2ECF', u'阝'}};
    for (const auto &m : map)
        s.replace(QChar(m[0]), QChar(m[1]));
    for (QChar &c : s)
        if (c.unicode() >= 0x2F00 && c.unicode() <= 0x2FDF)
            c = QString(c).normalized(QString::NormalizationForm_KC).at(0);
    return s;
}

/// The text of every page, in reading order; pages split at form feeds.
inline QStringList pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                          QStringLiteral("-")});
    p.waitForFinished(60000);
    QStringList pages = ideographs(QString::fromUtf8(p.readAllStandardOutput())).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace zg::test
