/*
 * Turns a template and a form's data into placed pages. sortedMaster orders the master rows first.
 * Layout then compiles every band's texts and group expression once, defines the template
 * variables, and validate checks every name before anything is placed. run walks the rows, placing
 * group, master, page and summary bands through one shared Scope whose current row, page numbers
 * and aggregate row set are switched before each band is evaluated. layoutReport runs the layout a
 * second time only when some text reads TotalPages, so that the page count from the first pass can
 * print.
 */
#include "printing/reportlayout.h"

#include "db/decimal.h"
#include "printing/printmessages.h"
#include "printing/reportexpression.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <optional>

namespace zg::printing {

using framework::ReportSources;
using framework::RowSet;

namespace {

// Names Scope answers itself, beyond fields and variables; knows must accept exactly these so that
// validation matches value.
const QStringList &specialNames()
{
    static const QStringList n{QStringLiteral("Page"), QStringLiteral("TotalPages"), QStringLiteral("Line"),
                               QStringLiteral("Date"), QStringLiteral("Time")};
    return n;
}

/// The data an expression reads while the layout runs: the row being
/// printed, the rows of the current group or page, the page numbers.
class Scope : public Expression::Context
{
public:
    // Source variables are stored under lower-case keys, so names are matched without regard to
    // case, and they come before any template variable.
    Scope(const RowSet &master, const ReportSources &src) : m_master(master), m_src(src)
    {
        for (const auto &v : src.variables)
            m_vars.insert(v.first.toLower(), v.second);
    }

    // Keeps the first definition: a template variable never overrides one of the same name already
    // supplied by the data.
    void defineVariable(const QString &name, const QVariant &v)
    {
        if (!m_vars.contains(name.toLower()))
            m_vars.insert(name.toLower(), v);
    }
    bool hasVariable(const QString &name) const { return m_vars.contains(name.toLower()); }
    QVariant variable(const QString &name) const { return m_vars.value(name.toLower()); }

    /// True when `dataset.name` (dataset may be empty) can be read.
    bool knows(const QString &dataset, const QString &name) const
    {
        if (dataset.isEmpty()) {
            if (m_vars.contains(name.toLower()) || m_master.hasColumn(name))
                return true;
            for (const QString &s : specialNames())
                if (s.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
            for (const auto &d : m_src.datasets)
                if (d.second.hasColumn(name))
                    return true;
            return false;
        }
        if (dataset.compare(ReportSources::masterName(), Qt::CaseInsensitive) == 0)
            return m_master.hasColumn(name);
        const RowSet *d = find(dataset);
        return d && d->hasColumn(name);
    }

    // Resolves a bare name in a fixed order: variables, then master columns at the current row
    // (null when the row is -1 or past the end), then Page, TotalPages, Line, Date, Time, and
    // finally the first row of the first other dataset with such a column. Line is the row plus
    // one, so it is 0 before any row.
    QVariant value(const QString &dataset, const QString &name) const override
    {
        if (dataset.isEmpty()) {
            const auto v = m_vars.constFind(name.toLower());
            if (v != m_vars.constEnd())
                return *v;
            const int c = m_master.columnIndex(name);
            if (c >= 0)
                return m_row >= 0 && m_row < m_master.rowCount() ? m_master.value(m_row, c) : QVariant();
            if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0)
                return page;
            if (name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0)
                return totalPages;
            if (name.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0)
                return m_row + 1;
            if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
                return QDate::currentDate();
            if (name.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0)
                return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
            for (const auto &d : m_src.datasets)
                if (d.second.hasColumn(name))
                    return d.second.rowCount() > 0 ? d.second.value(0, name) : QVariant();
            throw ReportError(msg::unknownName(name, name));
        }
        // A name qualified by the master's dataset name reads like a bare name, so variables and
        // special names still win over a column.
        if (dataset.compare(ReportSources::masterName(), Qt::CaseInsensitive) == 0)
            return value(QString(), name);
        const RowSet *d = find(dataset);
        if (!d || !d->hasColumn(name))
            throw ReportError(msg::unknownName(dataset + QLatin1Char('.') + name, dataset + QLatin1Char('.') + name));
        return d->rowCount() > 0 ? d->value(0, name) : QVariant();
    }

