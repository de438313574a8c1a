#pragma once
// Reads back the first worksheet of an .xlsx file written by the program,
// so tests compare cells instead of trusting the writer.
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <ostream>

namespace zg::test {

struct XlsxCell
{
    QString kind; ///< "n" number, "s" text, else the cell's own type
    QString value;
    bool operator==(const XlsxCell &o) const { return kind == o.kind && value == o.value; }
};

inline void PrintTo(const XlsxCell &c, std::ostream *os)
{
    *os << c.kind.toStdString() << ':' << c.value.toStdString();
}

/// One entry of the zip container, through the unzip program.
inline QByteArray unzipEntry(const QString &file, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, entry});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

/// The cells of the first worksheet by reference ("B3"); texts resolved
/// from the shared-string table or written inline.
inline QMap<QString, XlsxCell> readXlsxCells(const QString &file)
{
    QStringList shared;
    QXmlStreamReader ss(unzipEntry(file, QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    bool inSi = false;
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == QLatin1String("si")) {
            inSi = true;
            current.clear();
        } else if (ss.isStartElement() && ss.name() == QLatin1String("t") && inSi) {
            current += ss.readElementText();
        } else if (ss.isEndElement() && ss.name() == QLatin1String("si")) {
            shared << current;
            inSi = false;
        }
    }

    QMap<QString, XlsxCell> cells;
    QXmlStreamReader ws(unzipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    QString type;
    while (!ws.atEnd()) {
        ws.readNext();
        if (!ws.isStartElement())
            continue;
        if (ws.name() == QLatin1String("c")) {
            ref = ws.attributes().value(QLatin1String("r")).toString();
            type = ws.attributes().value(QLatin1String("t")).toString();
        } else if (ws.name() == QLatin1String("v")) {
            const QString v = ws.readElementText();
            if (type == QLatin1String("s"))
                cells.insert(ref, {QStringLiteral("s"), shared.value(v.toInt())});
            else if (type.isEmpty() || type == QLatin1String("n"))
                cells.insert(ref, {QStringLiteral("n"), v});
            else
                cells.insert(ref, {type, v});
        } else if (ws.name() == QLatin1String("t") && type == QLatin1String("inlineStr")) {
            cells.insert(ref, {QStringLiteral("s"), ws.readElementText()});
        }
    }
    return cells;
}

/// The cells' values only, for tests that do not care about cell kinds.
inline QMap<QString, QString> readXlsxTexts(const QString &file)
{
    QMap<QString, QString> out;
    const QMap<QString, XlsxCell> cells = readXlsxCells(file);
    for (auto it = cells.begin(); it != cells.end(); ++it)
        out.insert(it.key(), it.value().value);
    return out;
}

} // namespace zg::test
