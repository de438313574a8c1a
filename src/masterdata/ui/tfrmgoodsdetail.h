#pragma once

#include "db/dberror.h"

#include <optional>

#include "framework/rowset.h"
#include "framework/ui/tfrmaddeditbase.h"
#include "masterdata/goods.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace zg::db {
class Connection;
}

namespace zg::framework {
class EntryGrid;
}

namespace zg::masterdata {

/// The goods edit dialog ("货品资料编辑", module "frmGoods") on the
/// edit-dialog base, in four tabs: "基本信息", "其它信息", "组装信息" (enabled
/// while "可组装/拆卸" is checked) and "库存信息" (stock per store, editable
/// by a system manager when stores exist).
///
/// The fields are declarations on the dialog base (tabs, the promotion and
/// member price groups, kinds from the columns of B_Goods); the grids of the
/// tabs are the dialog's own.
/// - Type and supplier are look-ups: their button, the key C or Alt+Down
///   opens the goods type tree (code and name taken) or FindSupplier
///   unfiltered (id and name taken); Delete clears them.
/// - Typing the name sets the find code (MakeFindCode).
/// - Leaving the code edit of a new goods whose code exists: "已有相同的代码
///   存在！请重新输入。", the code stays selected and focused.
/// - Leaving an empty bar-code edit generates the bar code from the code
///   ("5168" + code padded to 8 digits + EAN-13 check digit); in new mode a
///   bar code of an existing goods with no name typed opens that goods.
/// - A goods with business records (GoodsIsUsed) has the package quantity
///   and the non-stock box disabled.
/// - The promotion group, member and special prices and the extra bar codes
///   show only for account sets that serve POS tills (AppContext IsPos).
/// - "保存(F4)": proposes an empty code, checks the name and the "24" rule,
///   writes the goods, its extra bar codes, its stock per store and its
///   components in one transaction ("保存数据成功!" and the next new goods,
///   or "保存数据失败! 已存在相同的代码。" with everything rolled back).
class TfrmGoodsDetail : public framework::TfrmAddEditBase
{
    Q_OBJECT
public:
    explicit TfrmGoodsDetail(QWidget *parent = nullptr);
    ~TfrmGoodsDetail() override;

    QLineEdit *typeEdit() const;
    QToolButton *typeButton() const;
    QLineEdit *supplierEdit() const;
    QToolButton *supplierButton() const;
    QLineEdit *costPriceEdit() const;
    QCheckBox *suspendBox() const;
    QCheckBox *nonStockBox() const;
    /// Stock per store: StoreId (hidden), Code, Name, Quantity.
    framework::EntryGrid *stockGrid() const { return m_gridStock; }
    /// Components: CGoodsId (hidden, the line key), Code and Name (look-ups
    /// by FindGoods on Enter or the cell button), Unit1, Quantity.
    framework::EntryGrid *componentGrid() const { return m_gridCombine; }
    /// Extra bar codes: BarCode.
    framework::EntryGrid *barCodeGrid() const { return m_gridBarCode; }
    QGroupBox *promotionGroup() const;
    /// The promotion period: date and time edits of the start and the end.
    QLineEdit *promotionEdit(bool end, bool time) const;
    /// Whether the goods shown has business records (as last asked).
    bool goodsUsed() const { return m_used; }

    /// Opens the type tree as a picker and takes the chosen type (the type
    /// look-up's picker).
    void pickType();
    /// Runs FindSupplier with an empty text and takes the chosen supplier.
    void pickSupplier();
    /// Component grid pop-up commands: 新增, 取消, 删除.
    void appendComponent();
    void cancelComponents();
    void deleteComponent();
    /// Extra bar code grid commands: 增加行 (Ctrl+N), 删除行 (Ctrl+Y).
    void appendBarCode();
    void deleteBarCode();

public slots:
    /// "保存(F4)" of the goods: the record, its extra bar codes, opening
    /// stock and components in one transaction (replaces the base's save).
    bool save() override;
    /// "新增(F2)": the base's new record, then the goods' grids and focus.
    void addNew() override;

protected:
    void InitView() override;
    bool CheckFields() override;
    void NewRowDefaults() override;
    void SaveFailed(const db::DbError &e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildGrids();
    /// Shows what the declared fields do not: the three grids, the in-use
    /// state, the assembly tab.
    void showExtras();
    void loadGrids();
    /// Fills the components grid.
    void showComponents(const QList<GoodsComponent> &parts);
    void markChanged();
    void codeLeft();
    void barCodeLeft();
    /// The look-up of a component's code or name: FindGoods and the line
    /// filled with the goods found.
    bool lookupComponent(int row, const QString &text);
    /// A "24" extra bar code is refused and its cell emptied.
    void barCodeEdited(int row);
    void updateUsed();

    framework::EntryGrid *m_gridStock = nullptr;
    framework::EntryGrid *m_gridCombine = nullptr;
    framework::EntryGrid *m_gridBarCode = nullptr;
    framework::RowSet m_stockRows;
    framework::RowSet m_combineRows;
    framework::RowSet m_barCodeRows;
    QWidget *m_barCodePanel = nullptr;
    bool m_used = false;
    bool m_filling = false;
    /// Why the base's save of the goods row failed, for the message.
    std::optional<db::DbError> m_saveError;
    bool m_checking = false;
};

/// Opens the goods dialog in new mode over the "frmGoods" view, modally over
/// `parent`: the "新增" of the goods selectors.
void openNewGoodsDialog(QWidget *parent, db::Connection &c);

} // namespace zg::masterdata
