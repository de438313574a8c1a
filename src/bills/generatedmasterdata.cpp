// The master data of a generated account set, written in batches before its
// business is posted.
#include "generatedmasterdata.h"

#include "generatednames.h"
#include "linecalc.h"
#include "db/accountdatabase.h"
#include "db/connection.h"
#include "db/schema.h"
#include "framework/pinyin.h"

#include <QHash>
#include <algorithm>
#include <stdexcept>

namespace zg::bills {

using namespace generated;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Zero-pads n to at least width digits and keeps a longer number whole: padded(7, 3) gives "007",
// and padded(1234, 3) gives "1234".
QString padded(int n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// Counts the decimal characters of n, so digits(12345) is 5; the callers use it to widen codes
// once a count outgrows the default width.
int digits(int n)
{
    return int(QString::number(n).size());
}

/// EAN-13 check digit of 12 digits.
QChar ean13Check(const QString &digits12)
{
    // Positions 0, 2, 4… weigh 1 and positions 1, 3, 5… weigh 3. The check digit brings the sum up
    // to a multiple of ten: a sum of 87 gives 3, and a sum of 90 gives 0 through the final % 10.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits12[i].digitValue() * (i % 2 ? 3 : 1);
    return QChar(QLatin1Char(char('0' + (10 - sum % 10) % 10)));
}

} // namespace

GeneratedClientIds writeGeneratedMasterData(db::Connection &c, const GenerateOptions &o)
{
    GeneratedClientIds ids;
    const db::Schema &schema = db::Schema::account();
    // Looks the table up in the account schema by name and writes all of its rows in one
    // insertRows call.
    auto insert = [&](const char *table, const QStringList &cols, const QList<QVariantList> &rows) {
        db::insertRows(c, *schema.table(S(table)), cols, rows);
    };
    auto pairs = [&](const char *table, const QList<QPair<QString, QString>> &list) {
        QList<QVariantList> rows;
        for (const auto &p : list)
            rows << QVariantList{p.first, p.second};
        insert(table, {S("Code"), S("Name")}, rows);
    };
    pairs("B_GoodsType", generatedGoodsTypes());
    pairs("B_ClientType", generatedClientTypes());
    pairs("B_Area", generatedAreas());

    // The shop is the store the tills sell from.
    insert("B_Store", {S("StoreId"), S("Code"), S("Name"), S("Location"), S("IsPos")},
           {{1, S("01"), S("总仓"), S("杭州市拱墅区石祥路568号"), 0},
            {2, S("02"), S("门市部"), S("杭州市拱墅区湖墅南路206号"), 1},
            {3, S("03"), S("分仓"), S("杭州市钱塘区下沙街道6号大街218号"), 0}});
    // The department ids written here are the ones the staff rows name: BuyingDpt for buyers, 2
    // for salesmen, 3 for the storekeeper and 4 for shop staff.
    insert("B_Department", {S("DptId"), S("Code"), S("Name")},
           {{1, S("01"), S("采购部")}, {2, S("02"), S("销售部")}, {3, S("03"), S("仓储部")}, {4, S("04"), S("门市部")}});
    {
        QList<QVariantList> rows;
        // Each staff row gets a three-digit code from its id (id 3 gives "003"). Its name is drawn
        // from id * 7, and IsExeMan is 1 only for salesmen and shop staff.
        auto staff = [&](int id, int dpt, bool salesman) {
            rows << QVariantList{id, padded(id, 3), generatedPersonName(id * 7), dpt, generatedMobile(id), salesman ? 1 : 0};
        };
        for (int id : Buyers)
            staff(id, BuyingDpt, false);
        for (int id : Salesmen)
            staff(id, 2, true);
        staff(StoreKeeper, 3, false);
        for (int id : ShopStaff)
            staff(id, 4, true);
        insert("B_Employ", {S("EmployId"), S("Code"), S("Name"), S("DptId"), S("MobilePhone"), S("IsExeMan")}, rows);
    }
    insert("B_PayType", {S("PayTypeId"), S("Code"), S("Name")},
           {{PayCash, S("01"), S("现金")},
            {PayTransfer, S("02"), S("转账")},
            {PayWeChat, S("03"), S("微信")},
            {PayAlipay, S("04"), S("支付宝")}});

    const bool findCodes = framework::pinyinTableAvailable();
    // Without the pinyin table, the find code is stored as NULL rather than computed.
    auto findCode = [&](const QString &name) { return findCodes ? QVariant(framework::MakeFindCode(name)) : QVariant(); };
    {
        // Codes are at least five digits wide and widen with the count: 250000 suppliers give
        // width 6, so SupplierId 1 gets code "000001".
        const int width = std::max(5, digits(o.suppliers));
        const QList<QPair<QString, QString>> areas = generatedAreas();
        QList<QVariantList> rows;
        for (int s = 0; s < o.suppliers; ++s) {
            const QString name = generatedSupplierName(s);
            // Suppliers take ids from 1 and cycle through the area codes in list order, supplier s
            // getting area s % areas.size().
            rows << QVariantList{s + 1,
                                 padded(s + 1, width),
                                 name,
                                 generatedSupplierFullName(s),
                                 findCode(name),
                                 areas[s % areas.size()].first,
                                 generatedPersonName(s * 13 + 5),
                                 generatedPhone(s),
                                 generatedMobile(s + 1000)};
        }
        insert("B_Supplier",
               {S("SupplierId"), S("Code"), S("Name"), S("FullName"), S("FindCode"), S("AreaCode"), S("Contactor"),
                S("Phone"), S("MobilePhone")},
               rows);
    }
    {
        // The walk-in client must already be among the seed rows. A missing row reads as 0 and
        // stops the generation before any client is written.
        ids.walkIn = c.scalar(S("SELECT ClientId FROM B_Client WHERE Code = :code"), {{S("code"), S("SK9898")}}).toInt();
        if (!ids.walkIn)
            throw std::runtime_error("generate: the account set has no walk-in client");
        // Generated clients follow the highest existing ClientId, so with only the walk-in client
        // at id 1 they start at 2, while their codes still count from 1.
        ids.first = c.scalar(S("SELECT MAX(ClientId) FROM B_Client")).toInt() + 1;
        const int width = std::max(5, digits(o.clients));
        QList<QVariantList> rows;
        for (int i = 0; i < o.clients; ++i) {
            const GeneratedClient gc = generatedClient(i);
            rows << QVariantList{ids.first + i,
                                 padded(i + 1, width),
                                 gc.name,
                                 findCode(gc.name),
                                 gc.typeCode,
                                 gc.areaCode,
                                 generatedPersonName(i * 17 + 3),
                                 generatedPhone(i + 500000),
                                 generatedMobile(i + 2000000),
                                 gc.priceLevel,
                                 30};
        }
        insert("B_Client",
               {S("ClientId"), S("Code"), S("Name"), S("FindCode"), S("TypeCode"), S("AreaCode"), S("Contactor"),
                S("Phone"), S("MobilePhone"), S("PriceLevel"), S("ClientTermDays")},
               rows);
    }
    {
        QHash<QString, int> perType;
        QList<QVariantList> rows;
        for (int i = 0; i < o.goods; ++i) {
            const GeneratedGoods gg = generatedGoods(i);
            const int id = i + 1;
            // Codes run per goods type: the first goods of type "001001" gets "0010010001" and the
            // next "0010010002"; past 9999 the number widens instead of wrapping.
            const int seq = ++perType[gg.typeCode];
            const QString code = gg.typeCode + padded(seq, std::max(4, digits(seq)));
            // The bar code body is a fixed four-digit prefix plus the GoodsId padded to eight
            // digits: twelve digits, to which the check digit is appended.
            const QString body = S("5169") + padded(id, 8);
            // Goods i takes supplier i % suppliers, shifted to the 1-based SupplierId. Pack unit
            // and pack price (second sales price times pack quantity) are NULL for goods sold
            // singly. The purchase price is stored as two-decimal text, and the minimum sale price
            // sits 5 % above it.
            rows << QVariantList{id,
                                 code,
                                 gg.name,
                                 body + ean13Check(body),
                                 findCode(gg.name),
                                 gg.model,
                                 gg.brand,
                                 gg.typeCode,
                                 generatedSupplierOf(i, o.suppliers) + 1,
                                 gg.unit,
                                 gg.packQty > 1 ? QVariant(gg.packUnit) : QVariant(),
                                 gg.packQty,
                                 gg.packQty > 1 ? QVariant(centsOf(gg.prices[1] * gg.packQty).toDouble()) : QVariant(),
                                 QString::number(gg.buyPrice, 'f', 2),
                                 gg.prices[0],
                                 gg.prices[1],
                                 gg.prices[2],
                                 gg.prices[3],
                                 centsOf(gg.buyPrice * 1.05).toDouble(),
                                 gg.prices[1]};
        }
        insert("B_Goods",
               {S("GoodsId"), S("Code"), S("Name"), S("BarCode"), S("FindCode"), S("Model"), S("PArea"), S("TypeCode"),
                S("SupplierId"), S("Unit1"), S("Unit2"), S("UnitRate"), S("PKPrice"), S("CPrice"), S("SPrice1"),
                S("SPrice2"), S("SPrice3"), S("SPrice4"), S("MinSalePrice"), S("InsiderPrice")},
               rows);
    }
    return ids;
}

} // namespace zg::bills
