#pragma once

#include "framework/rowset.h"
#include "framework/ui/tfrmcommonbase.h"
#include "masterdata/partners.h"

namespace zg::framework {
class DbGrid;
}

namespace zg::masterdata {

/// The send list of short messages made by the "短信" button of the client
/// and supplier lists: names, mobile numbers and the send status, read-only.
/// It stands in for the messaging form until that form exists; it sends
/// nothing.
class TfrmSmsSendList : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmSmsSendList(QWidget *parent = nullptr);
    ~TfrmSmsSendList() override;

    void setRecipients(const QList<SmsRecipient> &list);
    /// The list: columns Name, Phone, Status.
    const framework::RowSet &rows() const { return m_rows; }
    framework::DbGrid *grid() const { return m_grid; }

private:
    framework::RowSet m_rows;
    framework::DbGrid *m_grid;
};

} // namespace zg::masterdata
