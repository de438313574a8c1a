/*
 * Turns plain integer indexes into repeatable names and values for a generated account set: goods
 * with brand, size, product line, pack and prices, supplier and client names, the goods types and
 * areas, person names and phone numbers. Each function reads its index as a mixed-radix number
 * over fixed word lists. Consecutive indexes therefore differ first in the innermost list, and a
 * running number is added only once every combination of the lists is used. Prices and phone
 * digits come from share and mix, which hash the index, so the same index gives the same record
 * with no stored random state.
 */
#include "generatednames.h"

#include "linecalc.h"

#include <QtGlobal>
#include <iterator>

namespace zg::bills {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

/// splitmix64 of an index: a fixed, well-spread number per record.
quint64 mix(quint64 x)
{
    quint64 z = x + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

/// A share from 0 to 1 drawn from an index and a purpose.
double share(int index, int purpose)
{
    // Keeps the top 53 bits of the hash, which a double holds exactly, and divides by 2^53, so the
    // share lies in [0, 1) and never reaches 1. Scaling the index by 131 before adding the purpose
    // keeps purposes 1 to 3 of one index apart from those of the next index.
    return double(mix(quint64(index) * 131 + quint64(purpose)) >> 11) / double(1ull << 53);
}

// A nullptr model marks an unused slot; generatedGoods counts a product's sizes up to the first
// such slot.
struct Size
{
    const char *model;
    double factor; ///< price relative to the product's first size
};

struct Product
{
    const char *type;
    const char *name;
    const char *unit;
    const char *packUnit; ///< "" without a pack
    int packQty;
    double price; ///< purchase price of the first size
    Size sizes[3];
};

// The assortment: product, unit, pack, the purchase price of the first size
// and up to three sizes.
const Product kProducts[] = {
    {"001001", "五常大米", "袋", "件", 4, 38.5, {{"5kg", 1}, {"10kg", 1.9}, {"2.5kg", 0.55}}},
    {"001001", "高筋面粉", "袋", "件", 10, 12.8, {{"2.5kg", 1}, {"5kg", 1.9}, {nullptr, 0}}},
    {"001001", "鸡蛋挂面", "包", "箱", 20, 4.2, {{"1kg", 1}, {"500g", 0.55}, {nullptr, 0}}},
    {"001002", "压榨花生油", "桶", "箱", 4, 92, {{"5L", 1}, {"1.8L", 0.4}, {nullptr, 0}}},
    {"001002", "菜籽油", "桶", "箱", 4, 65, {{"5L", 1}, {"2.5L", 0.52}, {nullptr, 0}}},
    {"001002", "玉米油", "桶", "箱", 6, 48, {{"4L", 1}, {"900ml", 0.26}, {nullptr, 0}}},
    {"001003", "生抽酱油", "瓶", "箱", 12, 6.8, {{"500ml", 1}, {"1.9L", 3.1}, {nullptr, 0}}},
    {"001003", "陈醋", "瓶", "箱", 12, 5.5, {{"500ml", 1}, {"800ml", 1.5}, {nullptr, 0}}},
    {"001003", "精制食盐", "袋", "件", 40, 1.6, {{"400g", 1}, {nullptr, 0}, {nullptr, 0}}},
    {"001003", "鸡精", "袋", "箱", 20, 7.9, {{"200g", 1}, {"454g", 2.1}, {nullptr, 0}}},
    {"001003", "蚝油", "瓶", "箱", 12, 8.6, {{"700g", 1}, {"260g", 0.45}, {nullptr, 0}}},
    {"002001", "天然矿泉水", "瓶", "箱", 24, 1.1, {{"550ml", 1}, {"1.5L", 2.2}, {"5L", 5.8}}},
    {"002001", "饮用纯净水", "瓶", "箱", 24, 0.9, {{"555ml", 1}, {"4.5L", 5.5}, {nullptr, 0}}},
    {"002002", "鲜橙汁", "瓶", "箱", 12, 6.2, {{"1L", 1}, {"450ml", 0.52}, {nullptr, 0}}},
    {"002002", "冰红茶", "瓶", "箱", 15, 2.3, {{"500ml", 1}, {"1L", 1.7}, {nullptr, 0}}},
    {"002002", "可乐", "罐", "箱", 24, 1.9, {{"330ml", 1}, {nullptr, 0}, {nullptr, 0}}},
    {"002002", "凉茶", "罐", "箱", 24, 2.6, {{"310ml", 1}, {nullptr, 0}, {nullptr, 0}}},
    {"002003", "纯生啤酒", "罐", "箱", 12, 3.9, {{"500ml", 1}, {"330ml", 0.7}, {nullptr, 0}}},
    {"002003", "浓香型白酒", "瓶", "箱", 6, 58, {{"500ml", 1}, {"250ml", 0.55}, {nullptr, 0}}},
    {"002003", "绍兴黄酒", "瓶", "箱", 12, 12.5, {{"500ml", 1}, {"2.5L", 4.2}, {nullptr, 0}}},
    {"003001", "苏打饼干", "包", "箱", 24, 4.8, {{"400g", 1}, {"800g", 1.9}, {nullptr, 0}}},
    {"003001", "蛋黄酥", "盒", "箱", 12, 18, {{"6枚", 1}, {"12枚", 1.9}, {nullptr, 0}}},
    {"003001", "威化饼干", "包", "箱", 24, 5.2, {{"200g", 1}, {nullptr, 0}, {nullptr, 0}}},
    {"003002", "牛奶糖", "袋", "箱", 30, 9.8, {{"250g", 1}, {"500g", 1.9}, {nullptr, 0}}},
    {"003002", "黑巧克力", "盒", "箱", 24, 15.5, {{"100g", 1}, {"250g", 2.3}, {nullptr, 0}}},
    {"003003", "五香瓜子", "袋", "箱", 30, 6.5, {{"260g", 1}, {"500g", 1.8}, {nullptr, 0}}},
    {"003003", "开心果", "袋", "箱", 20, 22, {{"200g", 1}, {"500g", 2.4}, {nullptr, 0}}},
    {"003003", "盐焗花生", "袋", "箱", 30, 5.8, {{"300g", 1}, {nullptr, 0}, {nullptr, 0}}},
    {"004001", "薰衣草洗衣液", "瓶", "箱", 6, 26, {{"2kg", 1}, {"3kg", 1.45}, {nullptr, 0}}},
    {"004001", "柠檬洗洁精", "瓶", "箱", 12, 7.5, {{"1.1kg", 1}, {"500g", 0.5}, {nullptr, 0}}},
    {"004001", "无磷洗衣粉", "袋", "件", 10, 16, {{"1.7kg", 1}, {"3kg", 1.7}, {nullptr, 0}}},
    {"004002", "去屑洗发水", "瓶", "箱", 12, 29, {{"400ml", 1}, {"750ml", 1.7}, {nullptr, 0}}},
    {"004002", "沐浴露", "瓶", "箱", 12, 24, {{"720ml", 1}, {"400ml", 0.6}, {nullptr, 0}}},
    {"004002", "薄荷牙膏", "支", "盒", 48, 6.9, {{"120g", 1}, {"180g", 1.4}, {nullptr, 0}}},
    {"004002", "香皂", "块", "箱", 72, 3.2, {{"125g", 1}, {nullptr, 0}, {nullptr, 0}}},
    {"004003", "抽取式面巾纸", "提", "箱", 8, 13.5, {{"3层100抽x6包", 1}, {nullptr, 0}, {nullptr, 0}}},
    {"004003", "卷筒卫生纸", "提", "件", 6, 22, {{"4层10卷", 1}, {"3层27卷", 2}, {nullptr, 0}}},
    {"004003", "湿巾", "包", "箱", 24, 4.5, {{"80片", 1}, {"10片", 0.2}, {nullptr, 0}}},
    {"005001", "中性笔", "支", "盒", 12, 1.3, {{"0.5mm黑", 1}, {"0.5mm蓝", 1}, {"0.38mm黑", 1.1}}},
    {"005001", "HB铅笔", "支", "盒", 10, 0.6, {{"六角杆", 1}, {nullptr, 0}, {nullptr, 0}}},
    {"005001", "记号笔", "支", "盒", 10, 2.2, {{"双头黑", 1}, {"单头红", 1}, {nullptr, 0}}},
    {"005002", "A4复印纸", "包", "箱", 5, 22, {{"70g 500张", 1}, {"80g 500张", 1.2}, {nullptr, 0}}},
    {"005002", "软抄笔记本", "本", "包", 10, 2.6, {{"B5 40页", 1}, {"A5 60页", 1.2}, {nullptr, 0}}},
    {"006001", "保鲜膜", "卷", "箱", 40, 7.2, {{"30cmx100m", 1}, {nullptr, 0}, {nullptr, 0}}},
    {"006001", "加厚垃圾袋", "卷", "箱", 50, 3.5, {{"45x50cm 30只", 1}, {"60x80cm 20只", 1.4}, {nullptr, 0}}},
    {"006002", "五号碱性电池", "板", "盒", 10, 9.5, {{"4粒", 1}, {"8粒", 1.9}, {nullptr, 0}}},
    {"006002", "LED灯泡", "个", "箱", 50, 6.8, {{"9W E27", 1}, {"15W E27", 1.5}, {nullptr, 0}}},
};
constexpr int kProductCount = int(std::size(kProducts));

const char *const kBrands[] = {"丰禾", "穗香", "金田", "百味源", "清泉谷", "鲜果坊", "茗香", "麦香园", "福满仓",
                               "佳洁", "净丽", "柔云", "雅乐", "晨星", "书香", "万家福", "好近邻", "康润",
                               "沁心", "甘霖", "味道坊", "乐滋", "旺福", "金穗", "蓝海", "绿野", "和顺",
                               "永丰", "欣然", "瑞雪"};
constexpr int kBrandCount = int(std::size(kBrands));

// Product lines: once every brand carries every size of a product, the
// further goods are lines of the same brand.
const char *const kLines[] = {"", "家庭装", "经典装", "实惠装", "礼品装", "新品"};
// Entry 0 is empty and is never printed: a line number that is a multiple of kLineCount shows as a
// generation instead.
constexpr int kLineCount = int(std::size(kLines));

const char *const kCities[] = {"杭州", "宁波", "温州", "嘉兴", "湖州", "绍兴", "金华", "衢州", "台州", "丽水",
                               "上海", "苏州", "无锡", "南京", "合肥", "福州", "南昌", "广州", "佛山", "青岛"};
const char *const kFirmWords[] = {"丰禾", "华顺", "永盛", "鼎新", "恒达", "瑞丰", "广源", "宏图", "金诚", "汇通",
                                  "信达", "德隆", "天成", "嘉禾", "新世纪", "盛世", "和美", "佳缘", "百川", "万隆",
                                  "鑫源", "东方", "兴旺", "富康", "祥和", "大华", "利民", "中和", "正和", "安泰"};
const char *const kTrades[] = {"食品", "粮油", "饮品", "日化", "商贸", "副食品", "文具", "百货"};

const char *const kDistricts[] = {"西湖", "上城", "拱墅", "滨江", "萧山", "余杭", "临平", "富阳", "临安", "桐庐",
                                  "建德", "淳安", "海宁", "桐乡", "德清", "安吉", "诸暨", "柯桥", "义乌", "东阳",
                                  "慈溪", "余姚", "象山", "瑞安"};
const char *const kShopWords[] = {"惠民", "好日子", "家家乐", "便民", "联福", "百禾", "优选", "万客来", "乐家",
                                  "邻里", "阳光", "红叶", "兴隆", "金港", "丰收", "四季", "幸福", "新一天",
                                  "开心", "喜乐", "同心", "如意", "平安", "春晖", "满堂红", "聚福", "千禧",
                                  "一品", "鸿运", "长青"};
struct ShopKind
{
    const char *suffix;
    const char *type;
    int priceLevel;
};
// The suffix fixes the client type and the price level together, so "超市" clients are always type
// "002" at level 3.
const ShopKind kShopKinds[] = {{"超市", "002", 3}, {"便利店", "001", 2},  {"批发部", "003", 4},
                               {"餐厅", "004", 2}, {"商行", "003", 4},    {"食杂店", "001", 2},
                               {"酒店", "004", 2}, {"贸易公司", "003", 4}};

const char *const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                 "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗",
                                 "梁", "宋", "郑", "谢", "韩", "唐", "冯", "于", "董", "萧"};
const char *const kGiven[] = {"建国", "秀英", "伟", "芳", "敏", "静", "磊", "强", "洋", "艳",
                              "勇", "军", "杰", "娟", "涛", "明", "超", "霞", "平", "刚",
                              "桂英", "志强", "海燕", "晓东", "丽华", "国平", "玉兰", "文斌", "春梅", "德明",
                              "小红", "建华", "建平", "淑珍", "振华", "雪梅", "永刚", "红霞", "立新", "慧敏"};

// The index wraps at the list length, so any int stays in range; with twenty cities, at(kCities,
// 21) picks the second city.
template<class T, size_t N>
const T &at(const T (&list)[N], int i)
{
    return list[size_t(i) % N];
}

/// Unique text from an index over lists, with a running number once the
/// combinations are used up.
QString numbered(const QString &base, int round)
{
    // Round 1 appends "2" and round 2 appends "3", so a later round's name differs from the plain
    // text of round 0.
    return round == 0 ? base : base + S("%1").arg(round + 1);
}

} // namespace

