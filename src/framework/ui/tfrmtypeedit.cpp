/*
 * Builds the code/name dialog: a disabled code edit and a name edit in a form layout, with "确定"
 * and "取消" below. Callers fill it through setCode and setName, run it, then read code() and
 * name(); "确定" copies the trimmed edit texts into the results before accepting, "取消" empties them
 * before rejecting.
 */
#include "tfrmtypeedit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::framework {

TfrmTypeEdit::TfrmTypeEdit(QWidget *parent) : TfrmDialogBase(parent)
{
    setWindowTitle(QStringLiteral("分类编辑"));
    auto *layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    m_edtCode = new QLineEdit(this);
    m_edtCode->setObjectName(QStringLiteral("edtCode"));
    // The code can only be shown, never typed; it reaches the dialog through setCode alone.
    m_edtCode->setEnabled(false);
    m_edtName = new QLineEdit(this);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    m_form->addRow(QStringLiteral("类别代码："), m_edtCode);
    m_form->addRow(QStringLiteral("类别名称："), m_edtName);
    layout->addLayout(m_form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btnOK = new QPushButton(QStringLiteral("确定"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {m_btnOK, m_btnCancel}) {
        // Neither button becomes the default when focused, so Enter in the name edit does not
        // click one.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(m_btnOK, &QPushButton::clicked, this, [this] {
        m_code = m_edtCode->text().trimmed();
        m_name = m_edtName->text().trimmed();
        accept();
    });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] {
        m_code.clear();
        m_name.clear();
        reject();
    });
}

void TfrmTypeEdit::setCode(const QString &code)
{
    // Sets the stored result as well as the edit, so code() returns this value even when the
    // dialog is never accepted.
    m_code = code;
    m_edtCode->setText(code);
}

void TfrmTypeEdit::setName(const QString &name)
{
    m_name = name;
    m_edtName->setText(name);
}

} // namespace zg::framework
