#pragma once

#include "printing/reporttemplate.h"

#include <QList>
#include <QString>

namespace zg::printing {

/// A column of a standard template: the field, its caption and its share of
/// the page width (relative; 0: an even share).
struct StandardColumn
{
    QString field;
    QString caption;
    int width = 0;
    bool numeric = false; ///< right-aligned, summed in the totals
    QString format;       ///< number format ("#,##0.00" for amounts); empty: as the value is
};

/// A text object of a template (mm; size in points; align "left",
/// "center" or "right"), the building block of the standard styles.
ReportItem textItem(double x, double y, double w, double h, const QString &text, double size = 9,
                    const QString &align = QStringLiteral("left"));
/// A field's name as it stands inside an expression: quoted when it is not
/// a plain name ("[Sum(Amount)]", "[\"金额(元)\"]").
QString fieldRef(const QString &name);

/// The "标准样式" of a list: title, column captions on every page, one line
/// per row, page numbers, and the row count with sums of the numeric
/// columns at the end.
ReportTemplate standardListTemplate(const QString &title, const QList<StandardColumn> &columns);

/// The "标准样式" of a bill: the company name and the bill's title, the head
/// fields (`head`, read from the bill's head "dtsMaster"), the lines with captions on
/// every page and a page subtotal of `amountField`, the total in figures and
/// in Chinese capitals (DToCC), and the company's address, telephone, tax
/// number and bank from dtsAccountInfo.
ReportTemplate standardBillTemplate(const QString &title, const QList<StandardColumn> &head,
                                    const QList<StandardColumn> &lines, const QString &amountField);

/// A sheet of labels, three across an A4 page: name, price and the bar code
/// of `barcodeField`.
ReportTemplate standardLabelTemplate();

} // namespace zg::printing
