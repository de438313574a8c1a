#pragma once

#include "framework/ui/tfrmcommonbase.h"

class QLabel;
class QTimer;

namespace zg::framework {

/// The please-wait window of long operations: a small borderless window with
/// one line of text ("正在处理，请稍候..." unless the caller sets another) and
/// a drawn animation of a magnifier searching over a computer. The caller
/// shows it with showNow() before the work, may change the text, and deletes
/// it afterwards. The animation moves whenever events are processed.
class TfrmShowMessage : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmShowMessage(QWidget *parent = nullptr, const QString &text = {});

    void setText(const QString &text);
    QString text() const;

    /// Shows the window and paints it at once, so it is seen even when the
    /// caller blocks the event loop right after.
    void showNow();

    /// The current animation frame (0..frameCount()-1); advance() steps it.
    int frame() const { return m_frame; }
    static int frameCount();
    void advance();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QLabel *m_label;
    QTimer *m_timer;
    int m_frame = 0;
};

} // namespace zg::framework
