/*
 * Generates built-in templates in code: a list with a title, a column grid, page numbers and sums;
 * a half-sheet bill with company and head fields and amount totals; and a three-across label
 * sheet. Each starts from ReportTemplate's default A4 page, builds objects with textItem, and
 * writes field names as [expression] references through fieldRef and field. addColumns lays out
 * matching header and data cells across the printable width, with positions from spread.
 */
#include "printing/standardtemplate.h"

namespace zg::printing {

// Every field not set here keeps ReportItem's default: not bold, no frame, a 0.2 mm line width.
ReportItem textItem(double x, double y, double w, double h, const QString &text, double size, const QString &align)
{
    ReportItem it;
    it.type = ItemType::Text;
    it.x = x;
    it.y = y;
    it.w = w;
    it.h = h;
    it.text = text;
    it.fontSize = size;
    it.align = align;
    return it;
}

// A name made of letters, digits, '_' or non-ASCII characters (Chinese names included) is used
// bare. Any other character, such as a space or '.', makes the whole name double-quoted, so "a.b"
// becomes "\"a.b\"".
QString fieldRef(const QString &name)
{
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 0x7f))
            return QLatin1Char('"') + name + QLatin1Char('"');
    return name;
}

namespace {


// A horizontal line: `w` long with zero height.
ReportItem lineItem(double x, double y, double w)
{
    ReportItem it;
    it.type = ItemType::Line;
    it.x = x;
    it.y = y;
    it.w = w;
    it.h = 0;
    return it;
}

// For example, Name becomes "[Name]".
QString field(const QString &name) { return QLatin1Char('[') + fieldRef(name) + QLatin1Char(']'); }

/// Column positions across `width` mm by the columns' relative widths.
QList<QPair<double, double>> spread(const QList<StandardColumn> &cols, double width)
{
    // A non-positive width counts as 80. Widths 100, 0, 100 across 190 mm give 67.86, 54.29 and
    // 67.86 mm, starting at x 0, 67.86 and 122.14.
    double total = 0;
    for (const StandardColumn &c : cols)
        total += c.width > 0 ? c.width : 80;
    QList<QPair<double, double>> out;
    double x = 0;
    for (const StandardColumn &c : cols) {
        const double w = width * (c.width > 0 ? c.width : 80) / (total > 0 ? total : 1);
        out.append({x, w});
        x += w;
    }
    return out;
}

// Header and data cells share x and width, so the columns line up. Header cells are 7 mm high at
// y0, so the header band must reach y0 + 7; data cells sit at the top of the 6 mm data band.
void addColumns(ReportTemplate &t, const QList<StandardColumn> &cols, double y0, ReportBand &header, ReportBand &data)
{
    const double width = t.pageWidth - t.marginLeft - t.marginRight;
    const auto pos = spread(cols, width);
    for (int i = 0; i < cols.size(); ++i) {
        ReportItem h = textItem(pos[i].first, y0, pos[i].second, 7, cols[i].caption, 9, QStringLiteral("center"));
        h.bold = true;
        h.frame = true;
        header.items << h;
        ReportItem d = textItem(pos[i].first, 0, pos[i].second, 6, field(cols[i].field), 9,
                                cols[i].numeric ? QStringLiteral("right") : QStringLiteral("left"));
        d.frame = true;
        d.format = cols[i].format;
        data.items << d;
    }
}

} // namespace

ReportTemplate standardListTemplate(const QString &title, const QList<StandardColumn> &columns)
{
    ReportTemplate t;
    const double width = t.pageWidth - t.marginLeft - t.marginRight;
    // 19 mm holds the 9 mm title plus column headers at 12 mm that are 7 mm high.
    ReportBand head{BandType::PageHeader, 19, {}, {}};
    ReportItem caption = textItem(0, 0, width, 9, title, 14, QStringLiteral("center"));
    caption.bold = true;
    head.items << caption;
    ReportBand data{BandType::MasterData, 6, {}, {}};
    addColumns(t, columns, 12, head, data);
    ReportBand foot{BandType::PageFooter, 8, {}, {}};
    foot.items << textItem(0, 2, width, 5, QStringLiteral("第[Page]页 共[TotalPages]页"), 8, QStringLiteral("center"));
    ReportBand sum{BandType::Summary, 8, {}, {}};
    sum.items << textItem(0, 1, 60, 6, QStringLiteral("共 [Count()] 条"), 9);
    // Recomputes the column positions, so each sum lies under its own column.
    const auto pos = spread(columns, width);
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].numeric)
            sum.items << textItem(pos[i].first, 1, pos[i].second, 6, QStringLiteral("[Sum(%1)]").arg(fieldRef(columns[i].field)), 9, QStringLiteral("right"));
    t.bands = {head, data, foot, sum};
    return t;
}

