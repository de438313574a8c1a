/*
 * Registers each maintenance window with the module registry under its module name, with a factory
 * that builds the window for a parent widget.
 */
#include "register.h"

#include "framework/ui/modules.h"
#include "maintenance/ui/tfrmbackupdb.h"
#include "maintenance/ui/tfrmcleardata.h"
#include "maintenance/ui/tfrmdelbilldata.h"
#include "maintenance/ui/tfrmimportbakdata.h"
#include "maintenance/ui/tfrmimportbasedata.h"
#include "maintenance/ui/tfrmrestoredb.h"
#include "maintenance/ui/tfrmsystemlog.h"

namespace zg::maintenance {

void registerMaintenanceForms()
{
    using framework::Modules;
    Modules::add(QStringLiteral("frmBackupDB"), [](QWidget *p) { return new TfrmBackupDB(p); });
    Modules::add(QStringLiteral("frmRestoreDB"), [](QWidget *p) { return new TfrmRestoreDB(p); });
    Modules::add(QStringLiteral("frmClearData"), [](QWidget *p) { return new TfrmClearData(p); });
    Modules::add(QStringLiteral("frmDelBillData"), [](QWidget *p) { return new TfrmDelBillData(p); });
    // The module name "frmExportAccount" opens TfrmImportBakData.
    Modules::add(QStringLiteral("frmExportAccount"), [](QWidget *p) { return new TfrmImportBakData(p); });
    Modules::add(QStringLiteral("frmImportBaseData"), [](QWidget *p) { return new TfrmImportBaseData(p); });
    // "frmSystemLog" is also the module whose delete right clearSystemLog checks.
    Modules::add(QStringLiteral("frmSystemLog"), [](QWidget *p) { return new TfrmSystemLog(p); });
}

} // namespace zg::maintenance
