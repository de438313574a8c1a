/*
 * Implements DbGrid, a table view over a RowSet through a GridModel, with click-to-sort titles, a
 * footer row, rows read in full after the first paint, and Excel export. Title clicks go through
 * SortHeader to titleClicked, which edits m_marks; applySort turns the marks into a "field
 * ASC,field DESC" text for the model and repaints them. FooterBar paints in a bottom margin that
 * updateGeometries reserves. Sums are recomputed on each model change, but only once the set is
 * complete. m_widths keeps each column's last positive width, so a hidden column still reports one
 * in currentFieldList.
 */
#include "dbgrid.h"

#include "framework/rowset.h"
#include "framework/ui/gridmodel.h"
#include "framework/xlsxexport.h"
#include "db/dberror.h"
#include "db/showmsg.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTimer>

namespace zg::framework {

namespace {

// This is the width for columns whose FieldDef has no positive fWidth, and the floor for widths
// fitted to the caption.
constexpr int kDefaultColumnWidth = 80;
// The caption is painted on the corner button by eventFilter, and it sets the least width of the
// row-number column.
const QString kCornerCaption = QStringLiteral("序号");

/// The title row: records the keyboard modifiers of a click (Ctrl adds a
/// sort key) and draws the sort marks, with the key's position when several
/// columns are marked.
class SortHeader : public QHeaderView
{
public:
    SortHeader(DbGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {}

    // These are the modifiers of the last press or release on the header. titleClicked needs them
    // because sectionClicked carries none.
    Qt::KeyboardModifiers clickModifiers() const { return m_modifiers; }

protected:
    // The modifiers are stored before the base handler runs, because QHeaderView emits
    // sectionClicked from inside the release handler.
    void mousePressEvent(QMouseEvent *e) override
    {
        m_modifiers = e->modifiers();
        QHeaderView::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        m_modifiers = e->modifiers();
        QHeaderView::mouseReleaseEvent(e);
    }
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // save and restore around the base painting keep its pen and font state out of the mark
        // drawn over it.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        bool descending = false;
        const int pos = m_grid->sortMarkPosition(logicalIndex, &descending);
        if (pos < 0)
            return;
        QStyleOptionHeader opt;
        opt.initFrom(this);
        // The arrow takes 11 pixels ending 2 pixels inside the right edge; the key's number sits
        // in the 10 pixels to its left.
        opt.rect = QRect(rect.right() - 13, rect.top(), 11, rect.height());
        // Qt draws ascending order with the "down" indicator.
        opt.sortIndicator = descending ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &opt, painter, this);
        // Positions are drawn only when several columns are marked; the second key's title then
        // shows 2.
        if (m_grid->sortMarks().size() > 1) {
            painter->save();
            QFont f = painter->font();
            // The number is two thirds of the font's pixel size, at least 7. A font sized in
            // points has no pixel size and gets 8.
            f.setPixelSize(qMax(7, f.pixelSize() > 0 ? f.pixelSize() * 2 / 3 : 8));
            painter->setFont(f);
            painter->setPen(palette().color(QPalette::ButtonText));
            painter->drawText(QRect(rect.right() - 24, rect.top(), 10, rect.height()), Qt::AlignCenter,
                              QString::number(pos + 1));
            painter->restore();
        }
    }

private:
    DbGrid *m_grid;
    Qt::KeyboardModifiers m_modifiers;
};

} // namespace

/// The footer row, drawn under the rows in the grid's bottom margin and
/// kept aligned with the columns (resizing, moving, hiding, scrolling).
class FooterBar : public QWidget
{
public:
    explicit FooterBar(DbGrid *grid) : QWidget(grid), m_grid(grid) {}

    /// Horizontal offset of the grid's viewport inside this bar.
    int viewportOffset() const { return m_grid->viewport()->geometry().left() - geometry().left(); }