// Six top-level types with three-digit codes, each followed by subtypes whose six-digit codes
// start with the parent's; kProducts names only subtype codes.
QList<QPair<QString, QString>> generatedGoodsTypes()
{
    return {{S("001"), S("粮油副食")}, {S("001001"), S("米面")},     {S("001002"), S("食用油")},
            {S("001003"), S("调味品")}, {S("002"), S("饮料酒水")},   {S("002001"), S("饮用水")},
            {S("002002"), S("饮料")},   {S("002003"), S("酒类")},     {S("003"), S("休闲食品")},
            {S("003001"), S("饼干糕点")}, {S("003002"), S("糖果巧克力")}, {S("003003"), S("坚果炒货")},
            {S("004"), S("日化用品")},  {S("004001"), S("洗涤用品")}, {S("004002"), S("个人护理")},
            {S("004003"), S("纸品")},   {S("005"), S("文具办公")},   {S("005001"), S("书写工具")},
            {S("005002"), S("本册纸张")}, {S("006"), S("家居百货")}, {S("006001"), S("厨房用品")},
            {S("006002"), S("电池灯具")}};
}

GeneratedGoods generatedGoods(int index)
{
    const Product &p = kProducts[index % kProductCount];
    int sizes = 0;
    while (sizes < 3 && p.sizes[sizes].model)
        ++sizes;
    // index -> (product, brand, size, line): every index its own combination.
    const int rest = index / kProductCount;
    // Example: index = kProductCount * 31 + 2 gives product 2 and rest 31, so brand 31 % 30 = 1;
    // with that product's two sizes, size is (31 / 30) % 2 = 1 and line is 0, so the name has no
    // suffix.
    const int brand = rest % kBrandCount;
    const int size = (rest / kBrandCount) % sizes;
    const int line = rest / kBrandCount / sizes;

    GeneratedGoods g;
    g.typeCode = S(p.type);
    g.brand = S(kBrands[brand]);
    g.model = S(p.sizes[size].model);
    g.name = g.brand + S(p.name);
    if (line > 0) {
        // Line 1 to 5 in the first round ("(家庭装)"), numbered in later
        // rounds ("(家庭装2)"); every sixth a new generation ("(第2代)").
        const int kind = line % kLineCount, round = line / kLineCount;
        g.name += kind == 0 ? S("(第%1代)").arg(round + 1)
                            : S("(") + numbered(S(kLines[kind]), round) + S(")");
    }
    g.unit = S(p.unit);
    // Large packages travel loose; the smaller ones by the pack.
    const bool packed = p.packUnit[0] != '\0' && p.sizes[size].factor < 2.5;
    g.packUnit = packed ? S(p.packUnit) : QString();
    g.packQty = packed ? p.packQty : 1;
    // Brands differ by up to a fifth in price.
    const double brandFactor = 0.9 + 0.3 * share(brand, 1);
    // The brand factor (0.9 to 1.2) depends only on the brand, so a brand is dearer or cheaper
    // across all its products. The size factor and a per-goods spread of 0.95 to 1.05 multiply in,
    // and the result is floored at 0.2 before centsOf.
    g.buyPrice = centsOf(std::max(0.2, p.price * p.sizes[size].factor * brandFactor * (0.95 + 0.1 * share(index, 2)))).toDouble();
    // Margins of 15 to 45 % at retail; the trade levels 5, 8 and 10 % below.
    g.prices[0] = centsOf(g.buyPrice * (1.15 + 0.3 * share(index, 3))).toDouble();
    // Example: a purchase price of 10.00 and a draw of 0.5 give a retail price of 13.00, then
    // 12.35, 11.96 and 11.70 for the three trade levels before centsOf.
    g.prices[1] = centsOf(g.prices[0] * 0.95).toDouble();
    g.prices[2] = centsOf(g.prices[0] * 0.92).toDouble();
    g.prices[3] = centsOf(g.prices[0] * 0.90).toDouble();
    return g;
}

