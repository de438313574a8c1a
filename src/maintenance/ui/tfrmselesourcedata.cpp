/*
 * Builds the source chooser of the base-data import and opens the chosen source. Each item in the
 * kind combo stores its position in kindChoices() as item data. kindChanged, chooseFile, spec and
 * openSource all look the choice up by that position, so captions and list order must stay in
 * step. The constructor restores the last choice from an INI file before wiring signals, then
 * calls kindChanged once to show the matching fields. openSource builds a SourceSpec through
 * spec() and keeps the opened source for takeSource(); it saves the choice only when opening
 * succeeded.
 */
#include "tfrmselesourcedata.h"

#include "db/connection.h"
#include "db/showmsg.h"
#include "maintenance/ui/filechooser.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace zg::maintenance {

namespace {

// One row of the kind combo: the caption shown, the kind handed on in the SourceSpec, and whether
// the row picks another account set of this program instead of a typed name.
struct KindChoice
{
    const char *caption;
    SourceKind kind;
    bool accountSet;
};

/// The last source chosen is offered again (kind, file or database name
/// and server; never the password).
QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Zhanggui/Import.ini");
}

// Built once. Two rows share SourceKind::SQLite and differ only by accountSet, which is why
// callers keep a row's position rather than its kind.
const QList<KindChoice> &kindChoices()
{
    static const QList<KindChoice> choices = {
        {"EXCEL 文件", SourceKind::Excel, false},
        {"ACCESS 文件", SourceKind::Access, false},
        {"本程序的其他帐套", SourceKind::SQLite, true},
        {"SQLite 数据库文件", SourceKind::SQLite, false},
        {"PostgreSQL 数据库", SourceKind::PostgreSQL, false},
        {"ODBC 数据源", SourceKind::Odbc, false},
    };
    return choices;
}

} // namespace

