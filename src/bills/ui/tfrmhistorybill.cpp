/*
 * Builds the business-history list on top of TfrmBillList. A filter bar with date range, kind,
 * partner and goods fields sits above the base's condition bar, and its "查询" button drives the
 * same acSearch action the base uses for "过滤". setFilter writes a HistoryFilter into the fields
 * and hands the matching condition to the base with setListCondition. search reads the fields back
 * through filter(), checks the dates and applies the condition. Opening a row goes through the
 * base, with formModuleOfRow choosing the form by the row's BillType, and afterBillOpened leaves
 * the rows as they were.
 */
#include "tfrmhistorybill.h"

#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/rowset.h"
#include "framework/ui/datelineedit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::bills {

namespace {

// Formats a date as yyyy-MM-dd, the text the date fields are given; an invalid date gives an empty
// string.
QString dayText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TfrmHistoryBill::TfrmHistoryBill(QWidget *parent) : TfrmBillList(parent)
{
    setObjectName(QStringLiteral("frmHistoryBill"));
    setWindowTitle(QStringLiteral("经营日志"));

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlFilter"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 2);
    // Adds a label before its field and makes the field its buddy, so the label's &-letter moves
    // focus to that field.
    auto addLabel = [&](const char *text, QWidget *buddy) {
        auto *l = new QLabel(QString::fromUtf8(text), bar);
        l->setBuddy(buddy);
        row->addWidget(l);
        row->addWidget(buddy);
    };
    m_from = new framework::DateLineEdit(bar);
    m_from->setObjectName(QStringLiteral("edtDateFrom"));
    m_to = new framework::DateLineEdit(bar);
    m_to->setObjectName(QStringLiteral("edtDateTo"));
    // The cast gives the brace list a single element type, so both date fields are capped at 120
    // pixels.
    for (QLineEdit *e : {static_cast<QLineEdit *>(m_from), static_cast<QLineEdit *>(m_to)})
        e->setMaximumWidth(120);
    m_kind = new QComboBox(bar);
    m_kind->setObjectName(QStringLiteral("cbxBillType"));
    // Index 0, "全部", stands for every kind; setFilter and filter() both treat that index as an
    // empty billType.
    m_kind->addItem(QStringLiteral("全部"));
    for (const HistoryKind &k : historyKinds())
        m_kind->addItem(k.billType);
    m_partner = new QLineEdit(bar);
    m_partner->setObjectName(QStringLiteral("edtPartner"));
    m_partner->setPlaceholderText(QStringLiteral("名称的一部分"));
    m_goods = new QLineEdit(bar);
    m_goods->setObjectName(QStringLiteral("edtGoods"));
    m_goods->setPlaceholderText(QStringLiteral("代码或名称"));
    // The partner and goods fields are kept at least as wide as the sample text, which is longer
    // than either placeholder.
    for (QLineEdit *e : {m_partner, m_goods})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("代码或名称的一部分")));

    addLabel("日期(&D)", m_from);
    row->addWidget(new QLabel(QStringLiteral("至"), bar));
    row->addWidget(m_to);
    addLabel("单据类型(&T)", m_kind);
    addLabel("往来单位(&U)", m_partner);
    addLabel("货品(&G)", m_goods);
    // The button triggers the acSearch action, so a click, Ctrl+F and Enter in a filter field
    // (eventFilter) all end in search().
    m_query = framework::actionButton(bar, QStringLiteral("btnQuery"), QStringLiteral("查询"),
                                      action(QStringLiteral("acSearch")));
    row->addWidget(m_query);
    row->addStretch(1);
    // The form's layout is taken as a vertical box, and inserting at the condition bar's index
    // pushes that bar down, so the filter bar sits directly above it.
    static_cast<QVBoxLayout *>(layout())->insertWidget(conditionBarIndex(), bar);
    // Watches key presses of the four text fields so that Enter in any of them runs the query.
    for (QWidget *w : {static_cast<QWidget *>(m_from), static_cast<QWidget *>(m_to), static_cast<QWidget *>(m_partner),
                       static_cast<QWidget *>(m_goods)})
        w->installEventFilter(this);

    // The filter bar's "查询" does what "过滤" does in the other lists.
    hideTool(QStringLiteral("tbSearch"));
    action(QStringLiteral("acSearch"))->setText(QStringLiteral("查询"));
    action(QStringLiteral("acSearch"))->setToolTip(QStringLiteral("按条件查询(Ctrl+F)"));
    action(QStringLiteral("acEdit"))->setText(QStringLiteral("操作单据"));

    // Set here, so that an opener may give another range before showing.
    const QDate today = appContext().WorkDate.isValid() ? appContext().WorkDate : QDate::currentDate();
    // setFilter also calls setListCondition, so the base opens on this condition instead of its
    // default one.
    setFilter(defaultHistoryFilter(today));
}

