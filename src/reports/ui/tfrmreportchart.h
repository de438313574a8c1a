#pragma once

#include "reports/reportchart.h"

#include <QDialog>

class QAbstractButton;
class QChart;
class QChartView;
class QLabel;
class QPagedPaintDevice;

namespace zg::reports {

/// The chart of a report's current rows: bars, a line or a pie (the
/// declaration's kind first; Alt+B, Alt+L, Alt+P switch), printed with the
/// report's caption and condition (Ctrl+P) and exported as a PNG picture
/// (Alt+E). Esc closes it.
class TfrmReportChart : public QDialog
{
    Q_OBJECT
public:
    TfrmReportChart(const QString &title, const QString &conditionCaption, const ChartData &data, ChartKind kind,
                    QWidget *parent = nullptr);

    const ChartData &data() const { return m_data; }
    ChartKind kind() const { return m_kind; }
    QChart *chart() const;
    QChartView *chartView() const { return m_view; }
    QAbstractButton *button(const QString &name) const;

    void setKind(ChartKind kind);
    /// Writes the chart as a PNG picture; false (with the reason) on failure.
    bool savePng(const QString &file, QString *error = nullptr) const;
    /// Paints a page: caption, condition, the chart and the row count.
    void printTo(QPagedPaintDevice &device) const;

public slots:
    /// "导出图片": asks for a file and writes the picture.
    void exportPicture();
    /// "打印": the print preview, from which it prints or saves a PDF.
    void print();

private:
    void rebuild();

    QString m_title;
    QString m_condition;
    ChartData m_data;
    ChartKind m_kind;
    QChartView *m_view;
    QLabel *m_note;
};

} // namespace zg::reports