TfrmSeleSourceData::TfrmSeleSourceData(QWidget *parent, db::Connection *current)
    : TfrmBase(parent), m_current(current)
{
    setObjectName(QStringLiteral("TfrmSeleSourceData"));
    setWindowTitle(QStringLiteral("选择数据源"));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("cbSourceType"));
    for (const KindChoice &k : kindChoices()) {
        if (k.kind == SourceKind::Odbc && !odbcAvailable())
            continue;
        // The item data is the row's position in kindChoices(), not the combo index, so leaving
        // out ODBC cannot make a lookup land on the wrong row.
        m_kind->addItem(QString::fromUtf8(k.caption), int(&k - kindChoices().data()));
    }
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtSourceName"));
    m_name->setMinimumWidth(380);
    m_name->installEventFilter(this);
    m_browse = new QPushButton(QStringLiteral("…"), this);
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    m_browse->setAutoDefault(false);
    m_browse->setFocusPolicy(Qt::NoFocus);
    m_browse->setToolTip(QStringLiteral("选择文件(Alt+↓)"));
    m_accountSets = new QComboBox(this);
    m_accountSets->setObjectName(QStringLiteral("cbAccountSet"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_accountSets, 1);
    nameRow->addWidget(m_browse);

    m_host = new QLineEdit(this);
    m_host->setObjectName(QStringLiteral("edtHost"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("edtPort"));
    // 5432 is PostgreSQL's usual port; it is also the fallback when no port was saved.
    m_port->setRange(1, 65535);
    m_port->setValue(5432);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("edtUser"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    auto *kindLabel = new QLabel(QStringLiteral("数据源类型(&T)："), this);
    kindLabel->setBuddy(m_kind);
    form->addRow(kindLabel, m_kind);
    m_nameLabel = new QLabel(QStringLiteral("文件名或数据库名(&N)："), this);
    m_nameLabel->setBuddy(m_name);
    form->addRow(m_nameLabel, nameRow);
    const auto serverRow = [&](const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(w);
        form->addRow(l, w);
        m_serverRows << l << w;
    };
    serverRow(QStringLiteral("服务器(&S)："), m_host);
    serverRow(QStringLiteral("端口(&P)："), m_port);
    serverRow(QStringLiteral("用户名(&U)："), m_user);
    serverRow(QStringLiteral("密码(&W)："), m_password);

    auto *note = new QLabel(QStringLiteral("说明：如果是EXCEL、ACCESS、SQLite文件型数据，请输入包含完整路径的文件名称（可按 Alt+↓ 选择文件）；"
                                           "如果是PostgreSQL数据库，请输入数据库名称和服务器；ODBC请输入数据源名称。"),
                            this);
    note->setWordWrap(true);

    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Other account sets are listed only with an open connection; each pair is the caption shown
    // and the value spec() later passes to accountSetSource.
    if (m_current && m_current->isOpen()) {
        try {
            for (const auto &a : otherAccountSets(m_current->settings(), m_current->database()))
                m_accountSets->addItem(a.first, a.second);
        } catch (const ImportSourceError &) {
            // Without the registry the other account sets are simply not offered.
        }
    }

    {
        const QSettings last(settingsFile(), QSettings::IniFormat);
        // The kind is matched by its caption. If the saved caption is not offered, for example
        // ODBC while it is unavailable, the first kind stays selected.
        const int kind = m_kind->findText(last.value(QStringLiteral("Source/Kind")).toString());
        if (kind >= 0)
            m_kind->setCurrentIndex(kind);
        m_name->setText(last.value(QStringLiteral("Source/Name")).toString());
        m_host->setText(last.value(QStringLiteral("Source/Host")).toString());
        m_port->setValue(last.value(QStringLiteral("Source/Port"), 5432).toInt());
        m_user->setText(last.value(QStringLiteral("Source/User")).toString());
        m_name->selectAll();
    }
    // The signals are connected after the saved values are restored, so restoring does not run
    // kindChanged early; the explicit call below applies the visibility once.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { kindChanged(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { chooseFile(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { openSource(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    kindChanged();
    m_name->setFocus();
}

TfrmSeleSourceData::~TfrmSeleSourceData() = default;

void TfrmSeleSourceData::kindChanged()
{
    // The account-set row shows the account-set combo in place of the name field. PostgreSQL and
    // ODBC show the server fields, and only file kinds show the browse button. The label's text
    // and buddy follow, so the &N shortcut reaches the visible control.
    const KindChoice &k = kindChoices()[m_kind->currentData().toInt()];
    const bool server = k.kind == SourceKind::PostgreSQL || k.kind == SourceKind::Odbc;
    const bool file = !server && !k.accountSet;
    for (QWidget *w : std::as_const(m_serverRows))
        w->setVisible(server);
    m_name->setVisible(!k.accountSet);
    m_browse->setVisible(file);
    m_accountSets->setVisible(k.accountSet);
    m_nameLabel->setText(k.accountSet ? QStringLiteral("帐套(&N)：")
                                      : (file ? QStringLiteral("文件名(&N)：") : QStringLiteral("数据库名(&N)：")));
    m_nameLabel->setBuddy(k.accountSet ? static_cast<QWidget *>(m_accountSets) : m_name);
    // Server fields are filled from the current connection only when it is PostgreSQL and the host
    // is still empty, so a host typed or restored earlier is not overwritten.
    if (server && m_host->text().isEmpty() && m_current && m_current->driver() == db::Driver::Postgres) {
        m_host->setText(m_current->settings().host());
        m_port->setValue(m_current->settings().port());
        m_user->setText(m_current->settings().login);
    }
}

bool TfrmSeleSourceData::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_name && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Alt+↓ opens the file dialog only while the browse button is shown, that is, for file
        // kinds; returning true keeps the key from the line edit.
        if (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier) && m_browse->isVisible()) {
            chooseFile();
            return true;
        }
    }
    return TfrmBase::eventFilter(o, e);
}

