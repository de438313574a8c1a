#pragma once

#include "framework/ui/tfrmcommonbase.h"
#include "printing/reportlayout.h"

class QLabel;
class QScrollArea;

namespace zg::printing {

/// The print preview: one page at a time with zoom, page navigation,
/// printing on any installed printer and saving as PDF. Keys: PgUp/PgDn
/// pages, Home/End first and last page, Ctrl+= / Ctrl+- zoom, Ctrl+P print,
/// Ctrl+S save as PDF, Esc close.
class TfrmPreview : public framework::TfrmBase
{
    Q_OBJECT
public:
    TfrmPreview(const LaidOutReport &report, const QString &title, QWidget *parent = nullptr);

    int page() const { return m_page; }
    int pageCount() const { return int(m_report.pages.size()); }
    double zoom() const { return m_zoom; }
    void showPage(int page);
    void setZoom(double zoom);
    /// Writes the pages to `file`; false (and a message) when it cannot.
    bool savePdf(const QString &file);

public slots:
    void print();
    void savePdfAs();

private:
    void render();

    LaidOutReport m_report;
    QString m_title;
    int m_page = 0;
    double m_zoom = 1.0;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_image = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace zg::printing
