/*
 * Implements the please-wait window: a frameless, non-modal dialog shown without taking focus,
 * with the label placed to the right of a painted picture. A 70 ms timer steps the frame counter
 * through kFrames frames. Each step repaints only the picture strip, and paintEvent draws a
 * computer with a magnifier whose position follows the frame's angle.
 */
#include "tfrmshowmessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtMath>

namespace zg::framework {

namespace {
// At the 70 ms timer interval, 24 frames make one lap of the magnifier in about 1.7 s.
constexpr int kFrames = 24;
constexpr int kArt = 64; // side of the drawn picture
} // namespace

TfrmShowMessage::TfrmShowMessage(QWidget *parent, const QString &text) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmShowMessage"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QHBoxLayout(this);
    // The left margin leaves room for the painted picture, so the label never covers it.
    layout->setContentsMargins(kArt + 24, 16, 20, 16);
    m_label = new QLabel(text.isEmpty() ? QStringLiteral("正在处理，请稍候...") : text, this);
    m_label->setObjectName(QStringLiteral("lblMessage"));
    layout->addWidget(m_label);
    // With the minimum height of 88, the picture is centred with 12 px above and below.
    setMinimumSize(320, kArt + 24);

    m_timer = new QTimer(this);
    m_timer->setInterval(70);
    connect(m_timer, &QTimer::timeout, this, &TfrmShowMessage::advance);
    m_timer->start();
}

void TfrmShowMessage::setText(const QString &text)
{
    m_label->setText(text);
    // repaint rather than update, so the new text is drawn at once even when the caller then
    // blocks the event loop.
    if (isVisible())
        repaint();
}

QString TfrmShowMessage::text() const
{
    return m_label->text();
}

void TfrmShowMessage::showNow()
{
    show();
    raise();
    repaint();
}

int TfrmShowMessage::frameCount()
{
    return kFrames;
}

void TfrmShowMessage::advance()
{
    // Wraps from the last frame back to 0.
    m_frame = (m_frame + 1) % kFrames;
    // Only the picture strip is invalidated, so the label is not redrawn on each tick.
    update(QRect(0, 0, kArt + 20, height()));
}

void TfrmShowMessage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    p.setPen(QPen(palette().mid().color(), 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const QPointF origin(12, (height() - kArt) / 2.0);
    p.translate(origin);

    // A computer: screen, stand and base.
    const QRectF screen(4, 6, 44, 32);
    p.setPen(QPen(QColor(60, 60, 70), 2));
    p.setBrush(QColor(210, 225, 245));
    p.drawRoundedRect(screen, 3, 3);
    p.setBrush(QColor(60, 60, 70));
    p.drawRect(QRectF(22, 38, 8, 6));
    p.drawRoundedRect(QRectF(12, 44, 28, 4), 2, 2);

    // A magnifier circling over the screen.
    const double angle = 2.0 * M_PI * m_frame / kFrames;
    const QPointF lens(26 + 14 * qCos(angle), 22 + 9 * qSin(angle));
    p.setPen(QPen(QColor(120, 80, 30), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(lens + QPointF(7, 7), lens + QPointF(16, 16));
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(lens, 8, 8);
}

} // namespace zg::framework
