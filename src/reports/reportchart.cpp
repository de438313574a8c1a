/*
 * Turns a report's current rows into chart data. chartData finds the category and value columns
 * and sums every value per category text, in the order the categories first appear. When a
 * positive category limit is exceeded, it keeps the largest categories by the first series and
 * folds the rest into one "其他" slot. categoryText makes dates group by day and puts null or blank
 * values into one "(空)" category.
 */
#include "reportchart.h"

#include "framework/rowset.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace zg::reports {

QString emptyCategoryText()
{
    return QStringLiteral("(空)");
}

QString otherCategoryText(int count)
{
    return QStringLiteral("其他(%1项)").arg(count);
}

namespace {

// A text longer than ten characters with '-' at positions 4 and 7 (a date with a time, as
// yyyy-MM-dd hh:mm:ss) keeps its first ten characters, so rows of one day share a category.
QString categoryText(const QVariant &v)
{
    if (v.isNull())
        return emptyCategoryText();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString t = v.toString().trimmed();
    // Dates read back as text on some drivers: the day alone.
    if (t.size() > 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-'))
        return t.left(10);
    return t.isEmpty() ? emptyCategoryText() : t;
}

} // namespace

// Returns an empty result when the category column is absent or every value field is absent or
// left out. leaveOut is matched without regard to case. A series is captioned with its field name
// when captions lacks it.
ChartData chartData(const ReportChart &chart, const framework::RowSet &rows, const QHash<QString, QString> &captions,
                    const QStringList &leaveOut)
{
    ChartData out;
    const int catCol = rows.columnIndex(chart.categoryField);
    if (catCol < 0)
        return out;
    QList<int> valueCols;
    for (const QString &f : chart.valueFields) {
        const int c = rows.columnIndex(f);
        if (c < 0 || leaveOut.contains(f, Qt::CaseInsensitive))
            continue;
        // valueCols and out.series grow together, so series s always belongs to column s.
        valueCols << c;
        out.series << ChartSeriesData{f, captions.value(f, f), {}};
    }
    if (valueCols.isEmpty())
        return out;

    // Sum per category, in the order the rows show them.
    QHash<QString, int> index;
    QStringList cats;
    QList<QList<double>> sums;
    const int n = rows.rowCount();
    // Counts every row read, including rows whose categories end up folded.
    out.rowsRead = n;
    for (int r = 0; r < n; ++r) {
        const QString cat = categoryText(rows.value(r, catCol));
        auto it = index.find(cat);
        int i;
        if (it == index.end()) {
            i = int(cats.size());
            index.insert(cat, i);
            cats << cat;
            sums << QList<double>(valueCols.size(), 0.0);
        } else {
            i = *it;
        }
        for (int s = 0; s < valueCols.size(); ++s)
            sums[i][s] += rows.value(r, valueCols[s]).toDouble();
    }

    QList<int> kept(cats.size());
    std::iota(kept.begin(), kept.end(), 0);
    QList<int> folded;
    // For example, a limit of 12 with 30 categories keeps the 11 largest by the absolute value of
    // the first series. stable_sort keeps row order among ties. The survivors are re-sorted into
    // first-seen order, and the other 19 become "其他(19项)", giving 12 slots.
    if (chart.maxCategories > 0 && cats.size() > chart.maxCategories) {
        // Keep the largest of the first series, and fold the rest (one slot
        // goes to "其他").
        const int keep = chart.maxCategories - 1;
        QList<int> bySize = kept;
        std::stable_sort(bySize.begin(), bySize.end(),
                         [&](int a, int b) { return std::abs(sums[a][0]) > std::abs(sums[b][0]); });
        QList<int> big = bySize.mid(0, keep);
        std::sort(big.begin(), big.end());
        folded = bySize.mid(keep);
        kept = big;
    }
    for (int i : kept) {
        out.categories << cats[i];
        for (int s = 0; s < valueCols.size(); ++s)
            out.series[s].values << sums[i][s];
    }
    if (!folded.isEmpty()) {
        out.foldedCount = int(folded.size());
        out.categories << otherCategoryText(out.foldedCount);
        for (int s = 0; s < valueCols.size(); ++s) {
            // The folded slot holds, for each series, the total of every folded category.
            double t = 0;
            for (int i : folded)
                t += sums[i][s];
            out.series[s].values << t;
        }
    }
    return out;
}

} // namespace zg::reports
