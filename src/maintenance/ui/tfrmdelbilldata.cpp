/*
 * Bill-cleanup tool. The constructor builds the date range, one check box per deletable bill kind
 * in a four-column grid, and the shared removal controls, whose OK button leads to confirm.
 * InitView admits only system managers and presets the previous calendar year. confirm validates
 * the dates and the ticked kinds, asks with the chosen range and kinds, and offers a backup. It
 * then calls deleteBillsInRange through runRemoval and reports the count.
 */
#include "tfrmdelbilldata.h"

#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/ui/datelineedit.h"
#include "maintenance/accountclear.h"
#include "maintenance/ui/backupoffer.h"
#include "maintenance/ui/sysmanageronly.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::maintenance {

TfrmDelBillData::TfrmDelBillData(QWidget *parent) : TfrmCommonBase(parent)
{
    setObjectName(QStringLiteral("TfrmDelBillData"));
    setWindowTitle(QStringLiteral("数据清理"));

    m_from = new framework::DateLineEdit(this);
    m_from->setObjectName(QStringLiteral("edtFrom"));
    m_to = new framework::DateLineEdit(this);
    m_to->setObjectName(QStringLiteral("edtTo"));
    auto *range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("时间段： 从"), this));
    range->addWidget(m_from);
    range->addWidget(new QLabel(QStringLiteral("至"), this));
    range->addWidget(m_to);
    range->addStretch(1);

    auto *warning = new QLabel(QStringLiteral("警告：数据清理将删除一段时间内选定单据的数据，删除后的数据不能还原。"
                                              "强烈建议做数据清理前先做数据备份。请仔细选择各选项，以免误操作。"),
                               this);
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #b00000;"));

    auto *box = new QGroupBox(QStringLiteral("要清理的单据"), this);
    auto *grid = new QGridLayout(box);
    const auto &kinds = deletableBillKinds();
    for (int i = 0; i < kinds.size(); ++i) {
        auto *check = new QCheckBox(kinds[i].caption, box);
        check->setObjectName(QStringLiteral("chk") + kinds[i].master);
        // Four boxes per row: index 5 goes to row 1, column 1.
        grid->addWidget(check, i / 4, i % 4);
        m_kinds << check;
    }

    m_controls = removalControls(this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addWidget(warning);
    layout->addWidget(box);
    layout->addWidget(m_controls.progress);
    layout->addLayout(m_controls.buttons);

    connect(m_controls.ok, &QPushButton::clicked, this, &TfrmDelBillData::confirm);
}

// Linear search by exact caption text; if two captions are the same, the first box wins.
QCheckBox *TfrmDelBillData::kindBox(const QString &caption) const
{
    for (QCheckBox *b : m_kinds)
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TfrmDelBillData::InitView()
{
    // A tool: no module code of its own, so no module rights and no log
    // lines; only system managers may use it.
    setModuleCode({});
    TfrmCommonBase::InitView();
    if (!admitSysManagerOnly(this))
        return;
    // Last year, the usual thing to clear once a new year has started.
    const QDate work = appContext().WorkDate.isValid() ? appContext().WorkDate : QDate::currentDate();
    // Falls back to today when no valid work date is set; a work year Y gives January 1 to
    // December 31 of Y-1.
    m_from->setText(QDate(work.year() - 1, 1, 1).toString(Qt::ISODate));
    m_to->setText(QDate(work.year() - 1, 12, 31).toString(Qt::ISODate));
    m_from->setFocus();
}

void TfrmDelBillData::confirm()
{
    if (!connection())
        return;
    const QDate from = m_from->date(), to = m_to->date();
    if (!from.isValid() || !to.isValid()) {
        // Focus then goes to the first invalid edit: the start when it is bad, otherwise the end.
        ShowMsg(QStringLiteral("请输入正确的日期！"), MsgKind::Info);
        (from.isValid() ? m_to : m_from)->setFocus();
        return;
    }
    // The box texts, set from deletableBillKinds' captions, are what deleteBillsInRange receives
    // as the kinds to delete.
    QStringList captions;
    for (QCheckBox *b : std::as_const(m_kinds))
        if (b->isChecked())
            captions << b->text();
    if (captions.isEmpty()) {
        ShowMsg(QStringLiteral("请选择要清理的单据！"), MsgKind::Info);
        return;
    }
    if (!ConfirmMsg(QStringLiteral("数据清理将删除 %1 至 %2 的%3，删除后的数据不能还原。\n您真的要清理吗？")
                        .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate), captions.join(QStringLiteral("、")))))
        return;
    if (!offerBackup(this, *connection()))
        return;

    // result is filled by reference inside the lambda, so it holds the counts only when runRemoval
    // reports no failure.
    DeleteBillsResult result;
    const QString failure = runRemoval(m_controls, 5, [&](const std::function<void(int)> &progress) {
        result = deleteBillsInRange(*connection(), captions, from, to, progress);
    });
    if (!failure.isEmpty()) {
        ShowMsg(QStringLiteral("数据清理失败，没有删除任何单据。\n原因：") + failure, MsgKind::Info);
        return;
    }
    QString text = QStringLiteral("清理数据完成！共删除 %1 张单据。").arg(result.bills);
    // At most the first ten unexplained lines are listed; mid(0, 10) on a shorter list takes all
    // of it.
    if (!result.unexplained.isEmpty())
        text += QStringLiteral("\n以下数据与剩余单据不再相符（库存和余额未改变）：\n")
                + result.unexplained.mid(0, 10).join(QLatin1Char('\n'));
    // The window stays open after success, so another range or kind can be cleared.
    ShowMsg(text, MsgKind::Info);
}

} // namespace zg::maintenance
