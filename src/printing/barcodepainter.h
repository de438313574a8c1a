#pragma once

#include <QString>

class QPainter;
class QRectF;
class QFont;

namespace zg::printing {

/// Draws `data` as a bar code of `symbology` ("code128", "ean13", "code39",
/// "qr") into `target` (device units), encoded by libzint; with `showText`
/// the human-readable line under the bars. Data the symbology cannot
/// encode draws the data and the encoder's reason in a box instead.
/// Returns false then.
bool paintBarcode(QPainter &p, const QRectF &target, const QString &symbology, const QString &data, bool showText,
                  const QFont &font);

} // namespace zg::printing
