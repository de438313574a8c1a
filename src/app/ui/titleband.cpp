/*
 * Paints the title band entirely in code. The constructor fixes the band's height; paintEvent
 * draws a horizontal gradient over the full width, then a framed abacus emblem, then the name,
 * subtitle and version. All positions are fixed pixel offsets from the left and top, so only the
 * gradient and the version's right-aligned corner follow the width.
 */
#include "titleband.h"

#include <QLinearGradient>
#include <QPainter>

namespace zg::app {

TitleBand::TitleBand(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imgTitle"));
    // The height is fixed at 76 px; the width comes from the parent's layout.
    setFixedHeight(76);
}

void TitleBand::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from x 0 to the current width, so it stretches as the window resizes.
    QLinearGradient bg(0, 0, width(), 0);
    bg.setColorAt(0, QColor(0x15, 0x3e, 0x75));
    bg.setColorAt(0.6, QColor(0x2a, 0x6f, 0xb0));
    bg.setColorAt(1, QColor(0x5c, 0xa8, 0xd8));
    p.fillRect(rect(), bg);

    // Emblem: an abacus of three rods.
    const QRectF frame(18, 12, 52, 52);
    p.setPen(QPen(QColor(0xf5, 0xd0, 0x6b), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 6, 6);
    // The crossbar sits at y 30, inside the frame's 12 to 64.
    p.drawLine(QPointF(frame.left(), 30), QPointF(frame.right(), 30));
    p.setPen(QPen(QColor(0xf5, 0xd0, 0x6b), 1.5));
    for (int i = 0; i < 3; ++i) {
        // The rods stand at x 31, 44 and 57.
        const double x = frame.left() + 13 + i * 13;
        p.drawLine(QPointF(x, frame.top() + 3), QPointF(x, frame.bottom() - 3));
        p.setBrush(QColor(0xf0, 0x7c, 0x3c));
        p.drawEllipse(QPointF(x, 22), 4.5, 3.5);
        // The number of lower beads is 1 + (i+1)%3, giving 2, 3 and 1; they sit at y 56, 48 and
        // 40.
        for (int b = 0; b < 1 + (i + 1) % 3; ++b)
            p.drawEllipse(QPointF(x, 56 - b * 8), 4.5, 3.5);
        p.setBrush(Qt::NoBrush);
    }

    QFont big = font();
    big.setPixelSize(34);
    big.setBold(true);
    p.setFont(big);
    p.setPen(Qt::white);
    p.drawText(QRectF(84, 0, 120, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("掌柜"));
    QFont small = font();
    small.setPixelSize(17);
    p.setFont(small);
    p.setPen(QColor(0xdd, 0xea, 0xf7));
    p.drawText(QRectF(162, 4, 400, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("进销存管理系统"));
    QFont tiny = font();
    tiny.setPixelSize(12);
    p.setFont(tiny);
    // The version comes from the ZG_VERSION macro, drawn 16 px from the right edge and 8 px from
    // the bottom.
    p.drawText(rect().adjusted(0, 0, -16, -8), Qt::AlignRight | Qt::AlignBottom,
               QStringLiteral("版本 ") + QStringLiteral(ZG_VERSION));
}

} // namespace zg::app
