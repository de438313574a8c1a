/*
 * Registers one module per catalogue report, each creating a TfrmReportBase that looks up its
 * report by module code.
 */
#include "register.h"

#include "framework/ui/modules.h"
#include "reports/reportcatalog.h"
#include "reports/ui/tfrmreportbase.h"

namespace zg::reports {

void registerReportForms()
{
    for (const ReportDef &d : reportDefs())
        framework::Modules::add(d.moduleCode, [](QWidget *parent) { return new TfrmReportBase(parent); });
}

} // namespace zg::reports
