#pragma once

#include "maintenance/ui/tfrmbackuprestorebase.h"

namespace zg::maintenance {

/// "数据备份" (frmBackupDB): writes the open account set into a backup file
/// the operator names. The file chooser proposes ".dat"; an existing file is
/// replaced only once the new backup is complete and checked.
class TfrmBackupDB : public TfrmBackupRestoreBase
{
    Q_OBJECT
public:
    explicit TfrmBackupDB(QWidget *parent = nullptr);

protected:
    void run() override;
    void chooseFile() override;
};

} // namespace zg::maintenance