    // Gives a logical column's rectangle in footer coordinates, following the header's scrolling
    // and moves. The rectangle is empty for a hidden or negative column, and callers skip those.
    QRect cellRect(int column) const
    {
        QHeaderView *h = m_grid->horizontalHeader();
        if (column < 0 || h->isSectionHidden(column))
            return {};
        return QRect(viewportOffset() + h->sectionViewportPosition(column), 0, h->sectionSize(column), height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        const QColor line = palette().color(QPalette::Mid);
        p.setPen(line);
        p.drawLine(0, 0, width(), 0);
        QHeaderView *h = m_grid->horizontalHeader();
        // Only the part over the viewport scrolls with the columns.
        p.setClipRect(QRect(viewportOffset(), 0, m_grid->viewport()->width(), height()));
        // Columns are walked in visual order so moved columns paint in their places. Cells wholly
        // left of the viewport or past the bar's right edge are skipped.
        for (int v = 0; v < h->count(); ++v) {
            const int column = h->logicalIndex(v);
            const QRect r = cellRect(column);
            if (r.isEmpty() || r.right() < viewportOffset() || r.left() > width())
                continue;
            p.setPen(line);
            p.drawLine(r.topRight(), r.bottomRight());
            // An empty footer text leaves the cell with only its divider line.
            const QString text = m_grid->footerText(m_grid->gridModel()->field(column).fieldName);
            if (text.isEmpty())
                continue;
            const QVariant value = m_grid->footerValue(column);
            // Numbers are right-aligned like figures in the rows; labels are centred.
            const bool number = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong ||
                                value.typeId() == QMetaType::Int;
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignHCenter), text);
        }
    }

private:
    DbGrid *m_grid;
};

// m_footer starts null because setModel and header changes can call updateGeometries before the
// bar exists, and updateGeometries tests it.
DbGrid::DbGrid(QWidget *parent) : QTableView(parent), m_model(new GridModel(this)), m_footer(nullptr)
{
    // A cell is one line: a value wider than its column is cut with "…"
    // instead of wrapping onto a second line the row is too low to show
    // (which left long codes blank).
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    auto *header = new SortHeader(this);
    setHorizontalHeader(header);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setDefaultSectionSize(kDefaultColumnWidth);
    // A title click sorts; it does not select the column.
    disconnect(header, SIGNAL(sectionPressed(int)), this, nullptr);
    disconnect(header, SIGNAL(sectionEntered(int)), this, nullptr);
    // sectionClicked fires on release, after SortHeader has stored the modifiers, which are then
    // passed on to titleClicked.
    connect(header, &QHeaderView::sectionClicked, this,
            [this, header](int column) { titleClicked(column, header->clickModifiers()); });

    setModel(m_model);
    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultAlignment(Qt::AlignCenter);
    // Each row is fixed at one text line plus 6 pixels, the same height updateGeometries gives the
    // footer margin.
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setMinimumWidth(qMax(30, fontMetrics().horizontalAdvance(kCornerCaption) + 12));
    // The first direct QAbstractButton child is taken as the corner button above the row numbers;
    // the filter paints the caption on it.
    if (auto *corner = findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        corner->installEventFilter(this);

    setReadOnly(true);
    setSelectionMode(QAbstractItemView::SingleSelection);

    // The bar is created hidden, and the first setFooterDef shows it.
    m_footer = new FooterBar(this);
    m_footer->hide();

    auto update = [this] {
        if (hasFooter())
            m_footer->update();
    };
    // Only positive sizes are stored, so hiding a column (size 0) keeps its last width for
    // currentFieldList.
    connect(header, &QHeaderView::sectionResized, this, [this, update](int column, int, int size) {
        if (size > 0 && column < m_widths.size())
            m_widths[column] = size;
        update();
    });
    connect(header, &QHeaderView::sectionMoved, this, update);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, update);
    auto recompute = [this] { recomputeFooter(); };
    // Any reset, reorder, insertion, removal or edit of rows recomputes the footer.
    connect(m_model, &QAbstractItemModel::modelReset, this, recompute);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, recompute);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, recompute);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, recompute);
    connect(m_model, &QAbstractItemModel::dataChanged, this, recompute);
}

