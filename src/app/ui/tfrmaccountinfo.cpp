/*
 * Edits the current account set's company data and options on two pages and writes them back only
 * on "确定". build() creates the widgets once. InitView() supplies a registry when none was given
 * and then calls load(), which fills the widgets from readAccountInfo and from the registry's POS
 * flag. save() collects the widgets into an AccountInfoRow, writes it, stores the POS flag and
 * reloads the options into the application context. posToggled() runs on every change of the POS
 * box and, guarded by m_settingPos, refuses a second POS account set.
 */
#include "tfrmaccountinfo.h"

#include "app/accountregistry.h"
#include "app/appcontext.h"
#include "app/rights_admin.h"
#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zg::app {

namespace {

// Shown when the POS box is ticked while the registry reports another account set as POS; the box
// is then cleared again.
const QString kOtherIsPos = QStringLiteral("发现已有一个帐套被设置为POS帐套！\r\n系统只允许一个帐套为POS帐套，如果要想把该帐套\r\n"
                                           "设置为POS帐套，请先取消当前的POS帐套。");
const QString kDoNotCancelPos = QStringLiteral("如果前台有POS机正在使用,请不要取消该POS帐套！");

// One company text column: its name is the key in m_texts and in the row's texts, and the suffix
// of the editor's object name (e.g. "edtTaxNo").
struct TextField
{
    const char *column;
    const char *label;
};
const TextField kCompanyFields[] = {
    {"CorpName", "公司名称："}, {"Address", "公司地址："}, {"LawPerson", "法人代表："}, {"Bank", "开户银行："},
    {"BankID", "银行帐号："},   {"Tel", "电话："},         {"TaxNo", "税号："},
};

// Parses with the C locale, so "12.5" is accepted and "12,5" is not; empty or unparsable text
// gives a null QVariant of type Double rather than 0.
QVariant numberOf(const QLineEdit *e)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(e->text().trimmed(), &ok);
    return ok ? QVariant(v) : QVariant(QMetaType(QMetaType::Double));
}

QString textOf(const QVariant &v)
{
    // A null value shows as empty; otherwise the number has up to 12 significant digits with
    // trailing zeros dropped, e.g. 13.0 shows "13" and 0.125 shows "0.125".
    return v.isNull() ? QString() : QLocale::c().toString(v.toDouble(), 'g', 12);
}

} // namespace

TfrmAccountInfo::TfrmAccountInfo(AccountRegistry &registry, QWidget *parent)
    : TfrmDialogBase(parent), m_registry(&registry)
{
    build();
}

TfrmAccountInfo::TfrmAccountInfo(QWidget *parent) : TfrmDialogBase(parent)
{
    build();
}

TfrmAccountInfo::~TfrmAccountInfo() = default;

