#pragma once

#include "printing/reporttemplate.h"

#include <QList>
#include <QString>

namespace zg::reports {

/// A column of a report's printout: a visible column of the grid.
struct ReportPrintColumn
{
    QString field;
    QString caption;
    int width = 0;       ///< the grid's width in pixels (relative share of the page)
    QString format;      ///< display format of the figures ("#,##0.00"); empty: as is
    bool numeric = false; ///< right-aligned
    bool summed = false;  ///< a footer total of the report
};

/// The "标准样式" of a report: its caption, the condition caption (variable
/// "查询条件") and the operator on every page, the column captions on every
/// page, one framed line per row, page numbers, and at the end a line
/// "合计" (under `labelField`, or the first column when it is not printed)
/// with the sums of the summed columns. Wide reports print across an A4
/// page in landscape.
printing::ReportTemplate reportStandardTemplate(const QString &title, const QList<ReportPrintColumn> &columns,
                                                const QString &labelField);

} // namespace zg::reports
