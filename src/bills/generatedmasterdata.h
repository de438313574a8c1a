#pragma once

#include "businessgenerator.h"

namespace zg::db {
class Connection;
}

namespace zg::bills {

/// The fixed master data of a generated account set, by id: its business
/// (BusinessGenerator) names them on its bills.
namespace generated {
inline constexpr int Buyers[] = {1, 2};            ///< B_Employ of the buying department
inline constexpr int Salesmen[] = {3, 4, 5, 6};    ///< of the sales department (IsExeMan 1)
inline constexpr int StoreKeeper = 7;
inline constexpr int ShopStaff[] = {8, 9};         ///< of the shop (IsExeMan 1)
inline constexpr int BuyingDpt = 1;                ///< B_Department 采购部
inline constexpr int CashBank = 1, Bank = 2;       ///< the seeded B_Bank rows 现金 and 工商银行
inline constexpr int PayCash = 1, PayTransfer = 2, PayWeChat = 3, PayAlipay = 4; ///< B_PayType
} // namespace generated

/// The usual supplier (0-based) of a generated goods.
inline int generatedSupplierOf(int goodsIndex, int suppliers)
{
    return goodsIndex % suppliers;
}

/// Where the generated clients are.
struct GeneratedClientIds
{
    int walkIn = 0; ///< the walk-in client every account set starts with
    int first = 0;  ///< ClientId of the first generated client; the others follow
};

/// Writes the master data of a generated account set into an account set
/// that holds only its seed rows, inside the caller's transaction: goods
/// types, client types and areas, the stores 总仓 (StoreId 1), 门市部 (2) and
/// 分仓 (3), departments and staff, payment methods (the `generated` ids),
/// then `options.suppliers` suppliers (SupplierId 1..), `options.clients`
/// clients after the walk-in client and `options.goods` goods (GoodsId 1..)
/// of generatednames.h, each goods with its usual supplier, codes by goods
/// type, a bar code, pinyin find codes, packs and the four sales prices.
/// Throws db::DbError, or std::runtime_error when the account set lacks its
/// walk-in client.
GeneratedClientIds writeGeneratedMasterData(db::Connection &c, const GenerateOptions &options);

} // namespace zg::bills