    // Count returns the size of the current row set (group or page) or all master rows when none
    // is set. Sum evaluates `arg` once per row by moving the current row, then puts it back,
    // adding each value through Price::fromDouble.
    QVariant aggregate(const QString &function, const Expression *arg) const override
    {
        if (function == QLatin1String("Count"))
            return m_scope ? qsizetype(m_scope->size()) : qsizetype(m_master.rowCount());
        const int saved = m_row;
        Price total;
        bool withheld = false;
        auto add = [&](int r) {
            m_row = r;
            const QVariant v = arg->evaluate(*this);
            withheld = withheld || isWithheld(v);
            total = total + Price::fromDouble(toNumber(v));
        };
        if (m_scope)
            for (int r : *m_scope)
                add(r);
        else
            for (int r = 0; r < m_master.rowCount(); ++r)
                add(r);
        m_row = saved;
        // One withheld value anywhere in the rows makes the whole sum withheld, so a total of only
        // the visible figures never prints.
        if (withheld)
            return withheldFigure();
        return total.toDouble();
    }

    void setRow(int r) { m_row = r; }
    int row() const { return m_row; }
    /// nullptr: all rows.
    void setScope(const QVector<int> *rows) { m_scope = rows; }

    int page = 0;
    int totalPages = 0;

private:
    const RowSet *find(const QString &name) const
    {
        for (const auto &d : m_src.datasets)
            if (d.first.compare(name, Qt::CaseInsensitive) == 0)
                return &d.second;
        return nullptr;
    }

    const RowSet &m_master;
    const ReportSources &m_src;
    QHash<QString, QVariant> m_vars;
    mutable int m_row = -1;
    const QVector<int> *m_scope = nullptr;
};

// `texts` runs parallel to band->items: index i of one is index i of the other, which place and
// validate rely on.
struct CompiledBand
{
    const ReportBand *band = nullptr;
    QList<std::optional<TextTemplate>> texts; ///< per item; none for lines and rectangles
    std::optional<Expression> group;
};

CompiledBand compile(const ReportBand *b)
{
    CompiledBand c;
    c.band = b;
    if (!b)
        return c;
    for (const ReportItem &it : b->items) {
        if (it.type == ItemType::Text || it.type == ItemType::Barcode)
            c.texts << TextTemplate::parse(it.text);
        else
            c.texts << std::nullopt;
    }
    // A group written as "[TypeCode]" is stripped to "TypeCode" before parsing, so both spellings
    // work.
    if (!b->group.trimmed().isEmpty()) {
        QString g = b->group.trimmed();
        if (g.startsWith(QLatin1Char('[')) && g.endsWith(QLatin1Char(']')))
            g = g.mid(1, g.size() - 2);
        c.group = Expression::parse(g);
    }
    return c;
}

// Splits at the first dot: "Orders.Total" checks dataset "Orders", name "Total"; "Total" checks a
// bare name. `where` is the text shown in the error.
void checkNames(const QStringList &names, const Scope &s, const QString &where)
{
    for (const QString &n : names) {
        const qsizetype dot = n.indexOf(QLatin1Char('.'));
        const QString ds = dot < 0 ? QString() : n.left(dot);
        const QString name = dot < 0 ? n : n.mid(dot + 1);
        if (!s.knows(ds, name))
            throw ReportError(msg::unknownName(n, where));
    }
}

class Layout
{
public:
    // Template variables are evaluated in declaration order against the same scope, so a later one
    // can read an earlier one, the data's variables and the master's first-row fields are not yet
    // available since no row is set (-1 gives null).
    Layout(const ReportTemplate &t, const RowSet &master, const ReportSources &src)
        : m_t(t), m_master(master), m_scope(master, src)
    {
        for (BandType bt : allBandTypes())
            m_bands.insert(int(bt), compile(t.band(bt)));
        for (const auto &v : t.variables)
            if (!m_scope.hasVariable(v.first))
                m_scope.defineVariable(v.first, Expression::parse(v.second).evaluate(m_scope));
    }

    void validate() const
    {
        for (const CompiledBand &b : m_bands) {
            if (!b.band)
                continue;
            for (int i = 0; i < b.texts.size(); ++i)
                if (b.texts[i])
                    checkNames(b.texts[i]->names(), m_scope, b.band->items[i].text);
            if (b.group)
                checkNames(b.group->names(), m_scope, b.band->group);
        }
    }

    // Only item texts are searched; a group expression reading TotalPages does not trigger the
    // second pass.
    bool usesTotalPages() const
    {
        for (const CompiledBand &b : m_bands)
            for (const auto &t : b.texts)
                if (t)
                    for (const QString &n : t->names())
                        if (n.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0)
                            return true;
        return false;
    }

