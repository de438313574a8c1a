// Bills written as JSON: codes turned into ids, lines completed as the bill
// forms complete them, stored bills edited, and every malformed or unknown
// piece refused before anything is saved.
#include "bills/billjson.h"
#include "bills/linecalc.h"
#include "enginefixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace zg;
using namespace zg::bills;
using namespace zg::test;

namespace {

// Reads the literal as UTF-8, so the Chinese column values and refusal texts below compare equal
// to the QStrings that the code under test produces.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

QJsonObject object(const char *json)
{
    // An empty, malformed or non-object document makes d.object() an empty object. The failed
    // EXPECT prints the text but lets the test go on with that empty object, so the converter then
    // reports its own refusal.
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray(json));
    EXPECT_TRUE(d.isObject()) << json;
    return d.object();
}

// ---------------------------------------------------------------- pure parts

TEST(BillJsonDocument, OneObjectOrAListOfObjects)
{
    // Each case gives the number of bill objects parseDocument must return, or -1 when it must
    // throw a BillJsonError whose text contains the reason. The parser counts an empty object {}
    // as a bill and leaves the check of its kind to the conversion.
    const struct
    {
        const char *text;
        int bills;          ///< -1: refused
        const char *reason; ///< part of the refusal
    } cases[] = {
        {R"({"BillID": "Buy"})", 1, ""},
        {"\xEF\xBB\xBF{\"BillID\": \"Buy\"}", 1, ""},
        {R"([{"BillID": "Buy"}, {"BillID": "Sale1"}, {}])", 3, ""},
        {"", -1, "不是有效的 JSON"},
        {R"({"BillID": "Buy",})", -1, "不是有效的 JSON"},
        {R"([{"BillID": "Buy"})", -1, "不是有效的 JSON"},
        {"[]", -1, "没有单据"},
        {"42", -1, "不是有效的 JSON"},
        {R"("Buy")", -1, "不是有效的 JSON"},
        {R"([{"BillID": "Buy"}, 7])", -1, "第 2 项不是单据对象"},
    };
    // A case expected to parse that throws fails on k.bills == -1. A case expected to be refused
    // that returns fails the size check, because a list size is never -1. The empty reasons of the
    // accepted cases are only looked at after a throw, and by then that case has already failed.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        try {
            const QList<QJsonObject> bills = BillJson::parseDocument(QByteArray(k.text));
            EXPECT_EQ(bills.size(), k.bills);
        } catch (const BillJsonError &e) {
            EXPECT_EQ(k.bills, -1) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(S(k.reason))) << e.text().toStdString();
        }
    }
}

TEST(BillJsonDocument, ReferringHeadColumnsAreGivenByCode)
{
    // codeKey gives the JSON key by which a head column that refers to another table is given as a
    // code. It is empty when the column is given as it is, which includes line tables and a table
    // that does not exist.
    const struct
    {
        const char *table;
        const char *column;
        const char *key; ///< empty: given as it is
    } cases[] = {
        {"I_Buy", "SupplierId", "SupplierCode"},   {"I_Buy", "StoreId", "StoreCode"},
        {"I_Buy", "ExeManId", "ExeManCode"},       {"O_Sale1", "ClientId", "ClientCode"},
        {"O_Sale2", "BankId", "BankCode"},         {"O_Sale2", "PayTypeId", "PayTypeCode"},
        {"D_Move", "OutStoreId", "OutStoreCode"},  {"D_Move", "InStoreId", "InStoreCode"},
        {"I_BOrder", "DptId", "DptCode"},          {"D_Combine", "GoodsId", "GoodsCode"},
        {"D_Combine", "EmployId", "EmployCode"},   {"I_Buy", "Memo", ""},
        {"I_Buy", "BillNo", ""},                   {"O_Sale1", "TermDays", ""},
        {"I_BuyDetail", "OrderBillNo", ""},        {"No_Such_Table", "StoreId", ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.table) + "." + k.column);
        EXPECT_EQ(BillJson::codeKey(S(k.table), S(k.column)), S(k.key));
    }
}