ReportTemplate standardBillTemplate(const QString &title, const QList<StandardColumn> &head,
                                    const QList<StandardColumn> &lines, const QString &amountField)
{
    ReportTemplate t;
    t.pageHeight = 148.5; // half an A4 sheet, as bills are usually printed
    t.marginTop = 8;
    t.marginBottom = 8;
    const double width = t.pageWidth - t.marginLeft - t.marginRight;

    // Company and title, then the head fields three to a row.
    const int headRows = int((head.size() + 2) / 3);
    ReportBand ph{BandType::PageHeader, 18.0 + headRows * 6 + 8, {}, {}};
    ReportItem corp = textItem(0, 0, width, 8, QStringLiteral("[dtsAccountInfo.CorpName]"), 14, QStringLiteral("center"));
    corp.bold = true;
    ph.items << corp;
    ph.items << textItem(0, 8, width, 7, title, 12, QStringLiteral("center"));
    // The page number sits at the right, in the same row as the title.
    ph.items << textItem(width - 40, 9, 40, 6, QStringLiteral("第[Page]页 共[TotalPages]页"), 8, QStringLiteral("right"));
    const double cellW = width / 3;
    for (int i = 0; i < head.size(); ++i) {
        const double x = (i % 3) * cellW;
        const double y = 17 + (i / 3) * 6;
        QString caption = head[i].caption;
        // Adds a full-width colon unless the caption already ends in a full-width or ASCII colon.
        if (!caption.endsWith(QStringLiteral("：")) && !caption.endsWith(QLatin1Char(':')))
            caption += QStringLiteral("：");
        // A column with a format shows its value through FormatFloat; without one the master field
        // is shown as it is.
        const QString value = head[i].format.isEmpty()
                                  ? QStringLiteral("[dtsMaster.%1]").arg(fieldRef(head[i].field))
                                  : QStringLiteral("[FormatFloat('%1', dtsMaster.%2)]").arg(head[i].format, fieldRef(head[i].field));
        ph.items << textItem(x, y, cellW, 6, caption + value, 9);
    }
    ReportBand data{BandType::MasterData, 6, {}, {}};
    addColumns(t, lines, 18.0 + headRows * 6, ph, data);

    ReportBand pf{BandType::PageFooter, 7, {}, {}};
    // The page subtotal appears only when an amount field is given, while the footer band stays 7
    // mm either way.
    if (!amountField.isEmpty())
        pf.items << textItem(0, 0.5, width, 6, QStringLiteral("本页小计：[FormatFloat('#,##0.00', Sum(%1))]").arg(fieldRef(amountField)), 9, QStringLiteral("right"));

    // 26 mm is fixed whether or not the totals are present; the line and the address rows below it
    // always print.
    ReportBand sum{BandType::Summary, 26, {}, {}};
    if (!amountField.isEmpty()) {
        sum.items << textItem(0, 1, width * 0.6, 6, QStringLiteral("合计金额（大写）：[DToCC(Sum(%1))]").arg(fieldRef(amountField)), 10);
        ReportItem total = textItem(width * 0.6, 1, width * 0.4, 6, QStringLiteral("合计：[FormatFloat('#,##0.00', Sum(%1))]").arg(fieldRef(amountField)), 10, QStringLiteral("right"));
        total.bold = true;
        sum.items << total;
    }
    sum.items << lineItem(0, 8, width);
    sum.items << textItem(0, 9, width / 2, 5.5, QStringLiteral("地址：[dtsAccountInfo.Address]"), 8);
    sum.items << textItem(width / 2, 9, width / 2, 5.5, QStringLiteral("电话：[dtsAccountInfo.Tel]"), 8);
    sum.items << textItem(0, 14.5, width / 2, 5.5, QStringLiteral("税号：[dtsAccountInfo.TaxNo]"), 8);
    sum.items << textItem(width / 2, 14.5, width / 2, 5.5, QStringLiteral("开户行：[dtsAccountInfo.Bank] [dtsAccountInfo.BankId]"), 8);
    sum.items << textItem(0, 20, width / 2, 5.5, QStringLiteral("制单：[操作员]"), 8);
    sum.items << textItem(width / 2, 20, width / 2, 5.5, QStringLiteral("签收："), 8);
    t.bands = {ph, data, pf, sum};
    return t;
}

ReportTemplate standardLabelTemplate()
{
    ReportTemplate t;
    t.marginLeft = t.marginRight = 8;
    t.marginTop = t.marginBottom = 10;
    t.columns = 3;
    // (210 − 16) / 3 ≈ 64.67 mm per label column.
    const double w = (t.pageWidth - t.marginLeft - t.marginRight) / 3;
    // 27.7 mm bands fill the 277 mm printable height (297 − 20) with exactly 10 label rows.
    ReportBand label{BandType::MasterData, 27.7, {}, {}};
    ReportItem box;
    box.type = ItemType::Rect;
    box.x = 1;
    box.y = 1;
    box.w = w - 2;
    // Inset 1 mm on each side, so neighbouring labels' boxes keep a 2 mm gap.
    box.h = 25.7;
    label.items << box;
    ReportItem name = textItem(3, 2, w - 6, 5, QStringLiteral("[Name]"), 9);
    name.bold = true;
    label.items << name;
    label.items << textItem(3, 7, w - 6, 4.5, QStringLiteral("售价：[FormatFloat('0.00', SPrice1)]  [Unit1]"), 8);
    ReportItem bar;
    bar.type = ItemType::Barcode;
    bar.x = 3;
    bar.y = 12;
    bar.w = w - 6;
    bar.h = 13;
    // Encodes the goods' bar code with the default symbology; fontSize 7 sets the readable line
    // under the bars.
    bar.text = QStringLiteral("[BarCode]");
    bar.fontSize = 7;
    label.items << bar;
    t.bands = {label};
    return t;
}

} // namespace zg::printing
