// The made-up master data of generated account sets: fixed records for
// fixed indexes, unique names where the tables want them, and figures a
// shop could have.
#include "bills/generatednames.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

using namespace zg::bills;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

TEST(GeneratedNames, TheSameIndexGivesTheSameRecordEverywhere)
{
    // Pinned: a generated account set must not change between versions or
    // machines without anyone noticing.
    const struct
    {
        int index;
        const char *name;
        const char *model;
        const char *type;
        const char *unit;
        const char *packUnit;
        int packQty;
    } goods[] = {
        {0, "丰禾五常大米", "5kg", "001001", "袋", "件", 4},
        {1, "丰禾高筋面粉", "2.5kg", "001001", "袋", "件", 10},
        {47, "穗香五常大米", "5kg", "001001", "袋", "件", 4},
        {1410, "丰禾五常大米", "10kg", "001001", "袋", "件", 4},
        {4230, "丰禾五常大米(家庭装)", "5kg", "001001", "袋", "件", 4},
    };
    for (const auto &k : goods) {
        SCOPED_TRACE(k.index);
        // Each field of the record at these indexes is compared with the pinned values, including
        // the nominally unrelated high indexes.
        const GeneratedGoods g = generatedGoods(k.index);
        EXPECT_EQ(g.name, S(k.name));
        EXPECT_EQ(g.model, S(k.model));
        EXPECT_EQ(g.typeCode, S(k.type));
        EXPECT_EQ(g.unit, S(k.unit));
        EXPECT_EQ(g.packUnit, S(k.packUnit));
        EXPECT_EQ(g.packQty, k.packQty);
        // Generated a second time, the record must give the same prices, so the figures depend
        // only on the index.
        const GeneratedGoods again = generatedGoods(k.index);
        EXPECT_EQ(again.buyPrice, g.buyPrice);
        for (int level = 0; level < 4; ++level)
            EXPECT_EQ(again.prices[level], g.prices[level]);
    }
    EXPECT_EQ(generatedSupplierName(0), S("杭州丰禾食品"));
    EXPECT_EQ(generatedSupplierFullName(0), S("杭州丰禾食品有限公司"));
    EXPECT_EQ(generatedSupplierName(1), S("宁波丰禾食品"));
    EXPECT_EQ(generatedClient(0).name, S("西湖惠民超市"));
    EXPECT_EQ(generatedClient(0).typeCode, S("002"));
    EXPECT_EQ(generatedClient(0).priceLevel, 3);
}

TEST(GeneratedNames, NamesAreUniqueWhereTheTablesWantThem)
{
    // B_Supplier and B_Client refuse a second record of a name; goods
    // names are unique too, so that a look-up by name finds one.
    const struct
    {
        const char *what;
        int count;
        std::function<QString(int)> name;
    } lists[] = {
        {"goods", 60000, [](int i) { return generatedGoods(i).name + QLatin1Char(' ') + generatedGoods(i).model; }},
        {"suppliers", 20000, [](int i) { return generatedSupplierName(i); }},
        {"clients", 20000, [](int i) { return generatedClient(i).name; }},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.what);
        QSet<QString> seen;
        // The first repeated, empty or over-long name stops the list and reports its index.
        for (int i = 0; i < l.count; ++i) {
            const QString n = l.name(i);
            ASSERT_FALSE(n.isEmpty()) << i;
            ASSERT_FALSE(seen.contains(n)) << i << " " << n.toStdString();
            ASSERT_LE(n.size(), 100) << i;
            seen.insert(n);
        }
    }
    for (int i = 0; i < 20000; ++i)
        ASSERT_NE(generatedClient(i).name, S("散客")) << "the walk-in client's name is reserved";
}

TEST(GeneratedNames, RecordsFitTheirTypesAndPricesLeaveAMargin)
{
    QSet<QString> goodsTypes, clientTypes, areas;
    for (const auto &t : generatedGoodsTypes())
        goodsTypes.insert(t.first);
    for (const auto &t : generatedClientTypes())
        clientTypes.insert(t.first);
    for (const auto &a : generatedAreas())
        areas.insert(a.first);
    // Every record must point at listed codes, and a goods type's first three characters must
    // themselves be a listed type.
    for (int i = 0; i < 3000; ++i) {
        SCOPED_TRACE(i);
        const GeneratedGoods g = generatedGoods(i);
        ASSERT_TRUE(goodsTypes.contains(g.typeCode));
        ASSERT_TRUE(goodsTypes.contains(g.typeCode.left(3))) << "the parent type exists";
        ASSERT_GT(g.buyPrice, 0);
        // The first price sits above cost by at most 45% plus a cent; each lower price level is no
        // higher than the one before and still above cost by more than 3%.
        ASSERT_GT(g.prices[0], g.buyPrice);
        ASSERT_LE(g.prices[0], g.buyPrice * 1.45 + 0.01);
        for (int level = 1; level < 4; ++level) {
            ASSERT_LE(g.prices[level], g.prices[level - 1]) << "trade levels are cheaper";
            ASSERT_GT(g.prices[level], g.buyPrice * 1.03);
        }
        // A pack unit is empty exactly when the pack holds a single unit.
        ASSERT_EQ(g.packUnit.isEmpty(), g.packQty == 1);
        const GeneratedClient c = generatedClient(i);
        ASSERT_TRUE(clientTypes.contains(c.typeCode));
        ASSERT_TRUE(areas.contains(c.areaCode)) << c.areaCode.toStdString();
        ASSERT_GE(c.priceLevel, 1);
        ASSERT_LE(c.priceLevel, 4);
        ASSERT_EQ(generatedMobile(i).size(), 11);
        ASSERT_TRUE(generatedPhone(i).startsWith(S("0571-8")));
    }
}

} // namespace
