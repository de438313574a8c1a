#pragma once

#include <QRect>
#include <QSize>
#include <QString>

namespace zg::framework {

/// The size a window opens with: the remembered size when there is one,
/// otherwise the preferred one; never smaller than the window's minimum and
/// never larger than the screen's available area (a size remembered on a
/// larger screen shrinks to the smaller one). An invalid `remembered` means
/// none.
QSize fitWindowSize(const QSize &remembered, const QSize &preferred, const QSize &minimum, const QRect &available);

/// The preferred size of a list form on a screen: three quarters of the
/// available area, at least 760x480 where the screen allows it.
QSize listWindowSize(const QRect &available);

/// Sizes of the windows, remembered per form on this workstation (not in the
/// account set: a size belongs to the screen it was chosen on). The store is
/// `Zhanggui/Windows.ini` in the user's configuration folder.
namespace windowsizes {

/// The remembered size of a form, invalid when none.
QSize remembered(const QString &formKey);
/// Remembers the size of a form; empty keys and invalid sizes are ignored.
void remember(const QString &formKey, const QSize &size);
/// Uses another file (tests); an empty path goes back to the default.
void setFile(const QString &path);
QString file();

} // namespace windowsizes

} // namespace zg::framework
