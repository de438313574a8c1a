#pragma once

#include "framework/ui/tfrmcommonbase.h"

#include <QVariantMap>

class QFormLayout;
class QLineEdit;
class QPushButton;

namespace zg::framework {

/// The code/name dialog of a type tree ("分类编辑"): the generated code is
/// shown, not typed; the name is typed. "确定" keeps the trimmed code and
/// name, "取消" empties both. Trees whose types carry more columns derive
/// from it, add their editors to formLayout() and hand the values over as
/// extra columns.
class TfrmTypeEdit : public TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmTypeEdit(QWidget *parent = nullptr);

    void setCode(const QString &code);
    void setName(const QString &name);
    /// The results: empty after "取消".
    QString code() const { return m_code; }
    QString name() const { return m_name; }

    /// Further columns of the type table the dialog edits.
    virtual QStringList extraColumns() const { return {}; }
    virtual void setExtraValues(const QVariantMap &) {}
    virtual QVariantMap extraValues() const { return {}; }

    QLineEdit *codeEdit() const { return m_edtCode; }
    QLineEdit *nameEdit() const { return m_edtName; }
    QPushButton *okButton() const { return m_btnOK; }
    QPushButton *cancelButton() const { return m_btnCancel; }

protected:
    QFormLayout *formLayout() const { return m_form; }

private:
    QString m_code;
    QString m_name;
    QFormLayout *m_form;
    QLineEdit *m_edtCode;
    QLineEdit *m_edtName;
    QPushButton *m_btnOK;
    QPushButton *m_btnCancel;
};

} // namespace zg::framework
