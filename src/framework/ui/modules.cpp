/*
 * Keeps one process-wide map from module code to form factory. `create` builds the registered
 * form, or a placeholder when no factory exists. It then sets the module code on the form, gives
 * it a view id that falls back to the module code, and hands it the connection. `open` runs
 * `create`, shows the form modally, deletes it and returns the dialog result. `add` replaces any
 * earlier factory for the same code.
 */
#include "modules.h"

#include "tfrmcommonbase.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::framework {

namespace {

QHash<QString, Modules::Factory> &factories()
{
    // A function-local static is built on first call, so registrations made during static
    // initialisation of other files find the map ready.
    static QHash<QString, Modules::Factory> f;
    return f;
}

/// Stands in for a module whose form is not built yet: it has the module's
/// caption, rights and log entries like any module form.
class TfrmPlaceholder : public TfrmCommonBase
{
public:
    explicit TfrmPlaceholder(QWidget *parent) : TfrmCommonBase(parent)
    {
        auto *layout = new QVBoxLayout(this);
        m_note = new QLabel(this);
        m_note->setAlignment(Qt::AlignCenter);
        m_note->setObjectName(QStringLiteral("lblNote"));
        layout->addWidget(m_note, 1);
        auto *close = new QPushButton(QStringLiteral("退出"), this);
        close->setObjectName(QStringLiteral("btnClose"));
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        layout->addWidget(close, 0, Qt::AlignRight);
        resize(480, 240);
    }

protected:
    void InitView() override
    {
        TfrmCommonBase::InitView();
        // When rights are refused the note stays empty.
        if (RightsRefused())
            return;
        m_note->setText(QStringLiteral("“%1”功能尚未完成，敬请期待。")
                            .arg(ModuleName().isEmpty() ? ModuleCode() : ModuleName()));
    }

private:
    QLabel *m_note;
};

} // namespace

void Modules::add(const QString &moduleCode, Factory factory)
{
    factories().insert(moduleCode, std::move(factory));
}

bool Modules::isBuilt(const QString &moduleCode)
{
    return factories().contains(moduleCode);
}

TfrmCommonBase *Modules::create(const QString &moduleCode, db::Connection *c, QWidget *parent)
{
    const auto it = factories().constFind(moduleCode);
    TfrmCommonBase *f = it != factories().constEnd() ? (*it)(parent) : new TfrmPlaceholder(parent);
    f->setModuleCode(moduleCode);
    // A factory's form may set its own view id; only an empty one falls back to the module code.
    if (f->ViewId().isEmpty())
        f->setViewId(moduleCode);
    f->SetConnection(c);
    return f;
}

int Modules::open(const QString &moduleCode, db::Connection *c, QWidget *parent)
{
    TfrmCommonBase *f = create(moduleCode, c, parent);
    const int r = f->exec();
    // The form is deleted here, so `exec` must return before anything else uses it.
    delete f;
    return r;
}

} // namespace zg::framework