DbGrid::~DbGrid() = default;

void DbGrid::setRowSet(RowSet *rows)
{
    m_model->setRowSet(rows);
    // Widths are read for shown columns only. Hidden ones keep an earlier value, or 0 where the
    // vector grew.
    m_widths.resize(m_model->columnCount());
    for (int i = 0; i < m_widths.size(); ++i) {
        if (!isColumnHidden(i))
            m_widths[i] = columnWidth(i);
    }
    // The grid's marks are applied to the new set before the rest of the set is queued for
    // reading.
    applySort();
    scheduleCompletion();
}

RowSet *DbGrid::rowSet() const
{
    return m_model->rowSet();
}

void DbGrid::refresh()
{
    // Keep the operator's column arrangement over the reload.
    const FieldList fields = currentFieldList();
    const QList<SortMark> marks = m_marks;
    m_model->refresh();
    // Moves are restored only when the column count is unchanged. Each field is found by name and
    // moved back to its former visual slot.
    if (!fields.isEmpty() && fields.size() == m_model->columnCount()) {
        QHeaderView *h = horizontalHeader();
        for (int v = 0; v < fields.size(); ++v) {
            const int column = m_model->fieldColumn(fields.at(v).fieldName);
            if (column >= 0 && h->visualIndex(column) != v)
                h->moveSection(h->visualIndex(column), v);
        }
    }
    m_marks = marks;
    applySort();
    scheduleCompletion();
}

void DbGrid::scheduleCompletion()
{
    // m_completionWanted stops a second call from queuing another timer before the first one has
    // run.
    if (!rowSet() || rowSet()->isComplete() || m_completionWanted)
        return;
    m_completionWanted = true;
    // A grid on screen reads the rest after painting the first rows; a
    // hidden one at once.
    QTimer::singleShot(0, this, [this] {
        // For a visible grid the repaint leads to paintEvent, which queues completeLoad after the
        // first rows are drawn.
        if (isVisible())
            viewport()->update();
        else
            completeLoad();
    });
}

void DbGrid::completeLoad()
{
    // This goes on when a completion is pending or the set is still partial, so exportToXls can
    // force the full read.
    if (!m_completionWanted && (!rowSet() || rowSet()->isComplete()))
        return;
    m_completionWanted = false;
    try {
        m_model->completeLoad();
    } catch (const db::DbError &e) {
        // The rows read so far stay on screen; the operator learns the list
        // is not whole.
        ShowMsg(e.text(), MsgKind::Error);
    }
    // The footer is recomputed in both cases. If reading failed, the set may still be partial, and
    // then the sums stay empty.
    recomputeFooter();
}

void DbGrid::paintEvent(QPaintEvent *e)
{
    QTableView::paintEvent(e);
    // completeLoad is queued rather than called, so reading waits until this paint has been shown.
    if (m_completionWanted)
        QTimer::singleShot(0, this, &DbGrid::completeLoad);
}

void DbGrid::BuildGridColumns(const FieldList &fields)
{
    // New columns drop any sort. The model's sort is cleared only if marks existed.
    const bool hadMarks = !m_marks.isEmpty();
    m_marks.clear();
    m_model->setFields(fields);
    QHeaderView *h = horizontalHeader();
    // Stored order is the on-screen order: undo moves of an earlier layout.
    for (int i = 0; i < h->count(); ++i) {
        if (h->visualIndex(i) != i)
            h->moveSection(h->visualIndex(i), i);
    }
    const FieldList &built = m_model->fields();
    m_widths = QVector<int>(built.size(), kDefaultColumnWidth);
    for (int i = 0; i < built.size(); ++i) {
        const FieldDef &f = built.at(i);
        // Each column is shown while its width is set and then hidden as isVisible says; m_widths
        // records the width either way.
        setColumnHidden(i, false);
        int width = f.fWidth;
        if (width <= 0) {
            const QString caption = f.cFieldName.isEmpty() ? f.fieldName : f.cFieldName;
            // A column without a stored width fits its caption plus 24 pixels, with 80 as the
            // least: a caption 100 pixels wide gives 124.
            width = qMax(kDefaultColumnWidth, h->fontMetrics().horizontalAdvance(caption) + 24);
        }
        setColumnWidth(i, width);
        m_widths[i] = width;
        setColumnHidden(i, !f.isVisible);
    }
    if (hadMarks)
        m_model->setSort(QString());
    h->viewport()->update();
    recomputeFooter();
}

