#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace zg::app {

/// The picture of a navigator button by the name the menu file gives it
/// ("Order", "Bill", "Return", "Money", "Check", "Transfer", "Assemble",
/// "Person", "Disk", "DiskOut", "Gear", "Key", "Expense", "Income", "Bank"):
/// a white sign on a rounded tile of the page's colour, drawn so that the
/// program carries no image files. An unknown name gives the bare tile.
QIcon drawGlyph(const QString &name, const QColor &tint);

} // namespace zg::app
