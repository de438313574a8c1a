#pragma once

#include "framework/ui/tfrmcommonbase.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zg::app {

/// "修改密码": the logged-in operator changes his own password. The old
/// password must match and the new one must be typed twice; it is stored as
/// a hash. An empty new password is allowed.
class TfrmChangePass : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmChangePass(QWidget *parent = nullptr);

protected:
    void InitView() override;

private:
    void confirm();

    QLabel *m_operator;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_confirm;
};

} // namespace zg::app
