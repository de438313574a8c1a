// Reads old Excel workbooks (.xls, BIFF in a compound document) with
// libfreexl. The workbook is read once when opened; each sheet is read
// when asked for.
#include "importsource.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <algorithm>

#include <freexl.h>

namespace zg::maintenance {

namespace {

// Read-only ImportSource over one .xls workbook. The sheet names are collected in the constructor,
// and read() loads one sheet into a SourceTable whose first non-blank row is the header.
class XlsSource final : public ImportSource
{
public:
    explicit XlsSource(const QString &file)
    {
        // freexl_open can set the handle even when it fails, so it is closed here. No destructor
        // runs for a constructor that throws.
        const int rc = freexl_open(QFile::encodeName(file).constData(), &m_handle);
        if (rc != FREEXL_OK) {
            if (m_handle)
                freexl_close(m_handle);
            const QString reason = rc == FREEXL_BIFF_OBFUSCATED ? QStringLiteral("该文件设置了密码")
                                                               : QStringLiteral("该文件不是 EXCEL 文件或已损坏");
            throw ImportSourceError(QStringLiteral("无法打开指定的数据源！请确认输入是否正确。\n原因：%1。").arg(reason));
        }
        unsigned int count = 0;
        freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count);
        // libfreexl takes sheet indexes as unsigned short, so at most 0xFFFF sheets are listed. A
        // sheet whose name cannot be read is listed by its 1-based position, as Sheet1, Sheet2 and
        // so on.
        for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) == FREEXL_OK && name)
                m_sheets << QString::fromUtf8(name);
            else
                m_sheets << QStringLiteral("Sheet%1").arg(i + 1);
        }
        if (m_sheets.isEmpty()) {
            freexl_close(m_handle);
            throw ImportSourceError(
                QStringLiteral("无法打开指定的数据源！请确认输入是否正确。\n原因：工作簿中没有工作表。"));
        }
    }

    ~XlsSource() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    QStringList tables() const override { return m_sheets; }

    SourceTable read(const QString &table) override
    {
        // Sheets are found by name, so when two sheets share a name the first one is read.
        const int index = m_sheets.indexOf(table);
        if (index < 0)
            throw ImportSourceError(QStringLiteral("工作簿中没有工作表[%1]！").arg(table));
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK
            || freexl_worksheet_dimensions(m_handle, &rows, &cols) != FREEXL_OK)
            throw ImportSourceError(QStringLiteral("读取工作表[%1]失败！该文件已损坏。").arg(table));
        QList<QVariantList> all;
        for (unsigned int r = 0; r < rows; ++r) {
            QVariantList row;
            row.reserve(cols);
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                // A cell that cannot be read becomes a null value, which keeps the row's columns
                // aligned.
                if (freexl_get_cell_value(m_handle, r, c, &v) != FREEXL_OK) {
                    row << QVariant();
                    continue;
                }
                row << value(v);
            }
            all << row;
        }
        const auto blank = [](const QVariantList &row) {
            return std::all_of(row.cbegin(), row.cend(), [](const QVariant &v) { return v.toString().trimmed().isEmpty(); });
        };
        // Only leading and trailing blank rows are dropped, so a blank row between data rows stays
        // as an empty record. A cell counts as blank when its text is whitespace only.
        while (!all.isEmpty() && blank(all.first()))
            all.removeFirst();
        while (!all.isEmpty() && blank(all.last()))
            all.removeLast();
        if (all.isEmpty())
            throw ImportSourceError(QStringLiteral("工作表[%1]是空的，没有字段名和数据。").arg(table));
        SourceTable t;
        t.name = table;
        t.columns = headerOf(table, all.first());
        for (int i = 1; i < all.size(); ++i) {
            QVariantList row = all[i];
            // Each data row is padded with nulls or cut to the header's column count; for example,
            // a 5-cell row under a 3-column header keeps its first 3 cells.
            row.resize(t.columns.size());
            t.rows << row;
        }
        return t;
    }

private:
    static QVariant value(const FreeXL_CellValue &v)
    {
        switch (v.type) {
        case FREEXL_CELL_INT: return qlonglong(v.value.int_value);
        case FREEXL_CELL_DOUBLE: {
            const double d = v.value.double_value;
            // BIFF keeps whole numbers as doubles too; give them back as
            // integers so a code typed as 1001 reads "1001", not "1001.0".
            if (d == double(qlonglong(d)) && d > -1e15 && d < 1e15)
                return qlonglong(d);
            return d;
        }
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: return QString::fromUtf8(v.value.text_value);
        // Dates and date-times arrive as text and are parsed; text that does not match gives an
        // invalid QDate or QDateTime. Times stay as text.
        case FREEXL_CELL_DATE: return QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate);
        case FREEXL_CELL_DATETIME:
            return QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case FREEXL_CELL_TIME: return QString::fromLatin1(v.value.text_value);
        // Any other cell type becomes a null value.
        default: return {};
        }
    }

    const void *m_handle = nullptr;
    QStringList m_sheets;
};

} // namespace

// Ownership passes to the caller; a failure to open arrives as the ImportSourceError thrown by the
// constructor.
std::unique_ptr<ImportSource> openXlsSource(const QString &file)
{
    return std::make_unique<XlsSource>(file);
}

} // namespace zg::maintenance
