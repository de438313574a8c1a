#pragma once

#include "printing/reportlayout.h"

#include <QImage>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace zg::printing {

/// Paints laid-out pages: onto any painter (preview images, printers) and
/// into PDF files. Sizes are taken from the device's resolution, so a
/// page looks the same on screen, paper and PDF.
class ReportRenderer
{
public:
    /// The face of Chinese text when the template names none (Latin text
    /// is set in DejaVu Sans).
    static QString defaultFontFamily() { return QStringLiteral("Noto Sans CJK SC"); }

    /// Paints one page with `pxPerMm` device pixels per millimetre; the
    /// page's top left corner is at the painter's origin.
    static void paintPage(QPainter &p, const LaidOutReport &r, int page, double pxPerMm);
    /// Every page on a paged device (a printer or a PDF writer), a new
    /// device page for each; the device's page size is set from the report.
    static void paintAll(QPagedPaintDevice &device, const LaidOutReport &r, int fromPage = 0, int toPage = -1);
    /// Writes every page to a PDF file; false when the file cannot be written.
    static bool writePdf(const LaidOutReport &r, const QString &fileName, const QString &title = QString());
    /// The page as a picture at `dpi` (preview, screenshots).
    static QImage pageImage(const LaidOutReport &r, int page, double dpi);
};

} // namespace zg::printing
