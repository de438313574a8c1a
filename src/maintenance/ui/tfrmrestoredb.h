#pragma once

#include "maintenance/ui/tfrmbackuprestorebase.h"

namespace zg::maintenance {

/// "数据恢复" (frmRestoreDB): replaces the open account set's data with a
/// backup file, after the operator confirms. A file that is not a backup of
/// this program (damaged, another program's, another version's) is refused
/// and the account set keeps its data.
class TfrmRestoreDB : public TfrmBackupRestoreBase
{
    Q_OBJECT
public:
    explicit TfrmRestoreDB(QWidget *parent = nullptr);

protected:
    void run() override;
    void chooseFile() override;
};

} // namespace zg::maintenance
