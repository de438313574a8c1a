#pragma once

#include "bills/ui/stockformkit.h"
#include "framework/ui/entrygrid.h"
#include "framework/rowset.h"

#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zg::bills {

/// What the stock check asks the operator through its dialogs. The windows
/// install the dialogs below; tests answer in their place.
struct CheckDialogs
{
    /// "选择盘点仓库和商品": the store and the goods type code (empty: all).
    std::function<std::optional<std::pair<int, QString>>(QWidget *, db::Connection &)> selectCheck;
    /// A goods counted on two lines: 0 cancel (the new line goes), 1 add the
    /// earlier count to the new one, 2 the new count replaces it.
    std::function<int(QWidget *)> sameGoods;
    /// Approval: −1 cancel, 0 partial (goods not counted keep their stock),
    /// 1 full (goods not counted go to 0).
    std::function<int(QWidget *)> approveMode;
    /// "数据采集器数据文件": the file and the group number; nothing when
    /// cancelled.
    std::function<std::optional<std::pair<QString, QString>>(QWidget *)> collectorFile;
    /// Shows a list of goods (uncounted, or with a difference).
    std::function<void(QWidget *, const QString &title, const framework::RowSet &rows)> showList;
};
void setCheckDialogs(const CheckDialogs &d);
CheckDialogs checkDialogs();

/// "选择盘点仓库和商品": the store to count and, optionally, a goods type.
class TfrmSelectCheck : public QDialog
{
    Q_OBJECT
public:
    TfrmSelectCheck(db::Connection &c, QWidget *parent = nullptr);
    int storeId() const;
    QString typeCode() const;
    void accept() override;

private:
    db::Connection &m_c;
    QComboBox *m_store = nullptr;
    QLineEdit *m_type = nullptr;
};

/// "数据采集器数据文件": the collector's file and the group to take.
class TfrmCheckDataFile : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCheckDataFile(QWidget *parent = nullptr);
    QString fileName() const;
    QString groupNo() const;

private:
    QLineEdit *m_file = nullptr;
    QLineEdit *m_group = nullptr;
};

/// "选择操作方式" for a goods counted again: add or replace.
class TfrmOptionsA_Chk : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOptionsA_Chk(QWidget *parent = nullptr);
    int choice() const; ///< 1 add, 2 replace
private:
    QRadioButton *m_add = nullptr;
};

/// "选择操作方式" of the approval: partial or full count.
class TfrmOptionsB_Chk : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOptionsB_Chk(QWidget *parent = nullptr);
    int choice() const; ///< 0 partial, 1 full
private:
    QRadioButton *m_partial = nullptr;
};

/// A read-only list of goods of the check with "退出".
class TfrmStockList : public QDialog
{
    Q_OBJECT
public:
    TfrmStockList(const QString &title, const framework::RowSet &rows, QWidget *parent = nullptr);
};

/// The stock check ("库存盘点", module "frmCheck"). "开始盘点(F2)" takes the
/// snapshot of the chosen store (and goods type) and stores the open check;
/// each counted goods gets its book quantity from the snapshot and starts
/// with no difference; "保存" stores the counts without touching the stock;
/// "审核盘点" posts the differences (partial or full count); "取消盘点"
/// removes the check and its snapshot. One check is open at a time; the red
/// "盘点单未审核" shows while the open check is shown.
class TfrmCheckStock : public TfrmStockBill
{
    Q_OBJECT
public:
    explicit TfrmCheckStock(QWidget *parent = nullptr);

    QString openCheck() const { return m_open; }
    QLabel *statusLabel() const { return m_status; }

public slots:
    void newBill() override;
    void saveBill() override;
    void deleteBill() override;
    void approveCheck();
    void cancelCheck();
    void showUncounted();
    void showDifferences();

protected:
    void InitView() override;
    void SetBillState(int state) override;
    void BillShown() override;
    void goodsFilled(int row) override;
    void lineComputed(int row) override;
    /// Counted quantities go to and come from a collector's file.
    QString collectorQtyField() const override { return QStringLiteral("RealQty"); }
    /// Through the check's dialogs (tests answer in their place).
    std::optional<std::pair<QString, QString>> chooseCollectorFile() override;
    /// A goods counted in two places adds up on its one line.
    bool takeCollectorRecord(int goodsId, const Qty &quantity) override;
    QString collectorImportedText(int imported) const override;

private:
    bool shownIsOpen() const;
    void showStatus();
    void readOpen();
    bool saveCounts();
    void sameGoodsCounted(int row);
    /// The look-up of a code typed or scanned on a line: in bar-code mode
    /// a scan counts one piece (added to the goods' line when it has one,
    /// the first scan a new line counting 1); otherwise the bill's look-up.
    bool lookupCounted(int row, const QString &text);
    /// "******" for the cost columns of a list, without the "CPrice" right.
    void hideCost(framework::RowSet &rows) const;

    QString m_open;
    QLabel *m_status = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_btnApprove = nullptr;
    QPushButton *m_btnLists = nullptr;
    QAction *m_actImport = nullptr;
    QAction *m_actUncounted = nullptr;
    QAction *m_actDiff = nullptr;
    framework::EntryGrid::Lookup m_typedLookup;
};

} // namespace zg::bills
