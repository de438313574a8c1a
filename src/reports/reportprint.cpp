/*
 * Builds the built-in print template of a report from its visible columns. It makes a page header
 * with the title, the condition and operator lines and a framed caption row, a data band with one
 * framed cell per column, a page footer with page numbers, and a summary band with the totals.
 * Each column's share of the printable width follows its grid width, so the header, data and
 * summary cells of one column line up at the same x.
 */
#include "reportprint.h"

#include "printing/standardtemplate.h"

namespace zg::reports {

using printing::BandType;
using printing::ItemType;
using printing::ReportBand;
using printing::ReportItem;
using printing::ReportTemplate;

using printing::fieldRef;
using printing::textItem;

ReportTemplate reportStandardTemplate(const QString &title, const QList<ReportPrintColumn> &columns,
                                      const QString &labelField)
{
    ReportTemplate t;
    double total = 0;
    // Columns without a width count as 80, the same fallback each cell uses below, so the cell
    // widths add up to exactly the printable width.
    for (const ReportPrintColumn &c : columns)
        total += c.width > 0 ? c.width : 80;
    // About 4 pixels of the grid to a millimetre: a report wider than a
    // portrait page turns the page.
    if (total > 190 * 4) {
        // Example: ten columns of 80 total 800, which is above 760 (190 mm times 4), so the page
        // becomes 297 by 210.
        t.pageWidth = 297;
        t.pageHeight = 210;
    }
    const double width = t.pageWidth - t.marginLeft - t.marginRight;
    const double rowHeight = 6;

    ReportBand head{BandType::PageHeader, 22, {}, {}};
    ReportItem caption = textItem(0, 0, width, 9, title, 14, QStringLiteral("center"));
    caption.bold = true;
    head.items << caption;
    head.items << textItem(0, 9.5, width * 0.7, 5, QStringLiteral("查询条件：[查询条件]"), 9, QStringLiteral("left"));
    head.items << textItem(width * 0.7, 9.5, width * 0.3, 5, QStringLiteral("操作员：[操作员]"), 9, QStringLiteral("right"));

    ReportBand data{BandType::MasterData, rowHeight, {}, {}};
    ReportBand sum{BandType::Summary, rowHeight, {}, {}};
    // The last column whose field matches labelField, ignoring case, gets the "合计" cell; with no
    // match it stays at the first column.
    int labelAt = 0;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field.compare(labelField, Qt::CaseInsensitive) == 0)
            labelAt = i;
    double x = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const ReportPrintColumn &c = columns[i];
        // Example: a printable width of 180 and widths 100, 60 and 0 (counted as 80) give a total
        // of 240, so the first column is 180·100/240 = 75 wide.
        const double w = width * (c.width > 0 ? c.width : 80) / (total > 0 ? total : 1);
        const QString align = c.numeric ? QStringLiteral("right") : QStringLiteral("left");
        ReportItem h = textItem(x, 15, w, 7, c.caption, 9, QStringLiteral("center"));
        h.bold = true;
        h.frame = true;
        head.items << h;
        ReportItem d = textItem(x, 0, w, rowHeight, QLatin1Char('[') + fieldRef(c.field) + QLatin1Char(']'), 9, align);
        d.frame = true;
        d.format = c.format;
        data.items << d;
        ReportItem s = textItem(x, 0, w, rowHeight, QString(), 9, align);
        s.frame = true;
        s.bold = true;
        if (c.summed) {
            s.text = QStringLiteral("[Sum(%1)]").arg(fieldRef(c.field));
            s.format = c.format;
        } else if (i == labelAt && !labelField.isEmpty()) {
            s.text = QStringLiteral("合计");
            s.align = QStringLiteral("center");
        }
        sum.items << s;
        x += w;
    }
    ReportBand foot{BandType::PageFooter, 8, {}, {}};
    foot.items << textItem(0, 2, width, 5, QStringLiteral("第[Page]页 共[TotalPages]页"), 8, QStringLiteral("center"));
    // With no label field the per-column summary cells, summed ones included, are dropped, and the
    // summary is one line counting the rows.
    if (labelField.isEmpty()) // no footer: the row count alone
        sum.items = {textItem(0, 0, width, rowHeight, QStringLiteral("共 [Count()] 条"), 9, QStringLiteral("left"))};
    t.bands = {head, data, foot, sum};
    return t;
}

} // namespace zg::reports
