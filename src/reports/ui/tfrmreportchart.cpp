/*
 * Draws a report's chart data as bars, a line or a pie, and prints it or exports it as a picture.
 * The constructor builds a row of buttons whose keys are window actions, then the condition
 * caption, the chart view and a note label, and calls rebuild once. Each call to rebuild reads
 * m_data and m_kind, builds a fresh QChart, swaps it into m_view, deletes the old chart and
 * rewrites the note. printTo and savePng both render from m_view and m_note, so they always show
 * what the last rebuild produced.
 */
#include "tfrmreportchart.h"

#include "db/showmsg.h"
#include "framework/ui/tfrmbasedatabase.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QtMath>

namespace zg::reports {

namespace {

// Two decimals in the Chinese (China) locale, so 1234.5 becomes "1,234.50"; used for the total of
// the folded categories in the note.
QString amountText(double v)
{
    return QLocale(QLocale::Chinese, QLocale::China).toString(v, 'f', 2);
}

/// A button with its key: the key is an action of the window (the form's
/// way), shown in the button's text.
QPushButton *addButton(QDialog *window, QHBoxLayout *row, const char *name, const QString &text,
                       const QKeySequence &key, bool showKey = true)
{
    // The key appears in the button text unless showKey is false, as it is for the Esc close
    // button; the tooltip always shows the key.
    auto *b = new QPushButton(showKey ? QStringLiteral("%1(%2)").arg(text, key.toString(QKeySequence::NativeText)) : text,
                              window);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setToolTip(QStringLiteral("%1(%2)").arg(text, key.toString(QKeySequence::NativeText)));
    auto *a = new QAction(text, window);
    // The action's name is "ac" plus the button name after its first three characters, so "btnBar"
    // gives "acBar".
    a->setObjectName(QStringLiteral("ac") + QLatin1String(name).mid(3));
    a->setShortcut(key);
    // The key only works while focus is in this window or its children, so Ctrl+P or Esc pressed
    // elsewhere does not reach this dialog.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window->addAction(a);
    // The key clicks the button, so the key and a mouse click run the same handler, which the
    // caller connects to the returned button's clicked signal.
    QObject::connect(a, &QAction::triggered, b, &QPushButton::click);
    row->addWidget(b);
    return b;
}

} // namespace

TfrmReportChart::TfrmReportChart(const QString &title, const QString &conditionCaption, const ChartData &data,
                                 ChartKind kind, QWidget *parent)
    : QDialog(parent), m_title(title), m_condition(conditionCaption), m_data(data), m_kind(kind)
{
    setObjectName(QStringLiteral("frmReportChart"));
    setWindowTitle(title + QStringLiteral(" - 图表"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    connect(addButton(this, row, "btnBar", QStringLiteral("柱形图"), QKeySequence(Qt::ALT | Qt::Key_B)),
            &QPushButton::clicked, this, [this] { setKind(ChartKind::Bar); });
    connect(addButton(this, row, "btnLine", QStringLiteral("折线图"), QKeySequence(Qt::ALT | Qt::Key_L)),
            &QPushButton::clicked, this, [this] { setKind(ChartKind::Line); });
    connect(addButton(this, row, "btnPie", QStringLiteral("饼图"), QKeySequence(Qt::ALT | Qt::Key_P)),
            &QPushButton::clicked, this, [this] { setKind(ChartKind::Pie); });
    row->addSpacing(16);
    connect(addButton(this, row, "btnPrint", QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P)),
            &QPushButton::clicked, this, &TfrmReportChart::print);
    connect(addButton(this, row, "btnExport", QStringLiteral("导出图片"), QKeySequence(Qt::ALT | Qt::Key_E)),
            &QPushButton::clicked, this, &TfrmReportChart::exportPicture);
    row->addStretch(1);
    connect(addButton(this, row, "btnClose", QStringLiteral("关闭"), QKeySequence(Qt::Key_Escape), false), &QPushButton::clicked,
            this, &QDialog::reject);

    auto *caption = new QLabel(QStringLiteral("查询条件：") + conditionCaption, this);
    caption->setObjectName(QStringLiteral("lblCondition"));
    layout->addWidget(caption);
    m_view = new QChartView(this);
    m_view->setObjectName(QStringLiteral("chartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(m_view, 1);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lblNote"));
    layout->addWidget(m_note);
    // rebuild needs m_view and m_note to exist, because it sets the view's chart and the note's
    // text, and it uses m_kind from the initialiser list.
    rebuild();
    resize(1100, 680);
}

QChart *TfrmReportChart::chart() const
{
    return m_view->chart();
}

QAbstractButton *TfrmReportChart::button(const QString &name) const
{
    return findChild<QAbstractButton *>(name);
}

void TfrmReportChart::setKind(ChartKind kind)
{
    // Choosing the kind already shown returns early and does not rebuild.
    if (kind == m_kind)
        return;
    m_kind = kind;
    rebuild();
}

void TfrmReportChart::rebuild()
{
    auto *c = new QChart;
    c->setTitle(m_title);
    QFont tf = c->titleFont();
    tf.setPointSizeF(tf.pointSizeF() * 1.4);
    tf.setBold(true);
    c->setTitleFont(tf);
    c->legend()->setAlignment(Qt::AlignBottom);
    // The folded entry is taken to be the last category. With 12 categories and foldedCount 5,
    // bars and lines draw n = 11 and the pie draws all 12.
    const int all = int(m_data.categories.size());
    // Bars and lines leave the folded "其他" out: one sum of many small
    // categories would dwarf the others. The pie shows it as its share.
    const bool dropOther = m_kind != ChartKind::Pie && m_data.foldedCount > 0;
    const int n = dropOther ? all - 1 : all;

    if (m_kind == ChartKind::Pie) {
        // One series: the first value column. Slices cannot be negative.
        auto *pie = new QPieSeries;
        // left counts the values the pie skips; a nonzero count is named in the title.
        int left = 0;
        if (!m_data.series.isEmpty()) {
            const ChartSeriesData &s = m_data.series.first();
            pie->setName(s.caption);
            for (int i = 0; i < n; ++i) {
                // value(i) gives 0 for an index past the end of a short series, so those
                // categories count as skipped instead of being read out of range.
                if (s.values.value(i) > 0)
                    pie->append(m_data.categories[i], s.values[i]);
                else
                    ++left;
            }
        }
        for (QPieSlice *slice : pie->slices()) {
            // percentage() is a fraction of the pie's total, so a slice of 250 in a total of 1000
            // gets the label "name 25.0%".
            slice->setLabel(QStringLiteral("%1 %2%").arg(slice->label()).arg(slice->percentage() * 100, 0, 'f', 1));
            // Slice labels are drawn only for 12 slices or fewer; above that, only the legend on
            // the right names the slices.
            slice->setLabelVisible(pie->count() <= 12);
        }
        c->addSeries(pie);
        c->legend()->setAlignment(Qt::AlignRight);
        if (left > 0)
            c->setTitle(m_title + QStringLiteral("（%1项为零或负数，不在饼图中）").arg(left));
    } else {
        QAbstractAxis *axisX = nullptr;
        // Many points on a line: a label every few points.
        const int step = (m_kind == ChartKind::Line && n > 31) ? int(qCeil(n / 31.0)) : 1;
        if (step > 1) {
            auto *a = new QCategoryAxis;
            // Each label sits on the x value i that the line points use, and the range 0..n-1
            // matches those x values. qMax keeps the range at 0..0 when n is 0.
            a->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            for (int i = 0; i < n; i += step)
                a->append(m_data.categories[i], i);
            a->setRange(0, qMax(0, n - 1));
            axisX = a;
        } else {
            // Labels for one category per slot, taken from the first n category names, so a folded
            // last entry never gets a slot.
            auto *a = new QBarCategoryAxis;
            a->append(m_data.categories.mid(0, n));
            axisX = a;
        }
        if (n > 8)
            axisX->setLabelsAngle(-45);
        axisX->setTruncateLabels(false);
        c->addAxis(axisX, Qt::AlignBottom);
        auto *axisY = new QValueAxis;
        axisY->setLabelFormat(QStringLiteral("%.0f"));
        c->addAxis(axisY, Qt::AlignLeft);
        // lo and hi start at 0, so the value axis always includes zero, even when every value is
        // positive.
        double lo = 0, hi = 0;
        if (m_kind == ChartKind::Bar) {
            auto *bars = new QBarSeries;
            for (const ChartSeriesData &s : m_data.series) {
                auto *set = new QBarSet(s.caption);
                // mid(0, n) drops the folded entry; a series shorter than n yields fewer bars in
                // its set.
                for (double v : s.values.mid(0, n)) {
                    *set << v;
                    lo = qMin(lo, v);
                    hi = qMax(hi, v);
                }
                bars->append(set);
            }
            c->addSeries(bars);
            bars->attachAxis(axisX);
            bars->attachAxis(axisY);
        } else {
            for (const ChartSeriesData &s : m_data.series) {
                auto *line = new QLineSeries;
                line->setName(s.caption);
                for (int i = 0; i < n; ++i) {
                    // This indexes values directly, so each series here must hold at least n
                    // values.
                    line->append(i, s.values[i]);
                    lo = qMin(lo, s.values[i]);
                    hi = qMax(hi, s.values[i]);
                }
                // Point markers use the same 31-point threshold as the spaced labels.
                line->setPointsVisible(n <= 31);
                c->addSeries(line);
                line->attachAxis(axisX);
                line->attachAxis(axisY);
            }
        }
        // A span under 10, such as 0 to 3.5, gets two decimals, so the axis labels stay distinct.
        if (hi - lo < 10)
            axisY->setLabelFormat(QStringLiteral("%.2f"));
        // When every value is zero, hi equals lo, and the range 0..1 keeps the axis from
        // collapsing. applyNiceNumbers then rounds the ends to round tick values.
        axisY->setRange(lo, hi > lo ? hi : lo + 1);
        axisY->applyNiceNumbers();
    }
    // The view does not delete the chart it replaces, so the old chart is deleted after the swap,
    // once the view no longer points at it.
    QChart *old = m_view->chart();
    m_view->setChart(c);
    delete old;

    // With folding, bar and line charts name how many categories are drawn and add the folded
    // total, read from the first series at the last index. For example: "只画出最大的 11 项，其余 5 项（合计
    // …）".
    QString note = QStringLiteral("共 %1 行").arg(m_data.rowsRead);
    if (m_data.foldedCount > 0)
        note += m_kind == ChartKind::Pie
                    ? QStringLiteral("；较小的 %1 项合为“其他”").arg(m_data.foldedCount)
                    : QStringLiteral("；只画出最大的 %1 项，其余 %2 项（合计 %3）见饼图“其他”")
                          .arg(n)
                          .arg(m_data.foldedCount)
                          .arg(amountText(m_data.series.isEmpty() ? 0 : m_data.series.first().values.value(all - 1)));
    m_note->setText(note);
}

bool TfrmReportChart::savePng(const QString &file, QString *error) const
{
    // grab renders the view at its current on-screen size, so the picture matches what is shown.
    const QPixmap picture = m_view->grab();
    if (picture.isNull() || !picture.save(file, "PNG")) {
        if (error)
            *error = QStringLiteral("图片保存失败：%1").arg(file);
        return false;
    }
    return true;
}

void TfrmReportChart::exportPicture()
{
    QString file = framework::chooseSaveFile(this, QStringLiteral("导出图片"), QStringLiteral("PNG 图片(*.png)"));
    if (file.isEmpty())
        return;
    // The suffix check ignores case, so "a.PNG" is kept and "a" becomes "a.png".
    if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        file += QStringLiteral(".png");
    QString error;
    if (!savePng(file, &error))
        ShowMsg(error, MsgKind::Error);
}

void TfrmReportChart::printTo(QPagedPaintDevice &device) const
{
    QPainter p(&device);
    const QRect page = p.viewport();
    // Every size on the page derives from a sixtieth of the page height. On a page 6000 px high,
    // unit is 100: a 200 px bold title in a 300 px band, a 100 px font for the condition and the
    // note, and the chart in the space left between them.
    const int unit = page.height() / 60;
    QFont f = p.font();
    f.setPixelSize(unit * 2);
    f.setBold(true);
    p.setFont(f);
    QRect head(page.left(), page.top(), page.width(), unit * 3);
    p.drawText(head, Qt::AlignCenter, m_title);
    f.setPixelSize(unit);
    f.setBold(false);
    p.setFont(f);
    const QRect cond(page.left(), head.bottom() + unit / 2, page.width(), unit * 2);
    p.drawText(cond, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("查询条件：") + m_condition);
    const QRect foot(page.left(), page.bottom() - unit * 2, page.width(), unit * 2);
    p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, m_note->text());
    // The chart as it shows, scaled into the rest of the page.
    const QRect area(page.left(), cond.bottom() + unit, page.width(), foot.top() - cond.bottom() - unit * 2);
    // The view's visible area is scaled into the remaining rectangle with its aspect ratio kept,
    // so it may leave margins on one side.
    m_view->render(&p, area, m_view->viewport()->rect(), Qt::KeepAspectRatio);
}

void TfrmReportChart::print()
{
    // The preview emits paintRequested whenever it needs pages again, so printTo is called per
    // rendering and always draws the current chart in landscape.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog dlg(&printer, this);
    dlg.setWindowTitle(windowTitle());
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *pr) { printTo(*pr); });
    dlg.exec();
}

} // namespace zg::reports
