/*
 * Draws a report template as stacked bands for editing and lets the mouse and keys move, resize
 * and delete its objects. Layout is derived each time from the template: bandOrder keeps the band
 * types present, bandTop adds caption strips and band heights in pixels, and itemRect places an
 * object from millimetres at kScale. Each edit first calls pushUndo to keep a copy of the whole
 * template, then changes m_t and calls changed, which resizes the widget, repaints and emits
 * modified. The selection is a band type and an item index, checked by selected before use, since
 * undo can leave the index past a band's end.
 */
#include "printing/ui/designcanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zg::printing {

DesignCanvas::DesignCanvas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("designCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void DesignCanvas::setTemplate(const ReportTemplate &t)
{
    m_t = t;
    // The index is reset because the new template's band may hold fewer objects; m_band is kept.
    m_item = -1;
    updateGeometry();
    resize(sizeHint());
    update();
}

QList<BandType> DesignCanvas::bandOrder() const
{
    QList<BandType> out;
    // Bands appear in the order allBandTypes gives, skipping those the template lacks.
    for (BandType b : allBandTypes())
        if (m_t.band(b))
            out << b;
    return out;
}

int DesignCanvas::bandTop(BandType band) const
{
    int y = 0;
    // Each band adds its caption strip and then its body: with a first band 20 mm high, the second
    // band's body starts at 18 + 80 + 18 = 116 pixels.
    for (BandType b : bandOrder()) {
        y += kCaption;
        if (b == band)
            return y;
        y += qRound(m_t.band(b)->height * kScale);
    }
    // A band the template lacks gets the bottom of the last band.
    return y;
}

QSize DesignCanvas::sizeHint() const
{
    int h = 0;
    for (BandType b : bandOrder())
        h += kCaption + qRound(m_t.band(b)->height * kScale);
    return QSize(qRound(m_t.pageWidth * kScale) + 1, h + 40);
}

QRect DesignCanvas::itemRect(BandType band, int item) const
{
    const ReportBand *b = m_t.band(band);
    if (!b || item < 0 || item >= b->items.size())
        return QRect();
    const ReportItem &it = b->items[item];
    // Objects are at least 3 pixels each way so a zero-height line or very narrow object can still
    // be seen and clicked; x is offset by the left margin, y counts from the band's top.
    return QRectF((m_t.marginLeft + it.x) * kScale, bandTop(band) + it.y * kScale, qMax(it.w * kScale, 3.0),
                  qMax(it.h * kScale, 3.0))
        .toRect();
}

ReportItem *DesignCanvas::selected()
{
    ReportBand *b = m_t.band(m_band);
    // Null when the index is -1 or past the band's end, which is how callers test for a selection.
    return b && m_item >= 0 && m_item < b->items.size() ? &b->items[m_item] : nullptr;
}

void DesignCanvas::select(BandType band, int item)
{
    m_band = band;
    m_item = item;
    update();
    emit selectionChanged();
}

void DesignCanvas::pushUndo()
{
    m_undo.append(m_t);
    // The history keeps the last 100 states, dropping the oldest first.
    if (m_undo.size() > 100)
        m_undo.removeFirst();
}

void DesignCanvas::undo()
{
    if (m_undo.isEmpty())
        return;
    m_t = m_undo.takeLast();
    // The restored template may hold fewer objects in that band, so an index that no longer fits
    // is cleared.
    if (!selected())
        m_item = -1;
    changed();
    emit selectionChanged();
}

void DesignCanvas::deleteSelected()
{
    if (!selected())
        return;
    pushUndo();
    // selected() has just checked that the band exists and m_item is in range.
    m_t.band(m_band)->items.removeAt(m_item);
    m_item = -1;
    changed();
    emit selectionChanged();
}

void DesignCanvas::changed()
{
    updateGeometry();
    resize(sizeHint());
    update();
    emit modified();
}

// Rounds to the nearest grid step: with kGrid 1, 12.6 mm becomes 13 mm.
double DesignCanvas::snap(double mm) { return qRound(mm / kGrid) * kGrid; }

void DesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int pageW = qRound(m_t.pageWidth * kScale);
    const int left = qRound(m_t.marginLeft * kScale), right = qRound((m_t.pageWidth - m_t.marginRight) * kScale);
    for (BandType bt : bandOrder()) {
        const ReportBand *b = m_t.band(bt);
        const int top = bandTop(bt);
        p.fillRect(QRect(0, top - kCaption, pageW, kCaption), QColor(0xe8, 0xee, 0xf6));
        p.setPen(QColor(0x33, 0x55, 0x88));
        QString caption = bandCaption(bt) + QStringLiteral("（%1 mm）").arg(b->height);
        if (!b->group.isEmpty())
            caption += QStringLiteral("  分组：") + b->group;
        p.drawText(QRect(4, top - kCaption, pageW - 8, kCaption), Qt::AlignVCenter | Qt::AlignLeft, caption);
        const int h = qRound(b->height * kScale);
        p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0, Qt::DotLine));
        // Dotted guides every 5 mm across the band's body, between the margins.
        for (double mm = 5; mm < b->height; mm += 5)
            p.drawLine(left, top + qRound(mm * kScale), right, top + qRound(mm * kScale));
        p.drawLine(left, top, left, top + h);
        p.drawLine(right, top, right, top + h);
        for (int i = 0; i < b->items.size(); ++i) {
            const ReportItem &it = b->items[i];
            const QRect r = itemRect(bt, i);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::NoBrush);
            switch (it.type) {
            case ItemType::Line:
                p.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ItemType::Rect:
                p.drawRect(r);
                break;
            case ItemType::Barcode:
                p.fillRect(r, QBrush(Qt::black, Qt::VerPattern));
                p.drawText(r, Qt::AlignCenter, it.text);
                break;
            case ItemType::Text: {
                p.setPen(it.frame ? QPen(Qt::black, 1) : QPen(QColor(0xbb, 0xbb, 0xbb), 1, Qt::DashLine));
                p.drawRect(r);
                QFont f = font();
                f.setPointSizeF(it.fontSize * 0.9);
                f.setBold(it.bold);
                p.setFont(f);
                p.setPen(Qt::black);
                const Qt::Alignment a = it.align == QLatin1String("right") ? Qt::AlignRight
                                      : it.align == QLatin1String("center") ? Qt::AlignHCenter : Qt::AlignLeft;
                p.drawText(r.adjusted(2, 0, -2, 0), int(a | Qt::AlignVCenter), it.text);
                // The widget font is restored so later text on this canvas is not drawn in this
                // object's font.
                p.setFont(font());
                break;
            }
            }
            // The selection frame and the small square at the bottom-right corner, the resize
            // handle that mousePressEvent tests.
            if (bt == m_band && i == m_item) {
                p.setPen(QPen(QColor(0x1e, 0x6f, 0xd9), 2));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r.adjusted(-2, -2, 2, 2));
                p.fillRect(QRect(r.right() - 3, r.bottom() - 3, 7, 7), QColor(0x1e, 0x6f, 0xd9));
            }
        }
    }
}