// ---------------------------------------------------------------- with an account set

class BillJsonTest : public EngineTest
{
protected:
    // Each call builds its own engine and a BillJson reader bound to it, and converts one object.
    // A BillJsonError thrown by toBill passes through to the caller, where refusal() catches it.
    Bill read(const char *json)
    {
        BillEngine e = engine();
        BillJson reader(e);
        return reader.toBill(object(json));
    }
    /// The refusal of an object, or an empty text when it converts.
    QString refusal(const char *json)
    {
        // Returns an empty text when the object converts. Every expected reason below is
        // non-empty, so a case that is wrongly accepted fails its contains() check instead of
        // passing silently.
        try {
            read(json);
            return {};
        } catch (const BillJsonError &e) {
            return e.text();
        }
    }
};

TEST_P(BillJsonTest, CodesBecomeIdsAndLinesAreCompletedAsTheFormsDo)
{
    // Gives goods 11 a pack unit of 12 and a cost with more than four decimal places. The pack
    // split and the cost rounded to four places can then be seen in the lines below.
    c->exec(S("UPDATE B_Goods SET Unit2 = '盒', UnitRate = 12, CPrice = 2.123456789 WHERE GoodsId = 11"));

    // The third line gives an Amount of 5.5 instead of 2 x 3 = 6. The converter must keep a given
    // amount rather than compute it again.
    Bill buy = read(R"({"BillID": "Buy",
        "head": {"BillDate": "2026-12-03", "SupplierCode": "GYS1", "StoreCode": "S1", "Memo": "到货"},
        "lines": [{"Code": "G11", "Quantity": 30, "Price": 2.5},
                  {"Code": "G14", "Quantity": 4, "Price": 3, "Discount": 90, "TaxRate": 10},
                  {"Code": "G15", "Quantity": 2, "Price": 3, "Amount": 5.5}]})");
    // No BillNo is given, so the converter builds a new bill rather than loading a stored one.
    EXPECT_TRUE(buy.isNew);
    EXPECT_EQ(buy.kind().name, S("Buy"));
    EXPECT_EQ(buy.head.integer(S("SupplierId")), Supplier);
    EXPECT_EQ(buy.head.integer(S("StoreId")), Store1);
    EXPECT_EQ(buy.head.text(S("BillDate")), S("2026-12-03"));
    EXPECT_EQ(buy.head.text(S("Memo")), S("到货"));
    ASSERT_EQ(buy.lines.size(), 3);
    const BillRow &pen = buy.lines[0];
    EXPECT_EQ(pen.integer(S("GoodsId")), Pen);
    // The amount is computed as 30 x 2.50 = 75. TPrice stays at the given price because no tax
    // rate is given.
    EXPECT_DOUBLE_EQ(pen.number(S("Amount")), 75);
    EXPECT_DOUBLE_EQ(pen.number(S("TPrice")), 2.5);
    // 30 pieces at 12 a box: two boxes and six pieces, 30.00 a box.
    EXPECT_DOUBLE_EQ(pen.number(S("PackQty")), 2);
    EXPECT_DOUBLE_EQ(pen.number(S("OddmentQty")), 6);
    EXPECT_DOUBLE_EQ(pen.number(S("PPrice")), 30);
    // Tax included, then the discount: 4 x 3.30 x 90 %.
    EXPECT_DOUBLE_EQ(buy.lines[1].number(S("TPrice")), 3.3);
    // The 10 % tax turns the price of 3 into the 3.30 above. Then 4 x 3.30 = 13.20, and 90 % of
    // that is 11.88.
    EXPECT_DOUBLE_EQ(buy.lines[1].number(S("Amount")), 11.88);
    EXPECT_FALSE(buy.lines[1].has(S("PackQty"))) << "a goods without a pack unit";
    EXPECT_DOUBLE_EQ(buy.lines[2].number(S("Amount")), 5.5) << "a given amount is kept";

    BillEngine e = engine();
    ASSERT_TRUE(e.SaveBill(buy).ok());
    // This purchase is the first movement of goods 11, so store 1 holds exactly its 30 pieces.
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 30);

    // A sale carries the goods' cost price; a transfer moves at cost.
    Bill sale = read(R"({"BillID": "Sale1", "head": {"BillDate": "2026-12-04", "ClientCode": "KH1", "StoreCode": "S1"},
                         "lines": [{"Code": "G11", "Quantity": 5, "Price": 4}]})");
    EXPECT_EQ(sale.head.integer(S("ClientId")), Client);
    // The expected cost is read back from the database after the purchase has changed it. It is
    // then compared at four places, the scale at which the line carries it.
    EXPECT_EQ(sale.lines[0].price(S("CPrice")), Price::fromDouble(cost(Pen)).roundedTo(4));
    Bill move = read(R"({"BillID": "Move", "head": {"BillDate": "2026-12-04", "OutStoreCode": "S1", "InStoreCode": "S2"},
                         "lines": [{"Code": "G11", "Quantity": 13}]})");
    EXPECT_EQ(move.head.integer(S("OutStoreId")), Store1);
    EXPECT_EQ(move.head.integer(S("InStoreId")), Store2);
    // The transfer's amount is its cost at four places times 13, rounded to cents. 13 pieces at 12
    // a box give one box and one odd piece.
    const Price c11 = Price::fromDouble(cost(Pen)).roundedTo(4);
    EXPECT_EQ(move.lines[0].price(S("CPrice")), c11);
    EXPECT_EQ(move.lines[0].money(S("Amount")), (c11 * Qty::whole(13)).toCents());
    EXPECT_DOUBLE_EQ(move.lines[0].number(S("UnitRate")), 12);
    EXPECT_DOUBLE_EQ(move.lines[0].number(S("PackQty")), 1);
    EXPECT_DOUBLE_EQ(move.lines[0].number(S("OddmentQty")), 1);
    ASSERT_TRUE(e.SaveBill(sale).ok());
    ASSERT_TRUE(e.SaveBill(move).ok());
    // Store 1 has 30 bought, less 5 sold and 13 moved out, which leaves 12. Store 2 received the
    // 13.
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 12);
    EXPECT_DOUBLE_EQ(stock(Pen, Store2), 13);

    // An empty code leaves the column empty: the kind's own check names it.
    Bill noStore = read(R"({"BillID": "Buy", "head": {"BillDate": "2026-12-03", "SupplierCode": "GYS1", "StoreCode": ""},
                            "lines": [{"Code": "G11", "Quantity": 1, "Price": 1}]})");
    // The empty code converts without a refusal. The bill is only refused when it is saved, with
    // the purchase kind's own message about the store, and no BillJsonError is thrown.
    const BillResult r = e.SaveBill(noStore);
    EXPECT_EQ(r.status, BillResult::Status::Refused);
    EXPECT_EQ(r.message, S("仓库不能为空！ 请选择仓库。 "));
    expectConsistent();
}

