#pragma once

#include "framework/ui/tfrmcommonbase.h"
#include "maintenance/ui/backupoffer.h"

#include <QList>

class QCheckBox;
class QPushButton;

namespace zg::framework {
class DateLineEdit;
}

namespace zg::maintenance {

/// "数据清理" (tool frmDelBillData, system managers only): deletes the
/// stored bills of the ticked kinds dated in a range, after a confirmation
/// and an offered backup; stock and balances stay as they are.
class TfrmDelBillData : public framework::TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmDelBillData(QWidget *parent = nullptr);

    framework::DateLineEdit *fromEdit() const { return m_from; }
    framework::DateLineEdit *toEdit() const { return m_to; }
    /// The kind's check box by its caption, or nullptr.
    QCheckBox *kindBox(const QString &caption) const;

protected:
    void InitView() override;

private:
    void confirm();

    framework::DateLineEdit *m_from;
    framework::DateLineEdit *m_to;
    QList<QCheckBox *> m_kinds;
    RemovalControls m_controls;
};

} // namespace zg::maintenance
