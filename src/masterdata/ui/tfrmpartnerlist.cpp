/*
 * Builds the client or supplier list form over the view named by the kind's partner columns and
 * turns the spare tool button into "短信". The button gathers recipients from the loaded rows and
 * hands them to the messaging window. Loading and the grid come from the list base.
 */
#include "tfrmpartnerlist.h"

#include "db/showmsg.h"
#include "framework/ui/dbgrid.h"
#include "messaging/ui/tfrmmobilemessage.h"

#include <QToolBar>
#include <QToolButton>

namespace zg::masterdata {

TfrmPartnerList::TfrmPartnerList(PartnerKind kind, QWidget *parent) : TfrmBaseDataBase(parent), m_kind(kind)
{
    // One code serves as object name, module code and view id, so the module and its view key on
    // the same string; "1=1" loads every row.
    const QString code = partnerColumns(kind).viewId;
    setObjectName(code);
    setModuleCode(code);
    setViewId(code);
    setCondition(QStringLiteral("1=1"));

    // The spare tool button becomes "短信".
    if (QToolButton *sms = toolButton(QStringLiteral("tbAA"))) {
        sms->setText(QStringLiteral("短信"));
        // The button's own tool bar action is found and made visible, since a hidden action keeps
        // its widget hidden.
        for (QAction *a : toolBar()->actions())
            if (toolBar()->widgetForAction(a) == sms)
                a->setVisible(true);
        connect(sms, &QToolButton::clicked, this, &TfrmPartnerList::sendShortMessages);
    }
}

void TfrmPartnerList::sendShortMessages()
{
    // On "no" the list stays empty and the messaging window still opens with nothing to send.
    QList<SmsRecipient> list;
    if (ConfirmMsg(partnermsg::addToSendList(m_kind), QStringLiteral("添加"))) {
        list = smsRecipients(rows());
        // Back to the first record of the list, as after any walk through it.
        if (rows().rowCount() > 0) {
            const QModelIndex current = grid()->currentIndex();
            // The current column is kept so the cursor only moves up; an invalid index falls back
            // to column 0.
            grid()->setCurrentIndex(grid()->model()->index(0, current.isValid() ? current.column() : 0));
        }
    }
    QList<messaging::SendRow> sendList;
    for (const SmsRecipient &r : list)
        sendList.append({r.name, r.phone, r.status});
    // The window is a local object run with exec(), so it lives only until exec returns.
    messaging::TfrmMobileMessage form(this);
    form.setViewId(form.ModuleCode());
    form.SetConnection(connection());
    form.setSendList(sendList);
    form.exec();
}

} // namespace zg::masterdata
