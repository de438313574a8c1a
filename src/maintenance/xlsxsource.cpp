// Reads .xlsx workbooks: a zip archive (read with minizip) of XML parts
// (read with QXmlStreamReader). Only what an import needs is read: the
// sheet names and order (xl/workbook.xml and its relationships), shared
// strings, the number formats that mark a cell as a date (xl/styles.xml),
// and each sheet's cells: shared strings, inline strings, numbers,
// booleans, formula results and dates stored as serial numbers.
#include "importsource.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QXmlStreamReader>

#include <unzip.h>

namespace zg::maintenance {

namespace {

// Prefix of every error about an unreadable workbook. Callers append a detail in full-width
// parentheses, or just a full stop.
const QString kNotWorkbook = QStringLiteral("无法打开指定的数据源！请确认输入是否正确。\n原因：该文件不是 EXCEL 文件或已损坏");

// Owns one minizip handle for the life of the source. A null handle means unzOpen64 failed; isOpen
// reports it, and the XlsxSource constructor checks it before reading any part.
class Zip
{
public:
    explicit Zip(const QString &file) : m_zip(unzOpen64(QFile::encodeName(file).constData())) {}
    ~Zip()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    // Copying is deleted because the destructor closes the handle, so two copies would close it
    // twice.
    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;
    bool isOpen() const { return m_zip != nullptr; }

    /// The part's bytes; `found` false when the archive lacks it. A part
    /// that cannot be inflated (a damaged archive) throws.
    QByteArray part(const QString &name, bool *found = nullptr)
    {
        if (found)
            *found = false;
        // A missing part is not an error here. The caller decides from `found` whether it can do
        // without the part; the relationship, shared-string and style readers do without it.
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 0) != UNZ_OK)
            return {};
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            throw ImportSourceError(kNotWorkbook + QStringLiteral("（%1）。").arg(name));
        QByteArray out;
        char buf[65536];
        int n = 0;
        // Data is inflated in 64 KiB chunks. unzReadCurrentFile returns the byte count, 0 at the
        // end, and a negative code on a damaged stream, which ends the loop with n below zero.
        while ((n = unzReadCurrentFile(m_zip, buf, sizeof buf)) > 0)
            out.append(buf, n);
        // The current file is closed before the error check, so a throw after a failed read still
        // leaves no entry open.
        const int closed = unzCloseCurrentFile(m_zip);
        if (n < 0 || closed != UNZ_OK)
            throw ImportSourceError(kNotWorkbook + QStringLiteral("（%1）。").arg(name));
        if (found)
            *found = true;
        return out;
    }

private:
    unzFile m_zip;
};

QString attr(const QXmlStreamReader &x, const char *name)
{
    return x.attributes().value(QLatin1String(name)).toString();
}

/// The text of an <si> or <is> element: every <t> inside (rich-text runs
/// included), phonetic runs (<rPh>) left out.
QString stringItem(QXmlStreamReader &x)
{
    // The reader must be on the opening <si> or <is>. The loop stops at the matching end tag, so
    // the caller resumes after the whole item.
    const QString end = x.name().toString();
    QString text;
    // A depth rather than a flag, so <t> elements at any depth inside <rPh> are skipped.
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                text += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == end)
                break;
        }
    }
    return text;
}

/// Column index (0-based) of a cell reference such as "AB12".
int columnOf(const QString &ref)
{
    // Letters are read as base 26 with A=1. "AB12" gives 1*26+2 = 28, minus one is column 27.
    // Scanning stops at the first non-capital, and a reference without leading letters gives -1,
    // which the caller drops.
    int col = 0;
    for (QChar ch : ref) {
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            col = col * 26 + (ch.unicode() - 'A' + 1);
        else
            break;
    }
    return col - 1;
}

bool isDateFormat(int id, const QString &code)
{
    // Built-in ids in these ranges count as dates, whatever format code styles.xml gives them.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    // A custom format is a date when, outside quoted text and brackets, it
    // has a day, month or year letter.
    bool quoted = false, bracket = false;
    // Example: 0.00"day" has d and y only inside quotes, so it is no date, while dd/mm/yyyy is a
    // date.
    for (QChar ch : code) {
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && ch == QLatin1Char('['))
            bracket = true;
        else if (!quoted && ch == QLatin1Char(']'))
            bracket = false;
        else if (!quoted && !bracket) {
            const QChar l = ch.toLower();
            if (l == QLatin1Char('y') || l == QLatin1Char('d') || l == QLatin1Char('m'))
                return true;
        }
    }
    return false;
}