FieldList DbGrid::currentFieldList() const
{
    FieldList out;
    const QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int column = h->logicalIndex(v);
        FieldDef f = m_model->field(column);
        // itemNo is the 1-based visual place. A hidden column reports its remembered width,
        // falling back to fWidth.
        f.itemNo = v + 1;
        f.fWidth = isColumnHidden(column) ? m_widths.value(column, f.fWidth) : columnWidth(column);
        f.isVisible = !isColumnHidden(column);
        out << f;
    }
    return out;
}

int DbGrid::fieldColumn(const QString &fieldName) const
{
    return m_model->fieldColumn(fieldName);
}

void DbGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_model->setEditable(!readOnly);
    // When writable, editing starts on a double click, on F2, or on any typed key.
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
}

// ---------------------------------------------------------------- sorting

void DbGrid::titleClicked(int column, Qt::KeyboardModifiers modifiers)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    const QString field = m_model->field(column).fieldName;
    bool descending = false;
    const int pos = sortMarkPosition(column, &descending);
    // Ctrl adds the column as a further ascending key, or flips its existing key. A plain click
    // makes it the only key: ascending when new, flipped when already marked (a plain click on an
    // ascending key gives descending).
    if (modifiers & Qt::ControlModifier) {
        if (pos >= 0)
            m_marks[pos].descending = !descending;
        else
            m_marks << SortMark{field, false};
    } else {
        m_marks = {SortMark{field, pos >= 0 ? !descending : false}};
    }
    applySort();
    emit sortChanged(sortText());
}

void DbGrid::setSortMarks(const QList<SortMark> &marks)
{
    // Equal marks change nothing, and no sortChanged is emitted.
    if (marks == m_marks)
        return;
    m_marks = marks;
    applySort();
    emit sortChanged(sortText());
}

QString DbGrid::sortText() const
{
    // Marks (code ascending, qty descending) give "code ASC,qty DESC". With no marks the text is
    // empty, since chop on an empty string does nothing.
    QString text;
    for (const SortMark &m : m_marks)
        text += m.field + (m.descending ? QLatin1String(" DESC,") : QLatin1String(" ASC,"));
    text.chop(1);
    return text;
}

int DbGrid::sortMarkPosition(int column, bool *descending) const
{
    if (column < 0 || column >= m_model->columnCount())
        return -1;
    const QString field = m_model->field(column).fieldName;
    for (int i = 0; i < m_marks.size(); ++i) {
        // Field names match without regard to case. The position is the mark's index, so the first
        // key is 0.
        if (m_marks.at(i).field.compare(field, Qt::CaseInsensitive) == 0) {
            if (descending)
                *descending = m_marks.at(i).descending;
            return i;
        }
    }
    return -1;
}

void DbGrid::applySort()
{
    // An empty sort text is sent only to clear a sort the set already has; with no marks and no
    // set sort, the model is left alone.
    if (rowSet() && (!m_marks.isEmpty() || !rowSet()->sort().isEmpty()))
        m_model->setSort(sortText());
    horizontalHeader()->viewport()->update();
}

// ---------------------------------------------------------------- footer

void DbGrid::setFooterDef(const QString &field, FooterKind kind, const QVariant &value)
{
    const bool shown = hasFooter();
    // Keys are lower-cased so lookups by the column's field name match in any case. A second
    // definition for a field replaces the first.
    m_footerDefs.insert(field.toLower(), FooterDef{kind, value});
    recomputeFooter();
    if (!shown) {
        m_footer->show();
        // The footer's margin and the fitted scroll range would otherwise
        // show and hide the vertical scroll bar in turn for ever when the
        // rows nearly fit: each showing narrows the viewport, which lays the
        // grid out again. A bar that is always there never changes it.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // updateGeometries then reserves the footer's bottom margin and places the bar.
        updateGeometries();
    }
}