void TfrmSeleSourceData::chooseFile()
{
    const SourceKind kind = kindChoices()[m_kind->currentData().toInt()].kind;
    // Only the Excel, Access and SQLite-file rows show the browse button, so every kind other than
    // Excel and Access gets the SQLite filter.
    const QString filter = kind == SourceKind::Excel    ? QStringLiteral("EXCEL 文件 (*.xlsx *.xls);;所有文件 (*)")
                           : kind == SourceKind::Access ? QStringLiteral("ACCESS 文件 (*.mdb *.accdb);;所有文件 (*)")
                                                        : QStringLiteral("SQLite 数据库 (*.db *.sqlite *.dat);;所有文件 (*)");
    const QString chosen = maintenance::chooseFile(this, FileDialogKind::Open, QStringLiteral("打开数据文件"), filter);
    // A cancelled dialog leaves the typed name as it was.
    if (chosen.isEmpty())
        return;
    m_name->setText(chosen);
    m_name->setFocus();
}

SourceSpec TfrmSeleSourceData::spec() const
{
    const KindChoice &k = kindChoices()[m_kind->currentData().toInt()];
    if (k.accountSet) {
        // Without a connection or any account set, an SQLite spec with an empty file name is
        // returned; openSource already stops earlier when the list is empty.
        if (!m_current || m_accountSets->currentIndex() < 0)
            return SourceSpec{SourceKind::SQLite, QString()};
        return accountSetSource(m_current->settings(), m_accountSets->currentData().toString());
    }
    SourceSpec s;
    s.kind = k.kind;
    if (k.kind == SourceKind::PostgreSQL || k.kind == SourceKind::Odbc) {
        s.database = m_name->text().trimmed();
        s.host = m_host->text().trimmed();
        // For ODBC the name field holds the data source name and the port is 0.
        s.port = k.kind == SourceKind::PostgreSQL ? m_port->value() : 0;
        s.user = m_user->text().trimmed();
        // The password is taken untrimmed, unlike the other fields.
        s.password = m_password->text();
    } else {
        s.file = m_name->text().trimmed();
    }
    return s;
}

void TfrmSeleSourceData::openSource()
{
    const KindChoice &k = kindChoices()[m_kind->currentData().toInt()];
    if (k.accountSet && m_accountSets->currentIndex() < 0) {
        ShowMsgCaption(QStringLiteral("没有其他帐套可以导入。"), MsgKind::Info, QString());
        return;
    }
    // Dropping the previous source first means a failed attempt leaves nothing for takeSource() to
    // hand over.
    m_source.reset();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        m_source = openImportSource(spec());
    } catch (const ImportSourceError &e) {
        failure = e.message();
    }
    // The wait cursor is restored before any message box appears.
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        ShowMsgCaption(failure, MsgKind::Info, QString());
        // Focus returns to whichever control named the source, so it can be corrected.
        QWidget *field = k.accountSet ? static_cast<QWidget *>(m_accountSets) : m_name;
        field->setFocus();
        m_name->selectAll();
        return;
    }
    // For example "EXCEL 文件：" followed by the trimmed file name, or the account set's caption for
    // the account-set row.
    m_description = m_kind->currentText() + QStringLiteral("：")
                    + (k.accountSet ? m_accountSets->currentText() : m_name->text().trimmed());
    // Saved only after a successful open; the password is not stored, so it must be typed each
    // time.
    QSettings last(settingsFile(), QSettings::IniFormat);
    last.setValue(QStringLiteral("Source/Kind"), m_kind->currentText());
    last.setValue(QStringLiteral("Source/Name"), m_name->text().trimmed());
    last.setValue(QStringLiteral("Source/Host"), m_host->text().trimmed());
    last.setValue(QStringLiteral("Source/Port"), m_port->value());
    last.setValue(QStringLiteral("Source/User"), m_user->text().trimmed());
    accept();
}

} // namespace zg::maintenance
