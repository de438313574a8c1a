#pragma once

#include "framework/ui/tfrmcommonbase.h"

class QListWidget;
class QPushButton;

namespace zg::framework {

class DbGrid;

/// The column chooser "设置列": the grid's columns that are not fixed
/// (IsFix), hidden ones under "全部字段列表：", shown ones under
/// "选择字段列表：". Items move with ">" ">>" "<" "<<", by double click
/// (into the other list) and by dragging between the lists. "确定" (enabled
/// while the right list holds a column) shows exactly the columns on the
/// right and hides the others; "取消" changes nothing. Fixed columns keep
/// their state.
class TfrmSetColumn : public TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmSetColumn(DbGrid *grid, QWidget *parent = nullptr);

    QListWidget *allList() const { return m_all; }
    QListWidget *selectList() const { return m_select; }

protected:
    void InitView() override;

private:
    void fill();
    /// Moves the given columns (by model column) into `to` from the other list.
    void moveColumns(const QList<int> &columns, QListWidget *to);
    void moveSelected(QListWidget *from, QListWidget *to);
    void moveAll(QListWidget *from, QListWidget *to);
    void updateButtons();
    void apply();

    DbGrid *m_grid;
    QListWidget *m_all;
    QListWidget *m_select;
    QPushButton *m_ok;
};

} // namespace zg::framework
