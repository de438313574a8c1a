#pragma once

#include "framework/masterlist.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace zg::db {
class Connection;
}

namespace zg::framework {
class RowSet;
}

namespace zg::masterdata {

// The logic of the goods master data: code and bar-code rules,
// whether a goods has business records, the save of a goods with its extra
// bar codes, opening stock and components in one transaction, and the
// delete of a goods.

/// Texts of the goods forms.
namespace goodsmsg {
QString nameRequired();      ///< "货品名称不能为空！"
QString codeRequired();      ///< "货品代码不能为空！" (grid entry)
QString barCode24();         ///< "条形码不能以24打头编码,因本系统电子秤是采用24打头的条形码。"
QString barCode24Grid();     ///< the same without the final "。" (extra bar code grid)
QString codeExists();        ///< "已有相同的代码存在！请重新输入。" (leaving the code edit)
QString saved();             ///< "保存数据成功!"
QString saveFailed();        ///< "保存数据失败! 已存在相同的代码。"
QString gridCodeExists();    ///< "已存在相同的代码！" (grid entry post refused)
QString gridLayoutRefused(); ///< "表格录入状态不能保存界面！"
} // namespace goodsmsg

/// The view and module of the goods list and dialog.
inline const QString kGoodsModule = QStringLiteral("frmGoods");
inline const QString kGoodsTypeModule = QStringLiteral("frmGoodsType");
/// The module code under which the bill selector's advanced filter finds its
/// query definition.
inline const QString kSelectGoodsModule = QStringLiteral("frmSelectGoods");

// ------------------------------------------------------------------ codes

/// Width of the number in a proposed goods code: 4 after a type code, 6
/// without one.
int goodsCodeWidth(const QString &typeCode);
/// The next goods code: NextCode over B_Goods.Code with the type code and
/// goodsCodeWidth (type 001 after 0010007 gives 0010008; an empty table
/// without a type gives 000001). Throws db::DbError.
QString proposeGoodsCode(db::Connection &c, const QString &typeCode);

/// The EAN-13 check digit of twelve digits: weights 1 and 3 alternating
/// from the left; the digit makes the weighted sum a multiple of 10. Empty
/// when the text is not twelve digits.
QString ean13CheckDigit(const QString &twelveDigits);
/// The bar code generated for a goods code: "5168", the code left-padded
/// with zeros to 8 digits and the EAN-13 check digit ("123" gives
/// "5168000001238"). Empty when the code is empty, longer than 8
/// characters or not all digits.
QString barCodeFromCode(const QString &code);
/// Bar codes starting with "24" belong to the electronic scale's labels and
/// are refused for goods.
bool isScaleBarCode(const QString &barCode);

/// The code of the next row of the list's grid entry: the remembered code
/// + 1, left-padded with zeros to its length, when it is a whole number;
/// otherwise the remembered code itself ("00017" gives "00018").
QString nextGridEntryCode(const QString &rememberedCode);

// ------------------------------------------------------------------ finding

/// GoodsId of the goods with this code / main bar code (the first one).
std::optional<int> goodsIdByCode(db::Connection &c, const QString &code);
std::optional<int> goodsIdByBarCode(db::Connection &c, const QString &barCode);
/// "select Max(GoodsId)" + 1, 1 for an empty table.
int nextGoodsId(db::Connection &c);

// ------------------------------------------------------------------ in use

/// True when the goods has business records: a line (or head) of any bill
/// refers to it, or a stock row (D_Stock, and D_TmpStock while a stock
/// check is open) holds a non-zero quantity of it. Price bills count, the
/// goods' own bar codes and components do not; a goods used as a component
/// of another is not "used" here (the database refuses its delete anyway).
/// Throws db::DbError.
bool GoodsIsUsed(db::Connection &c, int goodsId);
/// The tables whose rows make a goods used: every business table (catalogue
/// kind 0) of the account schema with a column referring to B_Goods.GoodsId.
/// For D_Stock and D_TmpStock only rows with a non-zero quantity count.
QStringList goodsUsageTables();
/// Registers the routine "GoodsIsUsed" in the procedure registry: argument
/// the goods id, result one row with the column RetValue (1 used, 0 not).
/// Called at start-up; calling it again does no harm.
void registerGoodsProcedures();
/// Calls the routine as the dialog does ("exec GoodsIsUsed <id>") and
/// returns its RetValue == 1.
bool callGoodsIsUsed(db::Connection &c, int goodsId);

// ------------------------------------------------------------------ satellites

/// One store of the "库存信息" grid: the store and the goods' quantity there
/// (null when the goods has no row in that store).
struct StoreStock
{
    int storeId = 0;
    QString code;
    QString name;
    QVariant quantity;
};
/// Every store with the goods' quantity (goodsId 0 for a new goods).
QList<StoreStock> loadStoreStock(db::Connection &c, int goodsId);

/// One component of an assembled goods.
struct GoodsComponent
{
    int goodsId = 0; ///< CGoodsId
    QString code;
    QString name;
    QString unit;
    QVariant quantity;
};
QList<GoodsComponent> loadComponents(db::Connection &c, int goodsId);
/// The extra bar codes (B_BarCode) of a goods.
QStringList loadExtraBarCodes(db::Connection &c, int goodsId);

/// What the goods dialog writes besides the goods row.
struct GoodsExtras
{
    QStringList barCodes;           ///< replaces the extra bar codes
    QList<StoreStock> stock;        ///< stores with a null quantity are not touched
    QList<GoodsComponent> components; ///< replaces the components
};

/// Writes the extras of a goods (inside the caller's transaction, or its
/// own): "delete from B_BarCode" and the bar codes; per store with a
/// quantity its D_Stock row deleted and inserted; the components deleted and
/// inserted. Empty bar codes and component rows without a goods are
/// skipped. Throws db::DbError.
void writeGoodsExtras(db::Connection &c, int goodsId, const GoodsExtras &extras);

/// The goods save of the dialog in one transaction: the goods row of
/// `rows` (a new one gets GoodsId = highest + 1) with the log line
/// `logText`, then the extras. On failure everything is rolled back, the
/// row keeps its pending changes (as before the save) and db::DbError is
/// thrown. Returns the goods id.
int saveGoods(db::Connection &c, framework::RowSet &rows, int row, bool isNew, const GoodsExtras &extras,
              const QString &operatorName, const QString &logText);

// ------------------------------------------------------------------ delete

/// "delete from D_Stock where GoodsId=:GoodsId and Quantity=0": the goods'
/// empty stock rows, the first step of the list's delete.
void deleteEmptyStock(db::Connection &c, int goodsId);
/// Deletes a goods whose empty stock rows are gone: its extra bar codes and
/// components go with it; a goods that bills, stock or other goods' components
/// refer to is refused by the database (InUse). Other errors are thrown.
framework::DeleteOutcome deleteGoods(db::Connection &c, int goodsId);

// ------------------------------------------------------------------ bill selector

/// The base SQL of the bill goods selector (TfrmSelectGoods_New): goods in
/// use with their stock in one store (`storeId` > 0) or all stores.
QString selectGoodsBaseSql(int storeId);
/// The filter choices of the bill selector.
enum class SelectGoodsFilter { None, Code, Name, BarCode, CPrice };
/// The condition the first query adds for the search text (matched in code,
/// name, bar code, model and find code), with its parameter ":zgText";
/// empty for an empty text.
QString selectGoodsSearchCondition();
/// The condition of a filter choice with the parameter ":zgValue", and the
/// parameter value (code: starting with, name and bar code: anywhere, cost
/// price: equal). Empty condition for None or a cost price that is not a number.
QString selectGoodsFilterCondition(SelectGoodsFilter f, const QString &value, QVariant *param);

} // namespace zg::masterdata