void DbGrid::setFooterLabel(const QString &field, const QString &text)
{
    setFooterDef(field, FooterKind::Label, text);
}

void DbGrid::setFooterSum(const QString &field)
{
    setFooterDef(field, FooterKind::Sum, {});
}

void DbGrid::setFooterValue(const QString &field, const QVariant &value)
{
    setFooterDef(field, FooterKind::Value, value);
}

void DbGrid::clearFooter()
{
    m_footerDefs.clear();
    m_sums.clear();
    m_footer->hide();
    updateGeometries();
}

void DbGrid::recomputeFooter()
{
    m_sums.clear();
    if (m_footerDefs.isEmpty())
        return;
    // Sums are over every row: a set still loading gets them when complete.
    if (rowSet() && !rowSet()->isComplete()) {
        m_footer->update();
        return;
    }
    for (auto it = m_footerDefs.cbegin(); it != m_footerDefs.cend(); ++it) {
        if (it->kind != FooterKind::Sum)
            continue;
        const int column = m_model->fieldColumn(it.key());
        if (column >= 0)
            m_sums.insert(column, rowSet() ? rowSet()->sum(it.key()) : 0.0);
    }
    m_footer->update();
}

QVariant DbGrid::footerValue(int column) const
{
    if (column < 0 || column >= m_model->columnCount())
        return {};
    // The lookup uses the column's field name, lower-cased as setFooterDef stores it.
    const auto it = m_footerDefs.constFind(m_model->field(column).fieldName.toLower());
    if (it == m_footerDefs.constEnd())
        return {};
    // A sum not computed yet (the rows still loading) shows nothing.
    return it->kind == FooterKind::Sum ? m_sums.value(column) : it->value;
}

QString DbGrid::footerText(const QString &field) const
{
    const int column = m_model->fieldColumn(field);
    const QVariant v = footerValue(column);
    if (!v.isValid())
        return {};
    // Labels show as given; sums and values are formatted by the model the way the column's cells
    // are.
    return v.typeId() == QMetaType::QString ? v.toString() : m_model->displayText(column, v);
}

QVariantList DbGrid::footerValues() const
{
    // Gives one value per shown column in visual order, invalid where a column has no footer.
    QVariantList out;
    const QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int column = h->logicalIndex(v);
        if (!isColumnHidden(column))
            out << footerValue(column);
    }
    return out;
}

QRect DbGrid::footerCellRect(const QString &field) const
{
    if (!hasFooter())
        return {};
    const QRect r = m_footer->cellRect(m_model->fieldColumn(field));
    // The rectangle is moved into grid coordinates by the bar's position, and is empty when the
    // column is hidden or unknown.
    return r.isEmpty() ? QRect() : r.translated(m_footer->pos());
}

QWidget *DbGrid::footerWidget() const
{
    return m_footer;
}

void DbGrid::updateGeometries()
{
    // QTableView lays out its margins for the headers only; the footer takes
    // a bottom margin after it, and the scroll range is fitted to the
    // smaller viewport.
    if (m_inGeometries)
        return;
    m_inGeometries = true;
    QTableView::updateGeometries();
    if (m_footer && hasFooter()) {
        const QMargins m = viewportMargins();
        // The margin is as tall as a row: one text line plus 6 pixels.
        const int h = fontMetrics().height() + 6;
        if (m.bottom() != h)
            setViewportMargins(m.left(), m.top(), m.right(), h);
        // The row numbers end where the rows end: at the last page the
        // header aligns the last row with its own bottom.
        QHeaderView *rows = verticalHeader();
        if (!rows->isHidden()) {
            const QRect vg = viewport()->geometry();
            rows->setGeometry(rows->geometry().left(), vg.top(), rows->width(), vg.height());
        }
        fitVerticalRange();
        layoutFooter();
    }
    m_inGeometries = false;
}

