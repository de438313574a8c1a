#pragma once

#include <QWidget>

namespace zg::app {

/// The band across the top of the main window: painted (an abacus emblem,
/// the program's name and version on a blue gradient), so that it scales
/// with the window and needs no picture file.
class TitleBand : public QWidget
{
public:
    explicit TitleBand(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace zg::app
