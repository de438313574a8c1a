#pragma once
// Writes small .xlsx workbooks for the import tests with libxlsxwriter:
// sheets of rows whose cells are text, numbers or dates (dates get a date
// format, as a spreadsheet program writes them).

#include <QDate>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <xlsxwriter.h>

namespace zg::test {

using XlsxSheet = QPair<QString, QList<QVariantList>>;

/// Returns false when the workbook could not be written.
inline bool writeXlsx(const QString &file, const QList<XlsxSheet> &sheets)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(file).constData());
    if (!wb)
        return false;
    lxw_format *dates = workbook_add_format(wb);
    format_set_num_format(dates, "yyyy-mm-dd");
    for (const XlsxSheet &s : sheets) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, s.first.toUtf8().constData());
        for (int r = 0; r < s.second.size(); ++r)
            for (int c = 0; c < s.second[r].size(); ++c) {
                const QVariant &v = s.second[r][c];
                if (v.typeId() == QMetaType::QDate) {
                    const QDate d = v.toDate();
                    lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, r, c, &dt, dates);
                } else if (v.typeId() == QMetaType::QString) {
                    worksheet_write_string(ws, r, c, v.toString().toUtf8().constData(), nullptr);
                } else if (v.isValid()) {
                    worksheet_write_number(ws, r, c, v.toDouble(), nullptr);
                }
            }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace zg::test