void DbGrid::layoutFooter()
{
    const QRect vp = viewport()->geometry();
    const int left = frameWidth();
    // The bar spans from the frame's inner left edge, under the row numbers, to the viewport's
    // right edge. It sits just below the viewport and is as tall as the bottom margin.
    m_footer->setGeometry(left, vp.bottom() + 1, vp.right() + 1 - left, viewportMargins().bottom());
    m_footer->raise();
    m_footer->update();
}

void DbGrid::fitVerticalRange()
{
    QHeaderView *rows = verticalHeader();
    const int height = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    if (verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        // In pixel mode the range is the rows' total height minus the viewport's height.
        bar->setRange(0, qMax(0, rows->length() - height));
        bar->setPageStep(height);
        return;
    }
    int fitting = 0;
    int used = 0;
    // Counts from the last row upward how many whole rows fit, so the last scroll step shows the
    // final row at the bottom. With a height of 100 and rows of 22 pixels, 4 rows fit (88 pixels),
    // so the range is shown rows minus 4 and the page step is 4.
    for (int v = rows->count() - 1; v >= 0; --v) {
        const int logical = rows->logicalIndex(v);
        if (rows->isSectionHidden(logical))
            continue;
        used += rows->sectionSize(logical);
        if (used > height)
            break;
        ++fitting;
    }
    const int visibleRows = rows->count() - rows->hiddenSectionCount();
    // At least one row is counted, so a viewport lower than one row still scrolls row by row.
    fitting = qMax(1, fitting);
    bar->setRange(0, qMax(0, visibleRows - fitting));
    bar->setPageStep(fitting);
}

// ---------------------------------------------------------------- keys

void DbGrid::keyPressEvent(QKeyEvent *e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Enter moves on like Tab only outside editing and without Ctrl or Alt. When moveCursor gives
    // no valid cell, the key is still consumed.
    if (enter && m_enterAsTab && state() != QAbstractItemView::EditingState &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QModelIndex next = moveCursor(QAbstractItemView::MoveNext, Qt::NoModifier);
        if (next.isValid())
            setCurrentIndex(next);
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void DbGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter in an editor commits with SubmitModelCache; as Tab it also moves
    // on. The view closes an editor the same way when the current cell moved
    // to another row: that editor is no longer the current cell's and the
    // move already happened.
    if (m_enterAsTab && hint == QAbstractItemDelegate::SubmitModelCache && indexWidget(currentIndex()) == editor)
        hint = QAbstractItemDelegate::EditNextItem;
    QTableView::closeEditor(editor, hint);
}

bool DbGrid::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::Paint) {
        // Of all the buttons, only the corner button carries this filter. Its painting is replaced
        // by a single header section with the caption.
        if (auto *corner = qobject_cast<QAbstractButton *>(o)) {
            QPainter p(corner);
            QStyleOptionHeader opt;
            opt.initFrom(corner);
            opt.rect = corner->rect();
            opt.position = QStyleOptionHeader::OnlyOneSection;
            opt.text = kCornerCaption;
            opt.textAlignment = Qt::AlignCenter;
            corner->style()->drawControl(QStyle::CE_Header, &opt, &p, corner);
            return true;
        }
    }
    return QTableView::eventFilter(o, e);
}

bool DbGrid::exportToXls(const QString &fileName, QString *error) const
{
    // Export needs every row, so a partly read set is read in full first. The const_cast is needed
    // because completeLoad changes the grid.
    const_cast<DbGrid *>(this)->completeLoad();
    if (!rowSet()) {
        if (error)
            *error = QStringLiteral("没有可以导出的数据！");
        return false;
    }
    // Footer values are passed only while a footer is shown.
    return ExportDataSetToXls(fileName, true, *rowSet(), currentFieldList(), hasFooter() ? footerValues() : QVariantList(),
                              error);
}

} // namespace zg::framework
