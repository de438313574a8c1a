#pragma once

#include "framework/ui/tfrmcommonbase.h"
#include "maintenance/ui/backupoffer.h"

class QCheckBox;
class QPushButton;

namespace zg::maintenance {

/// "帐套清空" (tool frmClearData, system managers only): empties the open
/// account set, or only its business data with "保留基本资料", after a
/// confirmation and an offered backup.
class TfrmClearData : public framework::TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmClearData(QWidget *parent = nullptr);

protected:
    void InitView() override;

private:
    void confirm();

    QCheckBox *m_keep;
    RemovalControls m_controls;
};

} // namespace zg::maintenance