void TfrmHistoryBill::setFilter(const HistoryFilter &f)
{
    m_from->setText(dayText(f.from));
    m_to->setText(dayText(f.to));
    const int kind = m_kind->findText(f.billType);
    // A kind that is empty or not among the combo's items falls back to "全部".
    m_kind->setCurrentIndex(f.billType.isEmpty() || kind < 0 ? 0 : kind);
    m_partner->setText(f.partner);
    m_goods->setText(f.goods);
    setListCondition(historyCondition(f));
}

HistoryFilter TfrmHistoryBill::filter() const
{
    HistoryFilter f;
    f.from = m_from->date();
    f.to = m_to->date();
    // Index 0 gives an empty billType, meaning every kind.
    f.billType = m_kind->currentIndex() > 0 ? m_kind->currentText() : QString();
    f.partner = m_partner->text().trimmed();
    f.goods = m_goods->text().trimmed();
    return f;
}

void TfrmHistoryBill::ApplyRights()
{
    // A module of its own: its base right and the rights of printing and
    // exporting apply; opening a bill is up to the bill's form.
    framework::TfrmCommonBase::ApplyRights();
    // Stops here when the base rights check refused the module.
    if (RightsRefused())
        return;
    // "操作单据" is enabled with no reason text; whether the bill may be opened is left to the bill's
    // own form.
    setActionState(QStringLiteral("acEdit"), true, {});
    for (const char *name : {"acNew", "acDel", "acMakeRed"})
        setActionState(QLatin1String(name), false, billlistmsg::editInBillForm());
}

void TfrmHistoryBill::search()
{
    // Nothing is queried while the list has no SQL template.
    if (SqlTemplate().isEmpty())
        return;
    const HistoryFilter f = filter();
    // Focus goes to the wrong field: to the to-date when only the from-date is valid, otherwise to
    // the from-date, including when both are invalid.
    if (!f.from.isValid() || !f.to.isValid()) {
        ShowMsg(billlistmsg::badDate(), MsgKind::Info);
        (f.from.isValid() ? m_to : m_from)->setFocus();
        return;
    }
    // A range that ends before it starts is refused; equal dates are accepted as a one-day range.
    if (f.from > f.to) {
        ShowMsg(billlistmsg::dateOrder(), MsgKind::Info);
        m_from->setFocus();
        return;
    }
    // The base replaces its condition and reads the rows again with it.
    applyCondition(historyCondition(f));
}

QString TfrmHistoryBill::formModuleOfRow(int row, QString *kindCaption)
{
    // The type is trimmed so that surrounding spaces don't break the module lookup; it also serves
    // as the kind caption in the base's message for a kind no form handles.
    const QString type = rows().value(row, QStringLiteral("BillType")).toString().trimmed();
    *kindCaption = type;
    return historyFormModule(type);
}

// The empty override keeps the base from reading the list again after the bill form closes.
void TfrmHistoryBill::afterBillOpened()
{
    // The history is a report: it shows what was queried until asked again.
}

bool TfrmHistoryBill::eventFilter(QObject *o, QEvent *e)
{
    // Only key presses on the four filter fields are handled here; everything else goes to the
    // base's filter.
    if (e->type() == QEvent::KeyPress && (o == m_from || o == m_to || o == m_partner || o == m_goods)) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // Only Enter without modifiers runs the query; returning true consumes the key so that
        // neither the field nor the form acts on it as well.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            action(QStringLiteral("acSearch"))->trigger();
            return true;
        }
    }
    return TfrmBillList::eventFilter(o, e);
}

} // namespace zg::bills
