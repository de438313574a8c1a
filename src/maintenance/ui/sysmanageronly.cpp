/*
 * Admission check for the tools that only system managers may use.
 */
#include "sysmanageronly.h"

#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/rights.h"
#include "framework/ui/tfrmcommonbase.h"

#include <QTimer>

namespace zg::maintenance {

bool admitSysManagerOnly(framework::TfrmCommonBase *form)
{
    // A form without a connection counts as refused, so the operator sees the message and the form
    // closes as well.
    if (form->connection() && framework::IsSysManager(*form->connection(), appContext().OperatorCode))
        return true;
    ShowMsg(QStringLiteral("只有系统管理员才能使用该功能！ "), MsgKind::Info);
    QTimer::singleShot(0, form, [form] { form->reject(); });
    return false;
}

} // namespace zg::maintenance
