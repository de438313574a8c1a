#pragma once

#include "framework/ui/tfrmcommonbase.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zg::framework {

/// A one-line input dialog: the caller sets the caption and the prompt
/// (default "输入提示："), runs it modally and reads the text. Enter in the
/// edit or "确定" accepts; "取消" and Esc reject.
class TfrmCommInput : public TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmCommInput(QWidget *parent = nullptr);

    void setPrompt(const QString &text);
    QString prompt() const;
    void setText(const QString &text);
    QString text() const;

    QLineEdit *edit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    /// Asks for one line; returns false when the operator cancelled.
    static bool ask(QWidget *parent, const QString &caption, const QString &prompt, QString *text);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QLabel *m_prompt;
    QLineEdit *m_edit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace zg::framework
