/*
 * Shows the operation log in a read-only grid fed by a RowSet, and lets the operator filter it and
 * clear it. The current filter lives in m_where and m_params. load() reruns the query that
 * systemLogSql builds from them, filter() replaces them through the condition dialog, and
 * clearLog() reloads after clearing. The first load is queued from InitView, and load, filter and
 * clearLog do nothing without a connection.
 */
#include "tfrmsystemlog.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/dictionary.h"
#include "framework/messages.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/tfrmcondition.h"
#include "maintenance/systemlogview.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::maintenance {

TfrmSystemLog::TfrmSystemLog(QWidget *parent) : TfrmCommonBase(parent)
{
    setObjectName(QStringLiteral("TfrmSystemLog"));
    setModuleCode(QStringLiteral("frmSystemLog"));
    setWindowTitle(QStringLiteral("操作日志"));

    m_filter = new QPushButton(QStringLiteral("过滤(&F)"), this);
    m_filter->setObjectName(QStringLiteral("btnFilter"));
    m_clear = framework::actionButton(this, QStringLiteral("btnClear"), QStringLiteral("清除日志(&Q)"),
                                      action(QStringLiteral("acDel")));
    auto *close = new QPushButton(QStringLiteral("退出(&X)"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {m_filter, close})
        b->setAutoDefault(false);

    auto *caption = new QLabel(QStringLiteral("过滤条件："), this);
    m_condition = new QLabel(QStringLiteral("全部"), this);
    m_condition->setObjectName(QStringLiteral("lblCondition"));
    m_condition->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *top = new QHBoxLayout;
    top->addWidget(m_filter);
    top->addWidget(m_clear);
    top->addWidget(close);
    top->addSpacing(16);
    top->addWidget(caption);
    top->addWidget(m_condition, 1);

    m_grid = new framework::DbGrid(this);
    m_grid->setObjectName(QStringLiteral("grdLog"));
    m_grid->setReadOnly(true);
    m_grid->setRowSet(&m_rows);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    resize(900, 560);

    // "清除日志" follows the delete right; acDel's own key (F5) clears too.
    connect(action(QStringLiteral("acDel")), &QAction::triggered, this, &TfrmSystemLog::clearLog);
    connect(m_filter, &QPushButton::clicked, this, &TfrmSystemLog::filter);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmSystemLog::conditionText() const
{
    return m_condition->text();
}

void TfrmSystemLog::InitView()
{
    TfrmCommonBase::InitView();
    // A window whose rights were refused by the base InitView loads nothing.
    if (RightsRefused())
        return;
    // The opening entry is written after InitView; read once it is there.
    QMetaObject::invokeMethod(this, [this] { load(); m_grid->setFocus(); }, Qt::QueuedConnection);
}

void TfrmSystemLog::load()
{
    if (!connection())
        return;
    try {
        m_rows.load(*connection(), systemLogSql(m_where), m_params);
    } catch (const db::DbError &e) {
        ShowMsg(QStringLiteral("读取操作日志失败！原因：") + e.text(), MsgKind::Info);
        return;
    }
    // Columns are built only on the first load that succeeds; later loads just refresh the rows.
    if (m_grid->currentFieldList().isEmpty()) {
        framework::FieldList fields{framework::fieldOf(QStringLiteral("OccurTime"), QStringLiteral("时间"), 150),
                                    framework::fieldOf(QStringLiteral("ComputerName"), QStringLiteral("计算机名"), 120),
                                    framework::fieldOf(QStringLiteral("UserName"), QStringLiteral("用户名称"), 100),
                                    framework::fieldOf(QStringLiteral("ExPlain"), QStringLiteral("说明"), 420)};
        framework::typeFieldsFromTable(fields, QStringLiteral("M_SystemLog"));
        m_grid->BuildGridColumns(fields);
    }
    m_grid->refresh();
}

void TfrmSystemLog::filter()
{
    if (!connection())
        return;
    framework::BuiltCondition built;
    if (!framework::RunConditionDialog(this, *connection(), ModuleCode(), m_conditionRows, &built))
        return;
    // An empty condition becomes "1=1", the starting value of m_where, so choosing no condition
    // while none is set causes no query.
    const bool all = built.sql.trimmed().isEmpty();
    const QString where = all ? QStringLiteral("1=1") : built.sql;
    m_condition->setText(all || built.caption.trimmed().isEmpty() ? QStringLiteral("全部") : built.caption);
    // The caption is set before this check, so an unchanged condition still shows its new
    // description even though nothing is reloaded.
    if (where == m_where && built.params == m_params)
        return;
    m_where = where;
    m_params = built.params;
    load();
}

void TfrmSystemLog::clearLog()
{
    if (!connection())
        return;
    try {
        // A non-empty return is a refusal text from clearSystemLog, shown as is. A database error
        // is reported with its text instead, and in both cases the grid is not reloaded.
        const QString why = clearSystemLog(*connection(), appContext().OperatorCode);
        if (!why.isEmpty()) {
            ShowMsg(why, MsgKind::Info);
            return;
        }
    } catch (const db::DbError &e) {
        ShowMsg(QStringLiteral("清除日志失败！原因：") + e.text(), MsgKind::Info);
        return;
    }
    load();
}

} // namespace zg::maintenance