    // Resets the output each call so layoutReport can run twice on one Layout. With no rows the
    // first page starts at row -1, so fields there evaluate to null, and the summary and page
    // footer still print.
    LaidOutReport run(int totalPages)
    {
        m_out = LaidOutReport();
        m_out.pageWidth = m_t.pageWidth;
        m_out.pageHeight = m_t.pageHeight;
        m_scope.totalPages = totalPages;
        const CompiledBand &master = m_bands[int(BandType::MasterData)];
        const CompiledBand &gh = m_bands[int(BandType::GroupHeader)];
        const CompiledBand &gf = m_bands[int(BandType::GroupFooter)];
        // The group header's expression wins; the footer's is used only when the header has none.
        const Expression *group = gh.group ? &*gh.group : gf.group ? &*gf.group : nullptr;
        const int rows = m_master.rowCount();

        startPage(rows > 0 ? 0 : -1, true);
        QVector<int> groupRows;
        QString groupValue;
        for (int r = 0; r < rows; ++r) {
            m_scope.setRow(r);
            if (group) {
                const QString v = formatValue(group->evaluate(m_scope));
                // Groups change on the formatted value. With values A, A, B: row 0 prints header
                // A; row 2 differs, so the footer prints for rows {0, 1} evaluated at row 1, then
                // header B; after the loop the last footer covers {2}.
                if (r == 0 || v != groupValue) {
                    if (r > 0) {
                        m_scope.setRow(r - 1);
                        placeFull(gf, &groupRows, r - 1);
                        m_scope.setRow(r);
                    }
                    groupRows.clear();
                    groupValue = v;
                    placeFull(gh, nullptr, r);
                }
                groupRows << r;
            }
            if (master.band) {
                m_scope.setRow(r);
                placeMaster(master, r);
            }
            // Added after the master band is placed, so if that band starts a new page the row
            // counts on the new page, not the old one.
            m_pageRows << r;
        }
        if (group && rows > 0)
            placeFull(gf, &groupRows, rows - 1);
        // Passed a null row set, so Sum and Count in the summary cover all rows.
        placeFull(m_bands[int(BandType::Summary)], nullptr, rows - 1);
        finishPage(rows - 1);
        return m_out;
    }

private:
    double contentBottom() const
    {
        const CompiledBand &pf = m_bands[int(BandType::PageFooter)];
        return m_t.pageHeight - m_t.marginBottom - (pf.band ? pf.band->height : 0);
    }

    // Title only on the first page; page and column headers on every page. m_pageTop marks where
    // content starts, below the headers, for ensureRoom.
    void startPage(int row, bool first)
    {
        m_out.pages.append(PlacedPage());
        m_scope.page = int(m_out.pages.size());
        m_y = m_t.marginTop;
        m_pageRows.clear();
        m_column = 0;
        m_scope.setRow(row);
        if (first)
            place(m_bands[int(BandType::ReportTitle)], nullptr);
        place(m_bands[int(BandType::PageHeader)], nullptr);
        place(m_bands[int(BandType::ColumnHeader)], nullptr);
        m_pageTop = m_y;
    }

    // The page footer is pinned to the bottom margin whatever the current height, and its Sum and
    // Count cover only the rows this page printed.
    void finishPage(int lastRow)
    {
        closeColumns();
        const CompiledBand &pf = m_bands[int(BandType::PageFooter)];
        if (pf.band) {
            m_y = m_t.pageHeight - m_t.marginBottom - pf.band->height;
            m_scope.setRow(lastRow);
            place(pf, &m_pageRows);
        }
    }

    /// A new page when a band of height `h` does not fit; a band taller
    /// than a whole page prints anyway rather than loop.
    void ensureRoom(double h, int nextRow)
    {
        // A new page needs both that the band overflows (with a small tolerance for rounding) and
        // that something is already below the headers; otherwise a band taller than the page would
        // start pages forever. The current row is saved because finishPage and startPage move it.
        if (m_y + h > contentBottom() + 1e-6 && m_y > m_pageTop + 1e-6) {
            const int saved = m_scope.row();
            finishPage(nextRow - 1);
            startPage(nextRow, false);
            m_scope.setRow(saved);
        }
    }

    // Finishes a partly filled row of labels by advancing past one master band height.
    void closeColumns()
    {
        if (m_column > 0) {
            m_y += m_bands[int(BandType::MasterData)].band->height;
            m_column = 0;
        }
    }

