#pragma once

#include "framework/ui/tfrmcommonbase.h"

class QLineEdit;

namespace zg::printing {

/// Asks for a template's name: "报表名称：", 确定 gives the trimmed text,
/// 取消 an empty name (which cancels the action that asked).
class TfrmInputRptName : public framework::TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmInputRptName(QWidget *parent = nullptr, const QString &name = QString());
    QString name() const { return m_name; }
    QLineEdit *edit() const { return m_edit; }
    /// Shows the dialog modally; the name, empty when cancelled.
    static QString ask(QWidget *parent, const QString &proposal = QString());

private:
    QLineEdit *m_edit;
    QString m_name;
};

} // namespace zg::printing