QVariant fromSerial(double serial, bool date1904)
{
    // The 1900 system counts from 1899-12-30, the 1904 system from 1904-01-01. Serial 2.25 in the
    // 1900 system gives 1900-01-01 plus 0.25*86400 = 21600 seconds, that is 06:00.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // floor keeps the fraction non-negative for negative serials: -0.5 gives day -1 and fraction
    // 0.5. A whole serial returns a QDate, a fractional one a QDateTime.
    const qint64 days = qint64(std::floor(serial));
    const double frac = serial - double(days);
    const QDate d = base.addDays(days);
    if (frac <= 0)
        return d;
    const int secs = int(std::llround(frac * 86400.0));
    return QDateTime(d, QTime(0, 0)).addSecs(secs);
}

// Parses the workbook-level parts once in the constructor and keeps the sheet list, shared strings
// and per-style date flags. read() then parses one sheet part on demand against that state.
class XlsxSource final : public ImportSource
{
public:
    explicit XlsxSource(const QString &file) : m_zip(file)
    {
        if (!m_zip.isOpen())
            throw ImportSourceError(kNotWorkbook + QStringLiteral("。"));
        bool found = false;
        const QByteArray workbook = m_zip.part(QStringLiteral("xl/workbook.xml"), &found);
        if (!found)
            throw ImportSourceError(kNotWorkbook + QStringLiteral("（缺少 xl/workbook.xml）。"));
        // Relationships must be read before the workbook, since readWorkbook maps each sheet's
        // relationship id to its part through m_relations.
        readRelations();
        readWorkbook(workbook);
        readSharedStrings();
        readStyles();
    }

    QStringList tables() const override { return m_sheetNames; }

    SourceTable read(const QString &table) override
    {
        const int i = m_sheetNames.indexOf(table);
        if (i < 0)
            throw ImportSourceError(QStringLiteral("工作簿中没有工作表[%1]！").arg(table));
        bool found = false;
        const QByteArray xml = m_zip.part(m_sheetParts[i], &found);
        if (!found)
            throw ImportSourceError(kNotWorkbook + QStringLiteral("（缺少工作表 %1）。").arg(m_sheetParts[i]));
        QMap<int, QVariantList> rows;
        QXmlStreamReader x(xml);
        int rowNo = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("row")) {
                const QString r = attr(x, "r");
                // A row without r follows the previous one. rowNo starts at 0, so a first row
                // without r becomes row 1.
                rowNo = r.isEmpty() ? rowNo + 1 : r.toInt();
            } else if (x.name() == QLatin1String("c")) {
                const QString ref = attr(x, "r");
                QVariantList &row = rows[rowNo];
                // A cell without r goes just after the last column filled in its row.
                const int col = ref.isEmpty() ? int(row.size()) : columnOf(ref);
                // The cell is read before the range check, so its content is consumed up to </c>
                // even when the cell is dropped. Indexes outside 0..16383 are skipped.
                const QVariant v = cell(x);
                if (col < 0 || col > 16383)
                    continue;
                if (row.size() <= col)
                    row.resize(col + 1);
                row[col] = v;
            }
        }
        if (x.hasError())
            throw ImportSourceError(kNotWorkbook + QStringLiteral("（工作表 %1：%2）。").arg(table, x.errorString()));
        SourceTable t;
        t.name = table;
        if (rows.isEmpty())
            throw ImportSourceError(QStringLiteral("工作表[%1]是空的，没有字段名和数据。").arg(table));
        // The first non-empty row is the header; rows are kept by their row
        // numbers, so an empty row between data rows stays an empty row
        // (and is skipped by the import as such).
        auto it = rows.begin();
        t.columns = headerOf(table, it.value());
        const int first = it.key();
        const int last = rows.lastKey();
        // Every row number from the header to the last row gives one row, sized to the header. A
        // 3-column header in row 1 with data in rows 2 and 5 gives four rows; rows 3 and 4 are
        // three nulls, and longer rows are cut.
        for (int r = first + 1; r <= last; ++r) {
            QVariantList row = rows.value(r);
            row.resize(t.columns.size());
            t.rows << row;
        }
        // Trailing rows whose cells are all blank after trimming are dropped, so the table ends at
        // its last row with content.
        while (!t.rows.isEmpty() && std::all_of(t.rows.last().cbegin(), t.rows.last().cend(), [](const QVariant &v) {
                   return v.toString().trimmed().isEmpty();
               }))
            t.rows.removeLast();
        return t;
    }

