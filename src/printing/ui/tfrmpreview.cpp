/*
 * Shows a laid-out report page by page as an image and prints it or saves it as PDF. The buttons
 * and shortcuts change only m_page or m_zoom, through showPage and setZoom, which clamp the value
 * and redraw through render. Printing and the PDF go through ReportRenderer with the report's own
 * page data, independent of the zoom.
 */
#include "printing/ui/tfrmpreview.h"

#include "db/showmsg.h"
#include "printing/printmessages.h"
#include "printing/reportrenderer.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace zg::printing {

namespace {
QString S(const char *s) { return QString::fromUtf8(s); }
}

TfrmPreview::TfrmPreview(const LaidOutReport &report, const QString &title, QWidget *parent)
    : framework::TfrmBase(parent), m_report(report), m_title(title)
{
    setObjectName(S("frmPreview"));
    setWindowTitle(S("打印预览 - ") + title);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // Each button and its optional shortcut call the same slot; the shortcut is added to the
    // tooltip in the platform's own notation.
    auto button = [&](const char *name, const char *text, const char *tip, const QKeySequence &key, auto slot) {
        auto *b = new QPushButton(S(text), this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(S(tip) + (key.isEmpty() ? QString() : S("（") + key.toString(QKeySequence::NativeText) + S("）")));
        // Auto-default is off so Enter in the dialog does not press one of these buttons.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        if (!key.isEmpty())
            connect(new QShortcut(key, this), &QShortcut::activated, this, slot);
        bar->addWidget(b);
        return b;
    };
    button("btnFirst", "首页", "第一页", QKeySequence(Qt::Key_Home), [this] { showPage(0); });
    button("btnPrior", "上一页", "上一页", QKeySequence(Qt::Key_PageUp), [this] { showPage(m_page - 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(S("lblPage"));
    m_pageLabel->setMinimumWidth(110);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_pageLabel);
    button("btnNext", "下一页", "下一页", QKeySequence(Qt::Key_PageDown), [this] { showPage(m_page + 1); });
    button("btnLast", "末页", "最后一页", QKeySequence(Qt::Key_End), [this] { showPage(pageCount() - 1); });
    bar->addSpacing(12);
    button("btnZoomIn", "放大", "放大", QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { setZoom(m_zoom * 1.25); });
    button("btnZoomOut", "缩小", "缩小", QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { setZoom(m_zoom / 1.25); });
    button("btnFitWidth", "页宽", "按窗口宽度显示", QKeySequence(), [this] {
        // A 210 mm page is 210 / 25.4 * 96 ≈ 794 pixels at zoom 1, so a 1000-pixel viewport gives
        // (1000 - 24) / 794 ≈ 1.23.
        setZoom((m_scroll->viewport()->width() - 24) / (m_report.pageWidth / 25.4 * 96));
    });
    bar->addSpacing(12);
    button("btnPrint", "打印...", "选择打印机打印", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { print(); });
    button("btnPdf", "保存PDF...", "保存为PDF文件", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { savePdfAs(); });
    bar->addStretch();
    button("btnClose", "关闭", "关闭预览", QKeySequence(), [this] { reject(); });
    layout->addLayout(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The label has no parent here; setWidget makes the scroll area own it.
    m_image = new QLabel;
    m_image->setObjectName(S("pageImage"));
    m_scroll->setWidget(m_image);
    layout->addWidget(m_scroll, 1);
    resize(1000, 720);
    // render uses the page label and image created above, so it runs last.
    render();
}

void TfrmPreview::showPage(int page)
{
    // qMax keeps the upper bound at 0 for a report with no pages, so m_page is then 0.
    m_page = qBound(0, page, qMax(0, pageCount() - 1));
    render();
}

void TfrmPreview::setZoom(double zoom)
{
    // Zoom stays between a quarter and four times; render draws at 96 dots per inch times the
    // zoom.
    m_zoom = qBound(0.25, zoom, 4.0);
    render();
}

void TfrmPreview::render()
{
    // With no pages the label reads 第 0 / 0 页.
    m_pageLabel->setText(S("第 %1 / %2 页").arg(pageCount() ? m_page + 1 : 0).arg(pageCount()));
    const QImage img = ReportRenderer::pageImage(m_report, m_page, 96 * m_zoom);
    m_image->setPixmap(QPixmap::fromImage(img));
    m_image->resize(img.size());
}

bool TfrmPreview::savePdf(const QString &file)
{
    if (ReportRenderer::writePdf(m_report, file, m_title))
        return true;
    ShowMsg(msg::pdfFailed(file), MsgKind::Error);
    return false;
}

void TfrmPreview::savePdfAs()
{
    const QString file = QFileDialog::getSaveFileName(this, S("保存为PDF文件"), m_title + S(".pdf"), S("PDF文件 (*.pdf)"));
    if (!file.isEmpty() && savePdf(file))
        ShowMsg(S("已保存为PDF文件：") + file, MsgKind::Info);
}

void TfrmPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    QPrintDialog dlg(&printer, this);
    dlg.setWindowTitle(S("打印"));
    // The dialog's page numbers are 1-based; with no pages the range still allows page 1.
    dlg.setMinMax(1, qMax(1, pageCount()));
    if (dlg.exec() != QDialog::Accepted)
        return;
    int from = 0, to = pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange) {
        // Converted to the 0-based indices paintAll takes: pages 2 to 3 become 1 to 2.
        from = printer.fromPage() - 1;
        to = printer.toPage() - 1;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        // The current page is the one shown in the preview.
        from = to = m_page;
    }
    ReportRenderer::paintAll(printer, m_report, from, to);
}

} // namespace zg::printing