void TfrmAccountInfo::build()
{
    setWindowTitle(QStringLiteral("帐套参数"));
    setObjectName(QStringLiteral("TfrmAccountInfo"));
    setModuleCode(QStringLiteral("frmAccountInfo"));

    // Shared by the tax rate and coefficient A fields, and set to the C locale so that what it
    // accepts is what numberOf() can parse.
    auto *numbers = new QDoubleValidator(this);
    numbers->setLocale(QLocale::c());
    numbers->setNotation(QDoubleValidator::StandardNotation);

    // Page "公司信息"
    auto *company = new QWidget(this);
    auto *companyForm = new QFormLayout(company);
    for (const TextField &f : kCompanyFields) {
        auto *e = new QLineEdit(company);
        e->setObjectName(QStringLiteral("edt") + QLatin1String(f.column));
        companyForm->addRow(QString::fromUtf8(f.label), e);
        m_texts.insert(QLatin1String(f.column), e);
    }
    auto *taxRate = new QLineEdit(company);
    taxRate->setObjectName(QStringLiteral("edtTaxRate"));
    taxRate->setValidator(numbers);
    auto *taxRow = new QHBoxLayout;
    taxRow->addWidget(taxRate);
    taxRow->addWidget(new QLabel(QStringLiteral("%"), company));
    taxRow->addStretch(1);
    companyForm->addRow(QStringLiteral("税　　率："), taxRow);
    // TaxRate shares the hash with the company columns, but it goes through textOf/numberOf
    // instead of being copied as text.
    m_texts.insert(QStringLiteral("TaxRate"), taxRate);

    // Page "帐套参数"
    auto *options = new QWidget(this);
    auto *optionsLayout = new QVBoxLayout(options);
    m_preview = new QCheckBox(QStringLiteral("打印前预览"), options);
    m_preview->setObjectName(QStringLiteral("chkPreview"));
    optionsLayout->addWidget(m_preview);

    auto *priceBox = new QGroupBox(QStringLiteral("销售价的取价规则"), options);
    auto *priceLayout = new QVBoxLayout(priceBox);
    m_getPrice = new QButtonGroup(this);
    const char *rules[] = {"客户的最近销售价", "按客户的售价级别", "成本价乘以系数A"};
    for (int i = 0; i < 3; ++i) {
        auto *rb = new QRadioButton(QString::fromUtf8(rules[i]), priceBox);
        rb->setObjectName(QStringLiteral("rbGetPrice%1").arg(i + 1));
        // Button ids 1 to 3 equal the stored GetPrice values, so load() picks a button with
        // button(r.getPrice) and save() reads the value back from checkedId().
        m_getPrice->addButton(rb, i + 1);
        priceLayout->addWidget(rb);
    }
    m_cPriceRate = new QLineEdit(priceBox);
    m_cPriceRate->setObjectName(QStringLiteral("edtCPriceRate"));
    m_cPriceRate->setValidator(numbers);
    auto *rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel(QStringLiteral("系数A："), priceBox));
    rateRow->addWidget(m_cPriceRate);
    rateRow->addStretch(1);
    priceLayout->addLayout(rateRow);
    optionsLayout->addWidget(priceBox);

    auto check = [&](const char *caption, const char *name) {
        auto *c = new QCheckBox(QString::fromUtf8(caption), options);
        c->setObjectName(QLatin1String(name));
        optionsLayout->addWidget(c);
        return c;
    };
    m_negStock = check("允许负库存", "chkNegStock");
    m_seleStore = check("POS机可以选择仓库", "chkSeleStore");
    m_buyDispCPrice = check("开进货单时显示成本价", "chkBuyDispCPrice");
    m_isPos = check("该帐套为POS帐套", "chkIsPos");
    optionsLayout->addStretch(1);

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pages->addTab(company, QStringLiteral("公司信息"));
    pages->addTab(options, QStringLiteral("帐套参数"));

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    resize(460, 400);

    connect(m_isPos, &QCheckBox::toggled, this, &TfrmAccountInfo::posToggled);
    connect(ok, &QPushButton::clicked, this, &TfrmAccountInfo::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAccountInfo::InitView()
{
    TfrmDialogBase::InitView();
    if (RightsRefused() || !connection())
        return;
    // The constructor without a registry leaves m_registry null; a registry is then opened on the
    // connection's settings and owned by m_ownRegistry. This must precede load(), which reads
    // through m_registry.
    if (!m_registry) {
        m_ownRegistry = std::make_unique<AccountRegistry>(connection()->settings());
        m_registry = m_ownRegistry.get();
    }
    load();
}

void TfrmAccountInfo::load()
{
    db::Connection *c = connection();
    if (!c)
        return;
    const int id = appContext().AccSetID;
    const AccountInfoRow r = readAccountInfo(*c, id);
    for (const TextField &f : kCompanyFields)
        m_texts.value(QLatin1String(f.column))->setText(r.texts.value(QLatin1String(f.column)));
    m_texts.value(QStringLiteral("TaxRate"))->setText(textOf(r.taxRate));
    m_preview->setChecked(r.preview);
    m_storedGetPrice = r.getPrice;
    // A stored value outside 1 to 3 checks no button; m_storedGetPrice keeps that value so save()
    // can write it back.
    if (QAbstractButton *b = m_getPrice->button(r.getPrice))
        b->setChecked(true);
    m_cPriceRate->setText(textOf(r.cPriceRate));
    m_negStock->setChecked(r.negStock);
    m_seleStore->setChecked(r.seleStore);
    m_buyDispCPrice->setChecked(r.buyDispCPrice);
    // Ticking the box runs the single-POS check, also for the stored value.
    const auto row = m_registry->byId(id);
    m_isPos->setChecked(row && row->isPos);
}

void TfrmAccountInfo::posToggled(bool checked)
{
    // Set only while this method clears the box itself; without it that setChecked(false) would
    // re-enter and show the "do not cancel" warning after the error.
    if (m_settingPos)
        return;
    if (checked) {
        if (m_registry->otherIsPos(appContext().AccSetID)) {
            ShowMsg(kOtherIsPos, MsgKind::Error);
            m_settingPos = true;
            m_isPos->setChecked(false);
            m_settingPos = false;
        }
        return;
    }
    // Unticking only warns; the box stays cleared and save() writes the flag as it stands.
    ShowMsg(kDoNotCancelPos, MsgKind::Warning);
}

void TfrmAccountInfo::save()
{
    db::Connection *c = connection();
    AppContext &ctx = appContext();
    try {
        // A missing connection or registry takes the same DbError path as a failed write.
        if (!c || !m_registry)
            throw db::DbError(QStringLiteral("no connection"));
        AccountInfoRow r;
        for (const TextField &f : kCompanyFields)
            r.texts.insert(QLatin1String(f.column), m_texts.value(QLatin1String(f.column))->text());
        r.taxRate = numberOf(m_texts.value(QStringLiteral("TaxRate")));
        r.preview = m_preview->isChecked();
        // checkedId() is -1 when no button is checked. For example, a stored value of 0 checked
        // nothing in load(), so 0 is written again.
        r.getPrice = m_getPrice->checkedId() > 0 ? m_getPrice->checkedId() : m_storedGetPrice;
        r.cPriceRate = numberOf(m_cPriceRate);
        r.negStock = m_negStock->isChecked();
        r.seleStore = m_seleStore->isChecked();
        r.buyDispCPrice = m_buyDispCPrice->isChecked();
        writeAccountInfo(*c, ctx.AccSetID, r);
        m_registry->setIsPos(ctx.AccSetID, m_isPos->isChecked());
        // Runs after both writes so the context reflects what was just saved; a DbError from any
        // of the three steps skips the steps after it.
        LoadAccountOptions(*c, *m_registry, ctx.AccSetID, ctx);
    } catch (const db::DbError &) {
        ShowMsg(framework::msg::kSaveFailedBlank, MsgKind::Info);
    }
    accept();
}

} // namespace zg::app
