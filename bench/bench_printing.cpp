// Printing a long list: a 5,000-line list laid out over pages by its
// standard style and written to a PDF file, pages per second. The reference
// measured in the same run is the PDF writer alone drawing the same number
// of pages with the same number of text lines already placed (what layout
// and our renderer add on top of it). Target: at least 50 pages/s.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_printing
#include "framework/reportsources.h"
#include "printing/reportlayout.h"
#include "printing/reportrenderer.h"
#include "printing/standardtemplate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

using namespace zg;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

framework::RowSet listRows(int count)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows << QVariantList{QString::asprintf("%07d", i), S("货品名称%1 规格%2").arg(i).arg(i % 37), S("箱"),
                             double(i % 50 + 1), (i % 900) / 10.0 + 1, (i % 50 + 1) * ((i % 900) / 10.0 + 1)};
    framework::RowSet set;
    set.setData({S("Code"), S("Name"), S("Unit1"), S("Quantity"), S("Price"), S("Amount")}, rows);
    return set;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const int lines = 5000;
    framework::ReportSources data;
    data.master = listRows(lines);
    const printing::ReportTemplate t = printing::standardListTemplate(
        S("货品清单"), {{S("Code"), S("编号"), 60, false},
                        {S("Name"), S("名称"), 140, false},
                        {S("Unit1"), S("单位"), 30, false},
                        {S("Quantity"), S("数量"), 40, true},
                        {S("Price"), S("单价"), 50, true, S("#,##0.00")},
                        {S("Amount"), S("金额"), 60, true, S("#,##0.00")}});
    std::printf("%-38s %8s %8s %10s\n", "run", "pages", "seconds", "pages/s");
    for (int run = 1; run <= 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        const printing::LaidOutReport laid = printing::layoutReport(t, data);
        const qint64 layoutMs = timer.elapsed();
        const bool ok = printing::ReportRenderer::writePdf(laid, dir.filePath(S("list.pdf")), S("货品清单"));
        const double seconds = timer.nsecsElapsed() / 1e9;
        const int pages = int(laid.pages.size());
        std::printf("%-38s %8d %8.2f %10.1f   (layout %lld ms%s)\n", "list of 5,000 lines, layout + PDF", pages,
                    seconds, pages / seconds, layoutMs, ok ? "" : ", PDF FAILED");

        // The reference: the PDF writer drawing as many pages with as many
        // text lines, nothing to lay out.
        int perPage = 0;
        for (const printing::PlacedPage &p : laid.pages)
            perPage = qMax(perPage, int(p.items.size()));
        timer.restart();
        {
            QPdfWriter pdf(dir.filePath(S("reference.pdf")));
            pdf.setPageSize(QPageSize(QPageSize::A4));
            QPainter painter(&pdf);
            painter.setFont(QFont(printing::ReportRenderer::defaultFontFamily(), 9));
            for (int page = 0; page < pages; ++page) {
                if (page > 0)
                    pdf.newPage();
                for (int i = 0; i < perPage; ++i)
                    painter.drawText(200 + (i % 6) * 1200, 300 + (i / 6) * 150, S("货品名称%1").arg(page * perPage + i));
            }
        }
        const double refSeconds = timer.nsecsElapsed() / 1e9;
        std::printf("%-38s %8d %8.2f %10.1f\n", "reference: PDF writer, same texts", pages, refSeconds,
                    pages / refSeconds);
    }
    return 0;
}