QList<QPair<QString, QString>> generatedClientTypes()
{
    return {{S("001"), S("零售店")}, {S("002"), S("超市")}, {S("003"), S("批发商")}, {S("004"), S("餐饮")}};
}

QList<QPair<QString, QString>> generatedAreas()
{
    return {{S("001"), S("杭州市区")}, {S("002"), S("杭州郊县")}, {S("003"), S("嘉兴湖州")},
            {S("004"), S("绍兴金华")}, {S("005"), S("宁波台州")}, {S("006"), S("温州丽水")}};
}

QString generatedSupplierName(int index)
{
    constexpr int cities = int(std::size(kCities)), words = int(std::size(kFirmWords)),
                  trades = int(std::size(kTrades));
    // The index counts through cities first, then firm words, then trades. Index 21 takes the
    // second city, the second firm word and the first trade, and only past cities * words * trades
    // does numbered add a running number.
    const QString base = S(at(kCities, index)) + S(at(kFirmWords, index / cities))
        + S(at(kTrades, index / (cities * words)));
    return numbered(base, index / (cities * words * trades));
}

QString generatedSupplierFullName(int index)
{
    return generatedSupplierName(index) + S("有限公司");
}

GeneratedClient generatedClient(int index)
{
    constexpr int districts = int(std::size(kDistricts)), words = int(std::size(kShopWords)),
                  kinds = int(std::size(kShopKinds));
    // Client names count through districts, then shop words, then shop kinds; the kind supplies
    // the suffix, type and price level at once.
    const ShopKind &k = at(kShopKinds, index / (districts * words));
    GeneratedClient c;
    c.name = numbered(S(at(kDistricts, index)) + S(at(kShopWords, index / districts)) + S(k.suffix),
                      index / (districts * words * kinds));
    c.typeCode = S(k.type);
    const int district = index % districts;
    // The area follows the district's position in kDistricts. Positions 0–4 give "001", 5–9 give
    // "002", 10–14 "003", 15–19 "004" and 20–23 "005", so "006" is not produced here.
    c.areaCode = S("%1").arg(district < 10 ? 1 + district / 5 : 3 + (district - 10) / 5, 3, 10, QLatin1Char('0'));
    c.priceLevel = k.priceLevel;
    return c;
}

QString generatedPersonName(int index)
{
    // The given-name index adds index / 30, shifting the pairing on each pass over the thirty
    // surnames: index 30 gives the first surname with given name 31 instead of 30.
    return S(at(kSurnames, index)) + S(at(kGiven, index / int(std::size(kSurnames)) + index));
}

QString generatedPhone(int index)
{
    // The seven digits are the hash of index + 7 taken modulo 10^7 and zero-padded, so a remainder
    // of 42 prints as "0000042" after the fixed prefix.
    return S("0571-8%1").arg(int(mix(quint64(index) + 7) % 10000000), 7, 10, QLatin1Char('0'));
}

QString generatedMobile(int index)
{
    // The prefix cycles through the ten entries with the index. The eight digits hash index + 11,
    // an offset apart from the landline's, so one record's landline and mobile digits come from
    // different hashes.
    static const char *const prefixes[] = {"138", "139", "135", "136", "137", "150", "158", "186", "188", "133"};
    return S(at(prefixes, index)) + S("%1").arg(qulonglong(mix(quint64(index) + 11) % 100000000ull), 8, 10,
                                                 QLatin1Char('0'));
}

} // namespace zg::bills
