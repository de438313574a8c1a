#pragma once

#include "framework/condition.h"
#include "framework/rowset.h"
#include "framework/ui/tfrmcommonbase.h"

#include <QVariantMap>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zg::framework {
class DbGrid;
}

namespace zg::masterdata {

/// The bill goods selector ("选择货品"), opened by bill forms and label
/// printing: the goods in use with their stock in one store or in all
/// stores, several rows selectable.
///
/// The opener sets the search text (matched in code, name, bar code, model
/// and find code by the first query), the store id ("0" or empty: all
/// stores) and whether the stock column shows, connects goodsChosen() and
/// runs the dialog modally. "添加(&A)" reports every selected row with
/// moreFollow true and keeps the dialog open; "选中(&O)", a double click or
/// Enter in the grid report the current row with moreFollow false and close.
/// "过滤" (also Enter in the value edit) filters by the chosen column,
/// "高级过滤" runs the condition dialog of "frmSelectGoods", "新增货品(&N)"
/// opens the goods dialog in new mode and re-reads the list, "退出(&C)"
/// closes without reporting. Ctrl+F puts the focus on the filter choice.
class TfrmSelectGoods_New : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmSelectGoods_New(QWidget *parent = nullptr);
    ~TfrmSelectGoods_New() override;

    void setSearchText(const QString &text) { m_searchText = text; }
    QString searchText() const { return m_searchText; }
    /// "0" or empty: the stock of all stores.
    void setStoreId(const QString &storeId) { m_storeId = storeId; }
    QString storeId() const { return m_storeId; }
    void setShowStock(bool on) { m_showStock = on; }
    bool showStock() const { return m_showStock; }

    framework::DbGrid *grid() const { return m_grid; }
    framework::RowSet &rows() { return m_rows; }
    QComboBox *filterChoice() const { return m_filter; }
    QLineEdit *valueEdit() const { return m_value; }
    QPushButton *filterButton() const { return m_btnFilter; }
    QPushButton *advancedButton() const { return m_btnAdvanced; }
    QPushButton *addButton() const { return m_btnAdd; }
    QPushButton *pickButton() const { return m_btnPick; }
    QPushButton *newGoodsButton() const { return m_btnNewGoods; }
    QPushButton *exitButton() const { return m_btnExit; }

public slots:
    void filter();
    void advancedFilter();
    /// "添加(&A)": every selected row, more to follow.
    void addSelected();
    /// "选中(&O)": the current row, the last one; closes.
    void pickCurrent();
    void newGoods();

signals:
    /// A chosen goods reported to the opener: its id, and whether
    /// the dialog stays open for more (添加) or closes (选中).
    void goodsChosen(int goodsId, bool moreFollow);

protected:
    void InitView() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    int storeNumber() const;
    void open(const QString &sql, const QVariantMap &params);

    QString m_searchText;
    QString m_storeId;
    bool m_showStock = true;
    QString m_lastSql;
    QVariantMap m_lastParams;
    framework::ConditionRows m_conditionRows;

    framework::RowSet m_rows;
    framework::DbGrid *m_grid;
    QComboBox *m_filter;
    QLineEdit *m_value;
    QPushButton *m_btnFilter, *m_btnAdvanced, *m_btnAdd, *m_btnPick, *m_btnNewGoods, *m_btnExit;
};

} // namespace zg::masterdata
