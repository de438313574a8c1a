#pragma once

#include "printing/reporttemplate.h"

#include <QList>
#include <QWidget>

namespace zg::printing {

/// The page of the designer: bands stacked with a caption strip above
/// each, objects drawn where they print. Keeps the undo history.
class DesignCanvas : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kScale = 4.0;   ///< pixels per mm
    static constexpr int kCaption = 18;     ///< band caption strip, pixels
    static constexpr double kGrid = 1.0;    ///< snap, mm

    explicit DesignCanvas(QWidget *parent = nullptr);

    ReportTemplate &reportTemplate() { return m_t; }
    void setTemplate(const ReportTemplate &t);
    /// The selected object: band kind and index, or index -1.
    BandType selectedBand() const { return m_band; }
    int selectedItem() const { return m_item; }
    ReportItem *selected();
    void select(BandType band, int item);
    /// Where an object of a band is drawn (widget pixels).
    QRect itemRect(BandType band, int item) const;
    /// The top of a band's body (below its caption).
    int bandTop(BandType band) const;

    /// Records the state before a change, for Ctrl+Z.
    void pushUndo();
    void undo();
    void deleteSelected();
    void changed();

    QSize sizeHint() const override;

signals:
    void selectionChanged();
    void modified();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QList<BandType> bandOrder() const;
    static double snap(double mm);

    ReportTemplate m_t;
    QList<ReportTemplate> m_undo;
    BandType m_band = BandType::MasterData;
    int m_item = -1;
    enum class Drag { None, Move, Resize } m_drag = Drag::None;
    QPointF m_grab;   ///< mm offset of the mouse inside the object
    bool m_dragged = false;
};

} // namespace zg::printing
