#pragma once

#include "masterdata/ui/tfrmreferencedetail.h"

class QButtonGroup;
class QRadioButton;

namespace zg::masterdata {

/// The dialog of the kinds of other stock in/out bills ("其他出入库类型编辑",
/// module "frmSIOType"): code, name and the radio group "出入库类型"
/// ("入库类" IsIn 1, "出库类" IsIn 0), which must be chosen. After a new
/// kind is saved the next one starts; after an edit the dialog closes.
class TfrmSIOTypeDetail : public TfrmReferenceDetail
{
    Q_OBJECT
public:
    explicit TfrmSIOTypeDetail(QWidget *parent = nullptr);

    QRadioButton *inButton() const { return m_in; }
    QRadioButton *outButton() const { return m_out; }

protected:
    bool CheckRecord() override;
    void SaveSucceeded() override;
    void ShowExtras() override;

private:
    QButtonGroup *m_group;
    QRadioButton *m_in;
    QRadioButton *m_out;
};

} // namespace zg::masterdata
