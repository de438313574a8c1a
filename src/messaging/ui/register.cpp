/*
 * Registers the messaging window under module code frmMobileMessage, so each request builds a new
 * window on the given parent.
 */
#include "register.h"

#include "framework/ui/modules.h"
#include "messaging/ui/tfrmmobilemessage.h"

namespace zg::messaging {

void registerMessagingForms()
{
    framework::Modules::add(QStringLiteral("frmMobileMessage"), [](QWidget *p) { return new TfrmMobileMessage(p); });
}

} // namespace zg::messaging
