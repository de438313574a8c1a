/*
 * Draws the navigator's button icons in code. A name from the menu is mapped to a Glyph value,
 * then drawGlyph paints a 48-pixel rounded tile shaded from a lighter tint at the top to the tint
 * itself at the bottom, and white strokes for the glyph on top of it. Three local helpers, a
 * dog-eared sheet, an arrow with a two-stroke head and a circle with a centred mark, are shared
 * between the cases. Unknown names map to Glyph::None and give the plain tile.
 */
#include "glyphs.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace zg::app {

namespace {

// None is the fallback for unknown names and draws nothing on the tile.
enum class Glyph { None, Order, Bill, Return, Money, Check, Transfer, Assemble, Person, Disk, DiskOut, Gear, Key, Expense, Income, Bank };

Glyph glyphNamed(const QString &name)
{
    static const QHash<QString, Glyph> names{
        {QStringLiteral("Order"), Glyph::Order},     {QStringLiteral("Bill"), Glyph::Bill},
        {QStringLiteral("Return"), Glyph::Return},   {QStringLiteral("Money"), Glyph::Money},
        {QStringLiteral("Check"), Glyph::Check},     {QStringLiteral("Transfer"), Glyph::Transfer},
        {QStringLiteral("Assemble"), Glyph::Assemble}, {QStringLiteral("Person"), Glyph::Person},
        {QStringLiteral("Disk"), Glyph::Disk},       {QStringLiteral("DiskOut"), Glyph::DiskOut},
        {QStringLiteral("Gear"), Glyph::Gear},       {QStringLiteral("Key"), Glyph::Key},
        {QStringLiteral("Expense"), Glyph::Expense}, {QStringLiteral("Income"), Glyph::Income},
        {QStringLiteral("Bank"), Glyph::Bank},
    };
    // value() with a default turns any name not in the table, the empty one included, into
    // Glyph::None.
    return names.value(name, Glyph::None);
}

} // namespace

