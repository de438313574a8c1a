/*
 * A modal one-line text input: a prompt label, an edit and OK/Cancel buttons. ask() builds one on
 * the stack, sets its title, prompt and starting text, and writes the edited text back only when
 * the dialog is accepted. Enter in the edit accepts through the event filter rather than moving
 * focus.
 */
#include "tfrmcomminput.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::framework {

TfrmCommInput::TfrmCommInput(QWidget *parent) : TfrmDialogBase(parent)
{
    setObjectName(QStringLiteral("frmCommInput"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_prompt = new QLabel(QStringLiteral("输入提示："), this);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtInput"));
    // The buddy lets the label's mnemonic, when the prompt has one, move focus to the edit.
    m_prompt->setBuddy(m_edit);
    row->addWidget(m_prompt);
    row->addWidget(m_edit, 1);
    layout->addLayout(row);

    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    // Cancel is not an auto-default button, so it never takes over as the default button.
    m_cancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter must accept here, not move to the next field as in the forms:
    // watch the edit before the form's key navigation sees the key.
    m_edit->installEventFilter(this);
}

void TfrmCommInput::setPrompt(const QString &text)
{
    m_prompt->setText(text);
}

QString TfrmCommInput::prompt() const
{
    return m_prompt->text();
}

void TfrmCommInput::setText(const QString &text)
{
    m_edit->setText(text);
    // The starting text is selected, so typing replaces it.
    m_edit->selectAll();
}

QString TfrmCommInput::text() const
{
    return m_edit->text();
}

bool TfrmCommInput::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_edit && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Unlike the list's grid, Enter accepts here with any modifiers.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return TfrmDialogBase::eventFilter(o, e);
}

bool TfrmCommInput::ask(QWidget *parent, const QString &caption, const QString &prompt, QString *text)
{
    TfrmCommInput dlg(parent);
    dlg.setWindowTitle(caption);
    // An empty prompt keeps the default "输入提示：".
    if (!prompt.isEmpty())
        dlg.setPrompt(prompt);
    // A null `text` starts the edit empty and discards the result; acceptance still returns true.
    if (text)
        dlg.setText(*text);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (text)
        *text = dlg.text();
    return true;
}

} // namespace zg::framework
