/*
 * Draws bar codes with libzint onto a QPainter. A symbology name is mapped to a zint code, the
 * data is encoded into zint's vector form, and the vector rectangles are scaled into the target
 * rectangle. The text under linear codes is drawn with the caller's font, not by zint. Data that
 * fails to encode draws a red framed message instead, and the function returns false.
 */
#include "printing/barcodepainter.h"

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <zint.h>

namespace zg::printing {

namespace {

// Matching ignores case, and any other name, including an empty one, falls back to Code 128:
// "EAN13" gives BARCODE_EANX, "pdf417" gives BARCODE_CODE128.
int zintSymbology(const QString &s)
{
    const QString n = s.toLower();
    if (n == QLatin1String("ean13") || n == QLatin1String("ean"))
        return BARCODE_EANX;
    if (n == QLatin1String("code39"))
        return BARCODE_CODE39;
    if (n == QLatin1String("qr"))
        return BARCODE_QRCODE;
    return BARCODE_CODE128;
}

// Owns one zint symbol for a single call; it is deleted when the Symbol leaves scope, including on
// the early failure return.
struct Symbol
{
    zint_symbol *s = ZBarcode_Create();
    ~Symbol() { ZBarcode_Delete(s); }
};

} // namespace

bool paintBarcode(QPainter &p, const QRectF &target, const QString &symbology, const QString &data, bool showText,
                  const QFont &font)
{
    Symbol sym;
    sym.s->symbology = zintSymbology(symbology);
    sym.s->input_mode = UNICODE_MODE;
    sym.s->show_hrt = 0; // the text is drawn with our own font below
    // Scanners need a blank quiet zone of ten modules either side of a
    // linear code; a label's frame or text too close makes it unreadable.
    if (sym.s->symbology != BARCODE_QRCODE)
        sym.s->whitespace_width = 10;
    const QByteArray utf8 = data.toUtf8();
    // Empty data is never passed to zint and takes the failure path. Return codes below ZINT_ERROR
    // are warnings, so the code is still drawn.
    const int rc = data.isEmpty() ? ZINT_ERROR_INVALID_DATA
                                  : ZBarcode_Encode_and_Buffer_Vector(sym.s, reinterpret_cast<const unsigned char *>(utf8.constData()),
                                                                      int(utf8.size()), 0);
    // Painter state is saved so the pen, brush and font changes stay inside this call; both exits
    // restore it.
    p.save();
    if (rc >= ZINT_ERROR || !sym.s->vector || sym.s->vector->width <= 0) {
        p.setPen(QPen(Qt::red, 0));
        p.drawRect(target);
        p.setFont(font);
        p.drawText(target, Qt::AlignCenter | Qt::TextWordWrap,
                   data.isEmpty() ? QStringLiteral("（无条码）") : data + QStringLiteral("\n条码无法编码"));
        p.restore();
        return false;
    }
    QRectF bars = target;
    QRectF textRect;
    const bool twoD = sym.s->symbology == BARCODE_QRCODE;
    // QR codes never get a text strip, so textRect stays invalid and no text is drawn under them.
    if (showText && !twoD) {
        // The text strip is one font line high but at most 30% of the target: a 100-unit target
        // with a 14-unit font gives 14 for text and 86 for bars, while a 30-unit target caps the
        // strip at 9.
        const double th = qMin(target.height() * 0.3, QFontMetricsF(font, p.device()).height());
        bars.setHeight(target.height() - th);
        textRect = QRectF(target.left(), bars.bottom(), target.width(), th);
    }
    const zint_vector *v = sym.s->vector;
    // Linear codes stretch on each axis separately to fill the bars rectangle.
    double sx = bars.width() / v->width;
    double sy = bars.height() / v->height;
    QPointF origin = bars.topLeft();
    if (twoD) { // square modules, centred
        // With 200x100 bars and a 25x25 symbol, sx 8 and sy 4 both become 4, and the symbol moves
        // 50 to the right to sit in the centre.
        sx = sy = qMin(sx, sy);
        origin += QPointF((bars.width() - v->width * sx) / 2, (bars.height() - v->height * sy) / 2);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7)
            p.drawRect(QRectF(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy));
    if (textRect.isValid()) {
        p.setPen(Qt::black);
        p.setFont(font);
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, data);
    }
    p.restore();
    return true;
}

} // namespace zg::printing