QIcon drawGlyph(const QString &name, const QColor &tint)
{
    const Glyph g = glyphNamed(name);
    // The side of the pixmap, which also matches the icon size set by the navigator's buttons.
    const int s = 48;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Backdrop: a rounded tile in the page's colour.
    QLinearGradient bg(0, 0, 0, s);
    // Example: lighter(135) makes the top of the tile 35 % lighter than the tint, which is reached
    // at the bottom edge.
    bg.setColorAt(0, tint.lighter(135));
    bg.setColorAt(1, tint);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    // The tile is inset 2 pixels on each side, 44 by 44 with corners of radius 9, so antialiased
    // edges are not clipped.
    p.drawRoundedRect(QRectF(2, 2, s - 4, s - 4), 9, 9);

    // One white pen of width 2.6 with round caps and joins is used for every stroke that follows;
    // the brush is cleared so shapes are outlined only.
    const QPen line(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    auto sheet = [&p] {
        QPainterPath path;
        // The outline of a page whose top-right corner is cut from (29,10) to (35,16).
        path.moveTo(14, 10);
        path.lineTo(29, 10);
        path.lineTo(35, 16);
        path.lineTo(35, 38);
        path.lineTo(14, 38);
        path.closeSubpath();
        p.drawPath(path);
    };
    auto arrow = [&p](QPointF from, QPointF to) {
        p.drawLine(from, to);
        // d is the unit direction of the shaft, and n is d turned a quarter turn.
        const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
        const QPointF n(-d.y(), d.x());
        // Each head stroke goes back 5 along the shaft and 4 to one side. Example: from (30,26) to
        // (18,26) gives d = (-1,0) and n = (0,-1), so the strokes end at (23,22) and (23,30).
        p.drawLine(to, to - d * 5 + n * 4);
        p.drawLine(to, to - d * 5 - n * 4);
    };
    auto coin = [&p](QPointF c, double r, const char *mark) {
        p.drawEllipse(c, r, r);
        QFont f = p.font();
        // The mark's pixel size grows with the radius: r 6 gives 7 pixels and r 13 gives 16. The
        // bold font stays set on the painter for the rest of the drawing.
        f.setPixelSize(int(r * 1.3));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, QString::fromUtf8(mark));
    };

    switch (g) {
    case Glyph::None:
        break; // the tile alone
    case Glyph::Order:
        sheet();
        for (int y : {19, 25, 31})
            p.drawLine(QPointF(19, y), QPointF(30, y));
        break;
    case Glyph::Bill:
        sheet();
        p.drawLine(QPointF(19, 20), QPointF(30, 20));
        coin(QPointF(27, 30), 6, "¥");
        break;
    case Glyph::Return:
        sheet();
        arrow(QPointF(30, 26), QPointF(18, 26));
        break;
    case Glyph::Money:
        coin(QPointF(24, 24), 13, "¥");
        break;
    case Glyph::Check:
        sheet();
        p.drawLine(QPointF(18, 25), QPointF(23, 30));
        p.drawLine(QPointF(23, 30), QPointF(31, 19));
        break;
    case Glyph::Transfer:
        arrow(QPointF(11, 18), QPointF(36, 18));
        arrow(QPointF(37, 30), QPointF(12, 30));
        break;
    case Glyph::Assemble:
        p.drawRect(QRectF(10, 24, 12, 12));
        p.drawRect(QRectF(26, 24, 12, 12));
        p.drawRect(QRectF(18, 10, 12, 12));
        break;
    case Glyph::Person:
        p.drawEllipse(QPointF(24, 17), 6, 6);
        // Arc angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the
        // ellipse.
        p.drawArc(QRectF(12, 26, 24, 20), 0, 180 * 16);
        break;
    case Glyph::Disk:
    case Glyph::DiskOut:
        p.drawRoundedRect(QRectF(11, 26, 26, 11), 3, 3);
        // Both disks share the tray; the arrow points down into it for Disk and up out of it for
        // DiskOut.
        if (g == Glyph::Disk)
            arrow(QPointF(24, 8), QPointF(24, 22));
        else
            arrow(QPointF(24, 22), QPointF(24, 8));
        break;
    case Glyph::Gear:
        // Eight teeth, one every 45 degrees, each drawn from radius 9 to 14 around the centre;
        // save and restore undo each translate and rotate.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(24, 24);
            p.rotate(45 * i);
            p.drawLine(QPointF(0, 9), QPointF(0, 14));
            p.restore();
        }
        p.drawEllipse(QPointF(24, 24), 8, 8);
        p.drawEllipse(QPointF(24, 24), 3, 3);
        break;
    case Glyph::Key:
        p.drawEllipse(QPointF(17, 24), 6, 6);
        p.drawLine(QPointF(23, 24), QPointF(38, 24));
        p.drawLine(QPointF(33, 24), QPointF(33, 30));
        p.drawLine(QPointF(37, 24), QPointF(37, 29));
        break;
    case Glyph::Expense:
        coin(QPointF(20, 26), 9, "¥");
        // Expense and Income draw the same coin; only the arrow's direction differs, down for
        // Expense and up for Income.
        arrow(QPointF(32, 14), QPointF(38, 34));
        break;
    case Glyph::Income:
        coin(QPointF(20, 26), 9, "¥");
        arrow(QPointF(38, 34), QPointF(32, 14));
        break;
    case Glyph::Bank:
        p.drawLine(QPointF(10, 18), QPointF(24, 9));
        p.drawLine(QPointF(24, 9), QPointF(38, 18));
        p.drawLine(QPointF(10, 18), QPointF(38, 18));
        for (int x : {15, 24, 33})
            p.drawLine(QPointF(x, 22), QPointF(x, 33));
        p.drawLine(QPointF(10, 37), QPointF(38, 37));
        break;
    }
    return QIcon(pm);
}

} // namespace zg::app
