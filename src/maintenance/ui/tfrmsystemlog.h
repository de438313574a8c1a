#pragma once

#include "framework/condition.h"
#include "framework/rowset.h"
#include "framework/ui/tfrmcommonbase.h"

#include <QVariantMap>

class QLabel;
class QPushButton;

namespace zg::framework {
class DbGrid;
}

namespace zg::maintenance {

/// "操作日志" (frmSystemLog): the account set's log, oldest entry first, read
/// only. "过滤" narrows it through the condition dialog (time, computer,
/// operator, text); title clicks sort (Ctrl+click adds a key); "清除日志"
/// empties it for operators holding the module's delete right.
class TfrmSystemLog : public framework::TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmSystemLog(QWidget *parent = nullptr);

    framework::DbGrid *grid() const { return m_grid; }
    /// The description of the condition in use ("全部" without one).
    QString conditionText() const;

protected:
    void InitView() override;

private:
    void load();
    void filter();
    void clearLog();

    framework::RowSet m_rows;
    framework::DbGrid *m_grid;
    QLabel *m_condition;
    QPushButton *m_filter;
    QPushButton *m_clear;
    QString m_where = QStringLiteral("1=1");
    QVariantMap m_params;
    framework::ConditionRows m_conditionRows;
};

} // namespace zg::maintenance
