#pragma once

#include "framework/reportsources.h"
#include "printing/reporttemplate.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace zg::printing {

/// One object placed on a page: where (mm from the page's top left corner)
/// and, for texts and bar codes, the evaluated text.
struct PlacedItem
{
    QRectF rect;
    QString text;
    ReportItem item; ///< kind and style
};

struct PlacedPage
{
    QList<PlacedItem> items;
};

/// A template laid out with a form's data: finished pages ready to paint.
struct LaidOutReport
{
    double pageWidth = 210, pageHeight = 297; ///< mm
    QList<PlacedPage> pages;

    /// Every text of a page in placing order, one per line (tests, search).
    QString pageText(int page) const;
};

/// Lays the bands of a template over pages with the form's rows: report
/// title on the first page, page header and column header on every page,
/// group headers and footers around each run of equal group values, one
/// master band per row (several across for labels), page footer at the
/// bottom of every page, summary after the last row. Sum() and Count() in a
/// group footer count the group's rows, in a page footer the page's rows,
/// elsewhere all rows. A template variable "GroupByStr" sorts the rows
/// (e.g. "TypeCode,Code") before they print.
///
/// Throws ReportError before anything is laid out when an expression is
/// malformed or names a field or variable the data does not have.
LaidOutReport layoutReport(const ReportTemplate &t, const framework::ReportSources &data);

/// Checks that every expression of the template parses and names only
/// fields and variables the data has; throws ReportError otherwise.
void validateTemplate(const ReportTemplate &t, const framework::ReportSources &data);

} // namespace zg::printing
