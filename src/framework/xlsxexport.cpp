/*
 * Turns a RowSet into a one-sheet .xlsx file through libxlsxwriter. ExportDataSetToXls first
 * decides which set columns become sheet columns (OutColumn) and checks the sheet's row and column
 * limits. It then removes any old file and writes the optional header row, the data rows and the
 * optional footer row, with writeCell choosing a number cell or a text cell for each value.
 * Writing stops at the first library error, but a created workbook is closed in every case. Each
 * failure goes through one lambda that sets the error text and deletes the file.
 */
#include "xlsxexport.h"

#include "framework/rowset.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cmath>
#include <xlsxwriter.h>

namespace zg::framework {

namespace {

// Above this many cells the worksheet is streamed row by row (texts then go
// inline instead of into the shared-string table) so that memory stays flat.
constexpr qint64 kStreamingCells = 500000;
// Longest text an Excel cell holds.
constexpr int kMaxCellText = 32767;

/// One written column: the set's column (-1: none) and its header text.
struct OutColumn
{
    // Index into the set's columns; a negative value writes nothing for that column, so every data
    // cell in it stays empty.
    int column;
    QString header;
};

// Text form for values not written as numbers. Dates and times use fixed patterns, so the cell
// text does not depend on the locale; every other kind uses QVariant::toString.
QString displayText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return v.toString();
    }
}

/// Writes one value by its kind. Returns the library's result.
lxw_error writeCell(lxw_worksheet *ws, lxw_row_t row, lxw_col_t col, const QVariant &v)
{
    // A null value leaves the cell unwritten and counts as success, so one empty value does not
    // stop the export.
    if (v.isNull())
        return LXW_NO_ERROR;
    switch (v.typeId()) {
    case QMetaType::Bool:
        // Booleans become number cells holding 1 or 0.
        return worksheet_write_number(ws, row, col, v.toBool() ? 1 : 0, nullptr);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Every integer kind is widened through toLongLong to a double number cell.
        return worksheet_write_number(ws, row, col, double(v.toLongLong()), nullptr);
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = v.toDouble();
        // NaN and infinities cannot be number cells, so they fall through to the text path and are
        // written as their toString text.
        if (std::isfinite(d))
            return worksheet_write_number(ws, row, col, d, nullptr);
        break;
    }
    default:
        break;
    }
    QString text = displayText(v);
    // An empty display text writes nothing, the same as null.
    if (text.isEmpty())
        return LXW_NO_ERROR;
    // Over-long texts are cut to the cell limit instead of failing the write.
    if (text.size() > kMaxCellText)
        text.truncate(kMaxCellText);
    // The library takes UTF-8; the local array stays alive until the call returns.
    const QByteArray utf8 = text.toUtf8();
    return worksheet_write_string(ws, row, col, utf8.constData(), nullptr);
}

} // namespace

bool ExportDataSetToXls(const QString &fileName, bool withHeader, const RowSet &rows, const FieldList &fields,
                        const QVariantList &footer, QString *error)
{
    // Every failure path runs through here, including the limit check before any file is created,
    // so a failed call also removes an existing file of that name.
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        QFile::remove(fileName);
        return false;
    };

    QVector<OutColumn> out;
    // No field list: every set column is written in order, headed by its column name.
    if (fields.isEmpty()) {
        for (int i = 0; i < rows.columnCount(); ++i)
            out << OutColumn{i, rows.columns().at(i)};
    } else {
        // Hidden fields are left out, so sheet column c need not be set column c.
        for (const FieldDef &f : fields) {
            if (f.isVisible)
                out << OutColumn{rows.columnIndex(f.fieldName), f.cFieldName.isEmpty() ? f.fieldName : f.cFieldName};
        }
    }
    // The header and the footer each take one sheet row; for example, n data rows with both need n
    // + 2 rows.
    const qint64 rowTotal = qint64(rows.rowCount()) + (withHeader ? 1 : 0) + (footer.isEmpty() ? 0 : 1);
    if (rowTotal > LXW_ROW_MAX || out.size() > LXW_COL_MAX)
        return fail(QStringLiteral("数据超过了Excel工作表的最大行数或列数，无法导出。"));

    // A file that cannot be removed (for example, one that is open elsewhere) stops the export
    // before anything is written.
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        return fail(QStringLiteral("无法覆盖文件%1").arg(QDir::toNativeSeparators(fileName)));

    const QByteArray path = QFile::encodeName(fileName);
    // The library's temporary files go under the system temp folder; tmp lives until the function
    // returns, past workbook_close.
    const QByteArray tmp = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options = {};
    // Mode chosen by cell count: for example, 20,000 rows × 30 columns = 600,000 cells, which is
    // over 500,000, so the sheet is streamed. qMax keeps an export with zero columns from counting
    // 0. The rows below are written strictly top to bottom, which that mode requires.
    options.constant_memory = rowTotal * qMax<qint64>(1, out.size()) > kStreamingCells ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = const_cast<char *>(tmp.constData());
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    if (!wb)
        return fail(QStringLiteral("无法创建文件%1").arg(QDir::toNativeSeparators(fileName)));
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);

    lxw_error rc = LXW_NO_ERROR;
    lxw_row_t r = 0;
    if (withHeader) {
        // Each loop also tests rc, so nothing more is attempted after the first error.
        for (int c = 0; c < out.size() && rc == LXW_NO_ERROR; ++c)
            rc = writeCell(ws, r, lxw_col_t(c), out.at(c).header);
        ++r;
    }
    // i walks the set and r walks the sheet; r runs one ahead when a header was written.
    for (int i = 0; i < rows.rowCount() && rc == LXW_NO_ERROR; ++i, ++r) {
        for (int c = 0; c < out.size() && rc == LXW_NO_ERROR; ++c) {
            if (out.at(c).column >= 0)
                rc = writeCell(ws, r, lxw_col_t(c), rows.value(i, out.at(c).column));
        }
    }
    if (!footer.isEmpty()) {
        // A footer shorter than the column list leaves the remaining cells empty; footer values
        // past the last column are ignored.
        for (int c = 0; c < out.size() && c < footer.size() && rc == LXW_NO_ERROR; ++c)
            rc = writeCell(ws, r, lxw_col_t(c), footer.at(c));
    }
    // Close first so the handle and temp files are released even after a write error; a write
    // error is reported before a close error.
    const lxw_error closed = workbook_close(wb);
    if (rc != LXW_NO_ERROR)
        return fail(QStringLiteral("导出失败：%1").arg(QString::fromUtf8(lxw_strerror(rc))));
    if (closed != LXW_NO_ERROR)
        return fail(QStringLiteral("无法写入文件%1：%2")
                        .arg(QDir::toNativeSeparators(fileName), QString::fromUtf8(lxw_strerror(closed))));
    return true;
}

} // namespace zg::framework