    void placeFull(const CompiledBand &b, const QVector<int> *scope, int row)
    {
        if (!b.band)
            return;
        closeColumns();
        // `row + 1` is passed as the next row, so the page being closed ends at `row` and the new
        // one starts after it.
        ensureRoom(b.band->height, row + 1);
        m_scope.setRow(row);
        place(b, scope);
    }

    // Room is checked only for the first label of a row, so labels side by side stay on one page.
    void placeMaster(const CompiledBand &b, int row)
    {
        if (m_column == 0)
            ensureRoom(b.band->height, row);
        m_scope.setRow(row);
        // With 210 mm width, 10 mm margins and 3 columns, each column is 63.33 mm; labels go at dx
        // 0, 63.33 and 126.67. m_y is pulled back after each, then advanced once by closeColumns
        // after the third.
        const double colWidth = (m_t.pageWidth - m_t.marginLeft - m_t.marginRight) / m_t.columns;
        place(b, nullptr, m_column * colWidth);
        if (m_t.columns > 1) {
            m_y -= b.band->height;
            if (++m_column >= m_t.columns)
                closeColumns();
        }
    }

    void place(const CompiledBand &b, const QVector<int> *scope, double dx = 0)
    {
        if (!b.band)
            return;
        // The row set applies only while this band's texts evaluate and is cleared afterwards, so
        // Sum in a later band falls back to all rows.
        m_scope.setScope(scope);
        PlacedPage &page = m_out.pages.last();
        for (int i = 0; i < b.band->items.size(); ++i) {
            const ReportItem &it = b.band->items[i];
            PlacedItem p;
            // Item coordinates are relative to the left margin plus the column offset and to the
            // band's top.
            p.rect = QRectF(m_t.marginLeft + dx + it.x, m_y + it.y, it.w, it.h);
            if (b.texts[i])
                p.text = b.texts[i]->evaluate(m_scope, it.format);
            p.item = it;
            page.items.append(std::move(p));
        }
        m_scope.setScope(nullptr);
        m_y += b.band->height;
    }

    const ReportTemplate &m_t;
    const RowSet &m_master;
    Scope m_scope;
    QHash<int, CompiledBand> m_bands;
    LaidOutReport m_out;
    QVector<int> m_pageRows;
    double m_y = 0;
    double m_pageTop = 0;
    int m_column = 0;
};

/// The master rows in the order the template asks for.
RowSet sortedMaster(const ReportTemplate &t, const ReportSources &data)
{
    // Works on a copy; the data's own master rows keep their order.
    RowSet rows = data.master;
    QString sort;
    for (const auto &v : data.variables)
        if (v.first.compare(QLatin1String("GroupByStr"), Qt::CaseInsensitive) == 0)
            sort = v.second.toString();
    // A GroupByStr passed with the data comes first; the template's expression is evaluated only
    // when none is passed, against the rows before sorting.
    if (sort.isEmpty())
        for (const auto &v : t.variables)
            if (v.first.compare(QLatin1String("GroupByStr"), Qt::CaseInsensitive) == 0)
                sort = formatValue(Expression::parse(v.second).evaluate(Scope(rows, data)));
    if (!sort.isEmpty()) {
        // Only names of the rows' own columns sort; anything else is refused.
        for (const QString &part : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Only the first word of each comma part is checked: "TypeCode,Code desc" checks
            // "TypeCode" and "Code".
            const QString col = part.trimmed().section(QLatin1Char(' '), 0, 0);
            if (!rows.hasColumn(col))
                throw ReportError(msg::unknownName(col, QStringLiteral("GroupByStr")));
        }
        rows.setSort(sort);
    }
    return rows;
}

} // namespace

QString LaidOutReport::pageText(int page) const
{
    QStringList out;
    // A page number out of range yields an empty page and so an empty text.
    for (const PlacedItem &p : pages.value(page).items)
        if (!p.text.isEmpty())
            out << p.text;
    return out.join(QLatin1Char('\n'));
}

void validateTemplate(const ReportTemplate &t, const ReportSources &data)
{
    const RowSet rows = sortedMaster(t, data);
    // Constructing the layout also evaluates the template variables, so a failing variable throws
    // here as well.
    Layout(t, rows, data).validate();
}

LaidOutReport layoutReport(const ReportTemplate &t, const ReportSources &data)
{
    const RowSet rows = sortedMaster(t, data);
    Layout layout(t, rows, data);
    layout.validate();
    LaidOutReport out = layout.run(0);
    // The first pass runs with TotalPages 0 only to count pages; the second prints that count.
    if (layout.usesTotalPages())
        out = layout.run(int(out.pages.size()));
    return out;
}

} // namespace zg::printing
