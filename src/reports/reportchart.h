#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace zg::framework {
class RowSet;
}

namespace zg::reports {

/// How a report's rows are drawn.
enum class ChartKind { Bar, Line, Pie };

/// The chart of a report, declared in the catalogue: which column names the
/// categories and which columns give the values (one series each). Rows
/// with the same category add up (a detail's lines per day).
struct ReportChart
{
    ChartKind kind = ChartKind::Bar;
    QString categoryField;
    QStringList valueFields;
    /// At most this many categories; the others are summed into one
    /// "其他" category (0: all of them, for a line over days).
    int maxCategories = 20;
};

/// One series of a chart: a value per category.
struct ChartSeriesData
{
    QString field;
    QString caption;
    QList<double> values;
};

/// The figures of a chart, ready to draw.
struct ChartData
{
    QStringList categories;
    QList<ChartSeriesData> series;
    int rowsRead = 0;      ///< report rows the chart was made of
    int foldedCount = 0;   ///< categories summed into "其他"
    bool isEmpty() const { return categories.isEmpty(); }
};

/// The chart of the rows of a report in their current order. `captions`
/// maps a field to its column caption. `leaveOut` are value fields the
/// operator may not see (cost figures): their series are not made.
/// Categories beyond maxCategories: the largest (by the absolute value of
/// the first series) stay in row order, the others become "其他".
ChartData chartData(const ReportChart &chart, const framework::RowSet &rows,
                    const QHash<QString, QString> &captions = {}, const QStringList &leaveOut = {});

/// The text of an empty category ("(空)") and of the folded ones.
QString emptyCategoryText();
QString otherCategoryText(int count);

} // namespace zg::reports
