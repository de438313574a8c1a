#pragma once

#include "maintenance/ui/tfrmbackuprestorebase.h"

namespace zg::maintenance {

/// "导入备份数据" (frmExportAccount): merges a backup file into the open
/// account set — records it lacks are added, its own are kept, the stock is
/// taken from the backup — after the operator confirms.
class TfrmImportBakData : public TfrmBackupRestoreBase
{
    Q_OBJECT
public:
    explicit TfrmImportBakData(QWidget *parent = nullptr);

protected:
    void run() override;
    void chooseFile() override;
};

} // namespace zg::maintenance