TEST_P(BillJsonTest, RefusesWhatItCannotTurnIntoABill)
{
    // The memo has 201 characters, one more than the 200 named in the expected refusal. It is
    // built at run time, so its case keeps the JSON as a QByteArray like the literal cases.
    const QString longMemo = QString(201, QLatin1Char('x'));
    const QByteArray memoCase =
        QStringLiteral(R"({"BillID": "Buy", "head": {"Memo": "%1"}})").arg(longMemo).toUtf8();
    const struct
    {
        const char *what;
        QByteArray json;
        const char *reason;
    } cases[] = {
        {"no kind", R"({"head": {}})", "缺少单据类型 BillID"},
        {"unknown kind", R"({"BillID": "Sale9"})", "未知的单据类型 \"Sale9\""},
        {"stock check", R"({"BillID": "Check"})", "盘点单"},
        {"unknown key", R"({"BillID": "Buy", "Head": {}})", "未知的键 \"Head\""},
        {"head not an object", R"({"BillID": "Buy", "head": []})", "head 应为对象"},
        {"lines not an array", R"({"BillID": "Buy", "lines": {}})", "lines 应为数组"},
        {"line not an object", R"({"BillID": "Buy", "lines": [1]})", "lines 的第 1 项不是对象"},
        {"unknown supplier", R"({"BillID": "Buy", "head": {"SupplierCode": "NOPE"}})", "没有代码为 NOPE 的供应商"},
        {"unknown store", R"({"BillID": "Move", "head": {"InStoreCode": "S9"}})", "没有代码为 S9 的仓库"},
        {"code as a number", R"({"BillID": "Buy", "head": {"StoreCode": 1}})", "StoreCode 应为仓库的代码文本"},
        {"unknown goods", R"({"BillID": "Buy", "lines": [{"Code": "G99", "Quantity": 1}]})", "第1行：没有代码为 G99 的货品"},
        {"line without goods", R"({"BillID": "Buy", "lines": [{"Quantity": 1}]})", "第1行没有货品代码 Code"},
        {"goods code as a number", R"({"BillID": "Buy", "lines": [{"Code": 11}]})", "第1行的货品代码 Code 应为文本"},
        {"unknown head column", R"({"BillID": "Buy", "head": {"Colour": "red"}})", "进货单的表头没有栏目 Colour"},
        {"unknown line column", R"({"BillID": "Buy", "lines": [{"Code": "G11", "Colour": 1}]})", "进货单的明细没有栏目 Colour"},
        {"id instead of code", R"({"BillID": "Buy", "head": {"SupplierId": 11}})", "SupplierId 请用 SupplierCode"},
        {"goods id in a line", R"({"BillID": "Buy", "lines": [{"GoodsId": 11}]})", "请用 Code 给出货品代码"},
        {"head amount", R"({"BillID": "Buy", "head": {"Amount": 5}})", "Amount 由系统计算"},
        {"paid amount", R"({"BillID": "Sale1", "head": {"TakeAmount": 5}})", "TakeAmount 由系统计算"},
        {"operator", R"({"BillID": "Sale1", "head": {"Operator": "x"}})", "Operator 由系统计算"},
        {"taken quantity", R"({"BillID": "BOrder", "lines": [{"Code": "G11", "TakeQty": 1}]})", "TakeQty 由系统维护"},
        {"returned quantity", R"({"BillID": "Buy", "lines": [{"Code": "G11", "ReturnQty": 1}]})", "ReturnQty 由系统维护"},
        {"number as text", R"({"BillID": "Buy", "lines": [{"Code": "G11", "Quantity": "ten"}]})", "第1行的栏目 Quantity 需要数字"},
        {"bad date", R"({"BillID": "Buy", "head": {"BillDate": "2026-13-01"}})", "BillDate 需要日期"},
        {"date as a number", R"({"BillID": "Buy", "head": {"BillDate": 20261201}})", "BillDate 需要日期"},
        {"flag beyond 0 and 1", R"({"BillID": "BReturn", "head": {"IsRCash": 2}})", "IsRCash 需要0 或 1"},
        {"whole number", R"({"BillID": "Sale1", "head": {"TermDays": 1.5}})", "TermDays 需要整数"},
        {"text too long", memoCase, "Memo 最多 200 个字符"},
        {"two numbers", R"({"BillID": "Buy", "BillNo": "A1", "head": {"BillNo": "A2"}})", "两个不同的单号"},
        {"missing stored bill", R"({"BillID": "Buy", "BillNo": "JH-NONE"})", "没有单号为 JH-NONE 的进货单"},
        {"line number twice",
         R"({"BillID": "Buy", "lines": [{"Code": "G11", "ItemNo": 2}, {"Code": "G14", "ItemNo": 2}]})", "ItemNo 2 出现了两次"},
    };
    // The rows of two head tables and of the goods must be the same after every refusal. This
    // shows that no refused object stores a bill or adds goods as a side effect of resolving
    // codes.
    const int before = count(S("I_Buy")) + count(S("O_Sale1")) + count(S("B_Goods"));
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // refusal() turns an accepted object into an empty text. The contains() check therefore
        // also fails when a malformed case converts.
        const QString why = refusal(k.json.constData());
        EXPECT_TRUE(why.contains(S(k.reason))) << why.toStdString();
    }
    EXPECT_EQ(count(S("I_Buy")) + count(S("O_Sale1")) + count(S("B_Goods")), before);
}