void DesignCanvas::mousePressEvent(QMouseEvent *e)
{
    setFocus();
    const QPoint pos = e->position().toPoint();
    m_drag = Drag::None;
    m_dragged = false;
    const QList<BandType> order = bandOrder();
    // Hit testing walks bands and objects in reverse drawing order, so where objects overlap the
    // one drawn last wins.
    for (auto bt = order.crbegin(); bt != order.crend(); ++bt) {
        const ReportBand *b = m_t.band(*bt);
        for (int i = int(b->items.size()) - 1; i >= 0; --i) {
            const QRect r = itemRect(*bt, i);
            // The handle zone is 11 pixels square centred on the corner, larger than the 7-pixel
            // square drawn, to make it easier to hit.
            const QRect handle(r.right() - 5, r.bottom() - 5, 11, 11);
            if (handle.contains(pos) || r.adjusted(-2, -2, 2, 2).contains(pos)) {
                select(*bt, i);
                m_drag = handle.contains(pos) ? Drag::Resize : Drag::Move;
                // The grab offset is kept in mm so a move keeps the same point of the object under
                // the pointer.
                m_grab = QPointF((pos.x() - r.left()) / kScale, (pos.y() - r.top()) / kScale);
                return;
            }
        }
        // A click on a band's empty area chooses that band for new objects.
        const int top = bandTop(*bt);
        // The caption strip counts as part of the band, so clicking it also chooses the band.
        if (pos.y() >= top - kCaption && pos.y() < top + b->height * kScale) {
            select(*bt, -1);
            return;
        }
    }
    // A click outside every band keeps the current band but clears the object.
    select(m_band, -1);
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *e)
{
    ReportItem *it = selected();
    if (!it || m_drag == Drag::None)
        return;
    // The snapshot is taken once per drag at the first move, so a whole drag undoes in one step
    // and a click without movement adds no undo entry.
    if (!m_dragged) {
        pushUndo();
        m_dragged = true;
        it = selected(); // detached from the snapshot
    }
    const QPointF pos = e->position();
    const double mmX = pos.x() / kScale - m_t.marginLeft;
    // The pointer is converted to mm relative to the left margin and the band's top: x 100 pixels
    // with a 10 mm margin gives 15 mm.
    const double mmY = (pos.y() - bandTop(m_band)) / kScale;
    if (m_drag == Drag::Move) {
        it->x = qMax(0.0, snap(mmX - m_grab.x()));
        it->y = qMax(0.0, snap(mmY - m_grab.y()));
    } else {
        it->w = qMax(kGrid, snap(mmX - it->x));
        // A line may be flattened to zero height; other objects keep at least one grid step.
        it->h = qMax(it->type == ItemType::Line ? 0.0 : kGrid, snap(mmY - it->y));
    }
    changed();
    emit selectionChanged();
}

// Only the drag mode is cleared; m_dragged is reset at the next press.
void DesignCanvas::mouseReleaseEvent(QMouseEvent *) { m_drag = Drag::None; }

void DesignCanvas::keyPressEvent(QKeyEvent *e)
{
    ReportItem *it = selected();
    // Ctrl+Z also where the platform lists no undo key.
    if (e->matches(QKeySequence::Undo) || (e->key() == Qt::Key_Z && e->modifiers() == Qt::ControlModifier)) {
        undo();
        return;
    }
    if (it && e->key() == Qt::Key_Delete) {
        deleteSelected();
        return;
    }
    int dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default: QWidget::keyPressEvent(e); return;
    }
    // Arrow keys with no object selected are passed on to the base class.
    if (!it) {
        QWidget::keyPressEvent(e);
        return;
    }
    pushUndo();
    // The pointer taken before the snapshot shares its storage: take it
    // again, so that the change detaches from the snapshot.
    it = selected();
    if (e->modifiers() & Qt::ShiftModifier) {
        // Shift with an arrow resizes by one grid step instead of moving; width stays at least
        // kGrid, height may reach 0.
        it->w = qMax(kGrid, it->w + dx * kGrid);
        it->h = qMax(0.0, it->h + dy * kGrid);
    } else {
        it->x = qMax(0.0, it->x + dx * kGrid);
        it->y = qMax(0.0, it->y + dy * kGrid);
    }
    changed();
    emit selectionChanged();
}

} // namespace zg::printing
