/*
 * Builds a small modal dialog with one line edit for a template name and keeps the result in
 * m_name. OK stores the trimmed text and Cancel clears it, so callers of ask read an empty name as
 * cancelled.
 */
#include "printing/ui/tfrminputrptname.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::printing {

TfrmInputRptName::TfrmInputRptName(QWidget *parent, const QString &name) : framework::TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmInputRptName"));
    setWindowTitle(QStringLiteral("报表名称输入"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("报表名称："), this));
    m_edit = new QLineEdit(name, this);
    m_edit->setObjectName(QStringLiteral("edtName"));
    m_edit->setMinimumWidth(240);
    row->addWidget(m_edit, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Trimmed so "  月报 " is stored as "月报"; a name of only spaces becomes empty and acts like
        // a cancel.
        m_name = m_edit->text().trimmed();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_name.clear();
        reject();
    });
}

QString TfrmInputRptName::ask(QWidget *parent, const QString &proposal)
{
    TfrmInputRptName dlg(parent, proposal);
    // The exec result is not needed: m_name is set only by OK, so any other way of closing leaves
    // it empty.
    dlg.exec();
    return dlg.name();
}

} // namespace zg::printing