TEST_P(BillJsonTest, EditingAStoredBillKeepsWhatOtherBillsWroteOnIt)
{
    // 10 pens bought at 2.00, 2 of them returned against the payable.
    BillEngine e = engine();
    Bill buy = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}, {S("Memo"), S("原单")}},
                    {line(Pen, 10, 2), line(PartA, 5, 1)});
    const QString no = save(e, buy);
    Bill ret = bill("BReturn", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}, {S("IsRCash"), 0}},
                    {line(Pen, 2, 2, {{S("BuyBillNo"), no}, {S("BuyItemNo"), 1}})});
    save(e, ret);
    ASSERT_DOUBLE_EQ(stock(Pen, Store1), 8);

    // The file changes the pens of line 1 to 6 at 3.00 and drops line 2.
    const QByteArray json = QStringLiteral(R"({"BillID": "Buy", "BillNo": "%1",
        "head": {"BillDate": "2026-12-05"},
        "lines": [{"ItemNo": 1, "Code": "G11", "Quantity": 6, "Price": 3}]})")
                                .arg(no)
                                .toUtf8();
    // The BillNo at the top level makes the converter load the stored purchase and edit it instead
    // of building a new bill.
    Bill edited = read(json.constData());
    EXPECT_FALSE(edited.isNew);
    EXPECT_EQ(edited.billNo(), no);
    EXPECT_EQ(edited.head.integer(S("SupplierId")), Supplier) << "head columns not given stay";
    EXPECT_EQ(edited.head.text(S("Memo")), S("原单"));
    EXPECT_EQ(edited.head.text(S("BillDate")), S("2026-12-05"));
    ASSERT_EQ(edited.lines.size(), 1);
    EXPECT_DOUBLE_EQ(edited.lines[0].number(S("ReturnQty")), 2) << "the returned quantity stays with its line";
    // The amount is computed as 6 x 3.00 = 18.
    EXPECT_DOUBLE_EQ(edited.lines[0].number(S("Amount")), 18);

    const BillResult r = e.SaveBill(edited);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.billNo, no);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 4);
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 0);
    // The payable is the 18 of the edited purchase less the 4 of the return, which was 2 pens at
    // 2.00.
    EXPECT_DOUBLE_EQ(num(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 11")), 18 - 4);

    // Without lines only the head changes.
    const QByteArray headOnly =
        QStringLiteral(R"({"BillID": "Buy", "head": {"BillNo": "%1", "Memo": "改了备注"}})").arg(no).toUtf8();
    Bill memo = read(headOnly.constData());
    // Because lines are absent, the stored line is kept unchanged with its quantity of 6, and the
    // stock stays at 4.
    ASSERT_EQ(memo.lines.size(), 1);
    EXPECT_DOUBLE_EQ(memo.lines[0].number(S("Quantity")), 6);
    ASSERT_TRUE(e.SaveBill(memo).ok());
    EXPECT_EQ(c->scalar(S("SELECT Memo FROM I_Buy WHERE BillNo = :b"), {{S("b"), no}}).toString(), S("改了备注"));
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 4);
    expectConsistent();
}

ZG_BOTH_BACKENDS(BillJsonTest);

} // namespace
