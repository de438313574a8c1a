/*
 * Paints laid-out pages with a QPainter, turning millimetre positions into device pixels by a
 * pixels-per-mm factor. paintPage draws one page's lines, rectangles, bar codes and texts;
 * paintAll sets the device's page size and orientation and paints a range of pages; writePdf and
 * pageImage build a PDF writer at 300 dpi or a white image at a given dpi and hand it to these.
 */
#include "printing/reportrenderer.h"

#include "printing/barcodepainter.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace zg::printing {

namespace {

QFont itemFont(const ReportItem &it, const QPaintDevice *device)
{
    QFont f;
    // Latin letters and digits from a Latin face, Chinese from the CJK face:
    // the PDF's text then reads back as it was written.
    QStringList families{QStringLiteral("DejaVu Sans"), ReportRenderer::defaultFontFamily()};
    // The item's own family goes first; the fallback families follow for glyphs it lacks.
    if (!it.fontFamily.isEmpty())
        families.prepend(it.fontFamily);
    f.setFamilies(families);
    f.setPointSizeF(it.fontSize);
    f.setBold(it.bold);
    f.setItalic(it.italic);
    Q_UNUSED(device);
    return f;
}

// Text is always centred vertically; any value other than "center" or "right", including an empty
// one, aligns left.
Qt::Alignment alignment(const ReportItem &it)
{
    Qt::Alignment a = Qt::AlignVCenter;
    if (it.align == QLatin1String("center"))
        return a | Qt::AlignHCenter;
    if (it.align == QLatin1String("right"))
        return a | Qt::AlignRight;
    return a | Qt::AlignLeft;
}

} // namespace

void ReportRenderer::paintPage(QPainter &p, const LaidOutReport &r, int page, double pxPerMm)
{
    // A page number outside the report paints nothing.
    if (page < 0 || page >= r.pages.size())
        return;
    p.save();
    for (const PlacedItem &pi : r.pages[page].items) {
        const ReportItem &it = pi.item;
        const QRectF rect(pi.rect.x() * pxPerMm, pi.rect.y() * pxPerMm, pi.rect.width() * pxPerMm,
                          pi.rect.height() * pxPerMm);
        // A negative line width is clamped to 0 rather than passed to the pen.
        QPen pen(Qt::black, qMax(0.0, it.lineWidth * pxPerMm));
        switch (it.type) {
        case ItemType::Line:
            p.setPen(pen);
            // A line runs from the top-left to the bottom-right corner, so a horizontal line is a
            // rectangle of height 0.
            p.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case ItemType::Rect:
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect);
            break;
        case ItemType::Barcode:
            paintBarcode(p, rect, it.symbology, pi.text, it.showText, itemFont(it, p.device()));
            break;
        case ItemType::Text: {
            if (it.frame) {
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(rect);
            }
            p.setPen(Qt::black);
            p.setFont(itemFont(it, p.device()));
            const double pad = 0.5 * pxPerMm;
            Qt::Alignment a = alignment(it);
            int flags = int(a);
            if (it.wordWrap)
                flags |= Qt::TextWordWrap;
            // The clip is saved and restored around each text so a long text cannot spill into its
            // neighbours, and the 0.5 mm inset keeps it off a frame.
            p.save();
            p.setClipRect(rect);
            p.drawText(rect.adjusted(pad, 0, -pad, 0), flags, pi.text);
            p.restore();
            break;
        }
        }
    }
    p.restore();
}

void ReportRenderer::paintAll(QPagedPaintDevice &device, const LaidOutReport &r, int fromPage, int toPage)
{
    // A negative or too large last page means the last page of the report.
    if (toPage < 0 || toPage >= r.pages.size())
        toPage = int(r.pages.size()) - 1;
    // A page size is named upright; a page wider than high is that size
    // turned (landscape).
    const QPageSize size(QSizeF(qMin(r.pageWidth, r.pageHeight), qMax(r.pageWidth, r.pageHeight)), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    // A 297 by 210 mm report becomes size 210 by 297 turned landscape. Margins are zero because
    // the layout has placed its own.
    device.setPageLayout(QPageLayout(size, r.pageWidth > r.pageHeight ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter p(&device);
    // At 300 dpi this is about 11.81 pixels per mm.
    const double pxPerMm = device.logicalDpiX() / 25.4;
    for (int i = fromPage; i <= toPage; ++i) {
        if (i > fromPage)
            device.newPage();
        paintPage(p, r, i, pxPerMm);
    }
}

bool ReportRenderer::writePdf(const LaidOutReport &r, const QString &fileName, const QString &title)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    {
        // The writer lives in its own block so it finishes writing before the file is closed and
        // its error checked.
        QPdfWriter pdf(&f);
        pdf.setResolution(300);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("掌柜"));
        paintAll(pdf, r);
    }
    f.close();
    return f.error() == QFileDevice::NoError;
}

QImage ReportRenderer::pageImage(const LaidOutReport &r, int page, double dpi)
{
    const double pxPerMm = dpi / 25.4;
    // qMax keeps the image at least one pixel wide and high; A4 at 96 dpi gives 794 by 1123
    // pixels.
    QImage img(qMax(1, qRound(r.pageWidth * pxPerMm)), qMax(1, qRound(r.pageHeight * pxPerMm)), QImage::Format_RGB32);
    // Dots per metre are dpi divided by 0.0254 m: 96 dpi gives 3780.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintPage(p, r, page, pxPerMm);
    return img;
}

} // namespace zg::printing
