#pragma once

#include "framework/ui/tfrmbasedatabase.h"

#include <QVariantMap>

class QCheckBox;
class QLineEdit;

namespace zg::masterdata {

/// The goods list ("货品资料", module and view "frmGoods") on the list base,
/// with the edit dialog TfrmGoodsDetail.
///
/// - The cost price shows as "0.#####", or "******" without the "CPrice"
///   right; rows are sorted by code.
/// - Quick search: Enter in "商品代码：", "条码：" or "商品名称：" clears the
///   other two and reopens the list with the text anywhere in a.Code,
///   a.Barcode or a.Name; the list's Condition stays as it was.
/// - The spare button shows as "电子秤": the goods the list shows go to the
///   scale export (TfrmExportToEText).
/// - Delete first removes the goods' empty stock rows, then runs the base's
///   delete ("该资料已发生了业务关系,不能删除。" when the goods is used); a
///   new row of the grid entry that was never written is only dropped.
/// - Grid entry ("在表格中录入", for operators who may add or edit goods):
///   the grid becomes editable and every row is written when the current
///   row leaves it (name, code and the "24" rule checked first; a new row
///   gets the next GoodsId; a refusal shows "已存在相同的代码！" and drops
///   the row's changes). Insert, or Down on the last row, starts a new row
///   with the values of the last new row written and its code + 1. The
///   type cell opens the type tree (double click or Space). Closing the
///   list writes the row being edited; "保存界面" is refused meanwhile.
class TfrmGoods : public framework::TfrmBaseDataBase
{
    Q_OBJECT
public:
    explicit TfrmGoods(QWidget *parent = nullptr);

    QLineEdit *codeSearch() const { return m_edtCode; }
    QLineEdit *barCodeSearch() const { return m_edtBarCode; }
    QLineEdit *nameSearch() const { return m_edtName; }
    QCheckBox *gridEntryBox() const { return m_chkGridEntry; }
    bool gridEntry() const { return m_gridEntry; }

public slots:
    /// Deletes the goods with its empty stock rows (an unsaved grid-entry
    /// row is only dropped).
    void deleteRecord() override;
    /// Refused while the grid is in entry mode.
    void saveColumnSet() override;
    /// Views the goods; in grid entry a double click on the type cell picks
    /// the type and elsewhere does nothing.
    void rowActivated(const QModelIndex &index) override;
    void exportToScale();
    /// Grid entry on or off.
    void setGridEntry(bool on);
    /// Grid entry: writes a row with pending changes; false when a check or
    /// the database refused it.
    bool postRow(int row);
    /// Grid entry: a new row with the remembered values and the next code.
    void appendGridRow();
    /// Grid entry: the type of the current row from the type tree.
    void pickRowType();

protected:
    void InitView() override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void done(int r) override;

private:
    void quickSearch(QLineEdit *from);
    void currentRowChanged(const QModelIndex &current, const QModelIndex &previous);

    QLineEdit *m_edtCode;
    QLineEdit *m_edtBarCode;
    QLineEdit *m_edtName;
    QCheckBox *m_chkGridEntry;
    bool m_gridEntry = false;
    bool m_posting = false;
    QVariantMap m_remembered; ///< values of the last new row written in grid entry
};

} // namespace zg::masterdata
