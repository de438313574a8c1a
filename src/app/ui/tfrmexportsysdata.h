#pragma once

#include "framework/ui/tfrmcommonbase.h"

class QLineEdit;
class QPushButton;

namespace zg::app {

/// "导出系统数据" (the hidden tool ExportSysData, shown by Ctrl+Alt+Shift+S):
/// writes the system tables of the open account set (db::systemDataTables)
/// into a folder, one TSV file per table in the format of the dictionary
/// seed files (db::exportSystemData). The folder is typed or chosen with
/// "…" (Alt+↓) and made when missing; files of the same names are replaced.
class TfrmExportSysData : public framework::TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmExportSysData(QWidget *parent = nullptr);

    /// Exports into the folder of the edit; false (with the message shown)
    /// when it could not.
    bool exportNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseFolder();

    QLineEdit *m_folder;
    QPushButton *m_browse;
    QPushButton *m_export;
    QPushButton *m_close;
};

} // namespace zg::app