private:
    QVariant cell(QXmlStreamReader &x)
    {
        const QString type = attr(x, "t");
        // A missing s attribute reads as style 0.
        const int style = attr(x, "s").toInt();
        QString value;
        QString inlineText;
        bool hasInline = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("v"))
                    value = x.readElementText();
                else if (x.name() == QLatin1String("is")) {
                    inlineText = stringItem(x);
                    hasInline = true;
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("c"))
                break;
        }
        // The t attribute chooses the value. s indexes m_shared, and a bad or out-of-range index
        // gives null. inlineStr takes the <is> text, str and e keep the <v> text, b gives 1 or 0,
        // and untyped cells are numbers.
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = value.toInt(&ok);
            return ok && i >= 0 && i < m_shared.size() ? QVariant(m_shared[i]) : QVariant();
        }
        if (type == QLatin1String("inlineStr"))
            return hasInline ? QVariant(inlineText) : QVariant();
        if (type == QLatin1String("str") || type == QLatin1String("e"))
            return value.isEmpty() ? QVariant() : QVariant(value);
        if (type == QLatin1String("b"))
            return QVariant(qlonglong(value == QLatin1String("1") ? 1 : 0));
        if (value.isEmpty())
            return {};
        bool ok = false;
        const double d = value.toDouble(&ok);
        // Text that is not a number is returned as text rather than lost.
        if (!ok)
            return value;
        // Style indexes follow the order of <xf> in <cellXfs>, which m_dateStyles mirrors. A
        // number in a date style becomes a date even when it is whole.
        if (style >= 0 && style < m_dateStyles.size() && m_dateStyles[style])
            return fromSerial(d, m_date1904);
        // Whole numbers stay exact integers (codes such as 0012 lose their
        // zeros in the sheet itself, not here).
        bool isInt = false;
        // "12" parses as an integer and stays exact. "12.5" or "1E3" fails here and is returned as
        // a double.
        const qlonglong n = value.toLongLong(&isInt);
        if (isInt)
            return n;
        return d;
    }

    void readRelations()
    {
        // Without this part no relationship is recorded, and every sheet falls back to its
        // positional part name.
        const QByteArray xml = m_zip.part(QStringLiteral("xl/_rels/workbook.xml.rels"));
        QXmlStreamReader x(xml);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
                QString target = attr(x, "Target");
                // Targets are relative to xl/ unless they start with '/'. "worksheets/sheet1.xml"
                // and "/xl/worksheets/sheet1.xml" both give "xl/worksheets/sheet1.xml".
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                m_relations.insert(attr(x, "Id"), target);
            }
        }
    }

    void readWorkbook(const QByteArray &xml)
    {
        QXmlStreamReader x(xml);
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("workbookPr"))
                m_date1904 = attr(x, "date1904") == QLatin1String("1") || attr(x, "date1904") == QLatin1String("true");
            else if (x.name() == QLatin1String("sheet")) {
                QString rid;
                // The relationship id is matched by local name, so the namespace prefix of r:id
                // does not matter.
                for (const auto &a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
                // A sheet with no known relationship is taken to be sheetN.xml, N being its
                // 1-based position.
                const QString part = m_relations.value(rid, QStringLiteral("xl/worksheets/sheet%1.xml").arg(m_sheetNames.size() + 1));
                m_sheetNames << attr(x, "name");
                m_sheetParts << part;
            }
        }
        if (x.hasError())
            throw ImportSourceError(kNotWorkbook + QStringLiteral("（xl/workbook.xml：%1）。").arg(x.errorString()));
        if (m_sheetNames.isEmpty())
            throw ImportSourceError(kNotWorkbook + QStringLiteral("（工作簿中没有工作表）。"));
    }

    void readSharedStrings()
    {
        // Without this part m_shared stays empty, and every s cell then reads as null.
        const QByteArray xml = m_zip.part(QStringLiteral("xl/sharedStrings.xml"));
        QXmlStreamReader x(xml);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                m_shared << stringItem(x);
        }
    }

    void readStyles()
    {
        const QByteArray xml = m_zip.part(QStringLiteral("xl/styles.xml"));
        QXmlStreamReader x(xml);
        QHash<int, QString> formats;
        // Only <xf> inside <cellXfs> count. <cellStyleXfs> also holds <xf> elements, and counting
        // them would shift every style index that cells refer to.
        bool inXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt"))
                    formats.insert(attr(x, "numFmtId").toInt(), attr(x, "formatCode"));
                else if (x.name() == QLatin1String("cellXfs"))
                    inXfs = true;
                else if (inXfs && x.name() == QLatin1String("xf")) {
                    const int id = attr(x, "numFmtId").toInt();
                    m_dateStyles << isDateFormat(id, formats.value(id));
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs"))
                inXfs = false;
        }
    }

    Zip m_zip;
    QHash<QString, QString> m_relations;
    QStringList m_sheetNames;
    QStringList m_sheetParts;
    QStringList m_shared;
    // One flag per cellXfs entry, indexed by a cell's s attribute: true when its number format is
    // a date.
    QList<bool> m_dateStyles;
    // Set from workbookPr. It selects the 1904 date base in fromSerial.
    bool m_date1904 = false;
};

} // namespace

// Construction throws ImportSourceError on an unreadable archive or workbook, so a returned source
// has at least one sheet.
std::unique_ptr<ImportSource> openXlsxSource(const QString &file)
{
    return std::make_unique<XlsxSource>(file);
}

} // namespace zg::maintenance
