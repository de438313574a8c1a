// The template format: reading, writing, refusing damaged or foreign
// bytes; the expressions templates print with.
#include "printing/reportexpression.h"
#include "printing/reporttemplate.h"
#include "printing/standardtemplate.h"

#include <gtest/gtest.h>

using namespace zg::printing;

namespace {

// Reads a literal as UTF-8, so the Chinese names and the expected messages compare as written.
QString S(const char *s) { return QString::fromUtf8(s); }

ReportTemplate sample()
{
    ReportTemplate t = standardListTemplate(S("货品清单"), {{S("Code"), S("编号"), 60, false},
                                                           {S("Name"), S("名称"), 120, false},
                                                           {S("Amount"), S("金额"), 60, true}});
    // GroupByStr holds a quoted string literal, as templates write their sort order.
    t.variables.append({S("GroupByStr"), S("'Code'")});
    ReportItem bar;
    bar.type = ItemType::Barcode;
    bar.text = S("[BarCode]");
    bar.symbology = S("ean13");
    // Adds an EAN-13 barcode item to the band at index 1, so item types other than text are
    // round-tripped too.
    t.bands[1].items << bar;
    return t;
}

TEST(ReportTemplate, WritesAndReadsBackTheSameTemplateAndBytes)
{
    const ReportTemplate t = sample();
    const QByteArray bytes = t.toBytes();
    const ReportTemplate back = ReportTemplate::fromBytes(bytes);
    // Reading back gives an equal template, and writing it again gives identical bytes. Writing
    // must therefore be deterministic in key order and formatting.
    EXPECT_EQ(back, t);
    EXPECT_EQ(back.toBytes(), bytes);
    // The JSON carries a format marker and spells band types as words, with a space after each
    // colon.
    EXPECT_TRUE(bytes.contains("\"format\": \"zhanggui-report\""));
    EXPECT_TRUE(bytes.contains("\"type\": \"masterData\""));
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(S("货品清单"))) << "readable text, not escapes";
}

TEST(ReportTemplate, RefusesDamagedAndForeignBytesWithAClearMessage)
{
    const QByteArray good = sample().toBytes();
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *reason;
    };
    // Each case names the input, the bytes, and a fragment the message must contain. For
    // unparsable JSON only the opening "第" of the reported position is checked.
    const Case cases[] = {
        {"empty", QByteArray(), "模板内容为空"},
        {"cut short", good.left(good.size() / 2), "第"},
        {"binary", QByteArray("\x00\x01TPF0\xff\xfe", 8), "第"},
        {"other JSON", QByteArray("{\"hello\": 1}"), "缺少格式标记"},
        {"a list", QByteArray("[1,2]"), "不是一个模板对象"},
        {"no version", QByteArray("{\"format\":\"zhanggui-report\",\"bands\":[]}"), "缺少格式版本"},
        {"unknown band", QByteArray("{\"format\":\"zhanggui-report\",\"version\":1,\"bands\":[{\"type\":\"x\"}]}"), "未知的带区类型"},
        {"unknown object",
         QByteArray("{\"format\":\"zhanggui-report\",\"version\":1,\"bands\":[{\"type\":\"masterData\",\"items\":[{\"type\":\"ole\"}]}]}"),
         "未知的对象类型"},
        {"text for a number",
         QByteArray("{\"format\":\"zhanggui-report\",\"version\":1,\"bands\":[{\"type\":\"masterData\",\"height\":\"a\"}]}"),
         "应为数字"},
        {"margins wider than the page",
         QByteArray("{\"format\":\"zhanggui-report\",\"version\":1,\"page\":{\"width\":50,\"margins\":[30,0,30,0]},\"bands\":[]}"),
         "页边距无效"},
    };
    for (const Case &c : cases) {
        try {
            ReportTemplate::fromBytes(c.bytes);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ReportError &e) {
            // Every refusal shares the same opening words and then adds its own reason, so one
            // check covers the wording of all of them.
            EXPECT_TRUE(e.message().startsWith(S("打印模板已损坏"))) << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(S(c.reason))) << c.what << ": " << e.message().toStdString();
        }
    }
    try {
        // A version above the supported one is handled apart from damage: the message tells the
        // user to upgrade the program.
        ReportTemplate::fromBytes("{\"format\":\"zhanggui-report\",\"version\":9,\"bands\":[]}");
        ADD_FAILURE() << "a newer version was accepted";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains(S("升级程序")));
    }
}

/// Values by name for expressions outside a layout.
class Values : public Expression::Context
{
public:
    QVariant value(const QString &ds, const QString &name) const override
    {
        // A qualified name is looked up as "ds.name", for example "dtsAccountInfo.CorpName". An
        // unqualified name is looked up as it stands.
        const QString key = ds.isEmpty() ? name : ds + QLatin1Char('.') + name;
        // Unknown names throw, just as a real layout would refuse them.
        if (!m.contains(key))
            throw ReportError(S("unknown ") + key);
        return m.value(key);
    }
    QVariant aggregate(const QString &f, const Expression *arg) const override
    {
        // Fixed answers keep aggregate output predictable: Count() gives 3, and any aggregate with
        // an argument gives 99.5. Sum(Amount) therefore prints 99.5, not 1234.56.
        return f == QLatin1String("Count") ? QVariant(3) : QVariant(arg ? 99.5 : 0.0);
    }
    // Qty is stored as the text "18.7500", which checks that numeric text prints trimmed as 18.75
    // and still takes part in arithmetic.
    QVariantMap m{{S("Amount"), 1234.56}, {S("Qty"), QStringLiteral("18.7500")}, {S("Name"), S("钢笔")},
                  {S("dtsAccountInfo.CorpName"), S("掌柜商贸")}, {S("BillDate"), S("2026-12-01")},
                  {S("查询条件"), S("全部")}, {S("货品 名称"), S("带空格")}};
};

TEST(ReportExpression, EvaluatesTheTemplateLanguage)
{
    const Values v;
    struct Case
    {
        const char *text;
        const char *format;
        const char *out;
    };
    // Worked cases: "18.7500" with format "0.0" rounds to 18.8, and [10 / 0] prints 0 rather than
    // failing. With "[Amount][Name]" and "0.00", the format applies to the number, 1234.56, and
    // leaves the text 钢笔 untouched. '' inside a string stands for one quote.
    const Case cases[] = {
        {"[Amount]", "", "1234.56"},
        {"[Amount]", "#,##0.00", "1,234.56"},
        {"[Qty]", "", "18.75"},
        {"[Qty]", "0.0", "18.8"},
        {"[Qty * 2]", "", "37.5"},
        {"[Amount - 34.56]", "", "1200"},
        {"[(1 + 2) * 3 / 2]", "", "4.5"},
        {"[-Amount]", "0.00", "-1234.56"},
        {"[10 / 0]", "", "0"},
        {"金额：[DToCC(Amount)]", "", "金额：壹仟贰佰叁拾肆元伍角陆分"},
        {"[DToCC(0.05)]", "", "伍分"},
        {"[DToCC(100)]", "", "壹佰元整"},
        {"[DToCC(-8)]", "", "负捌元整"},
        {"[FormatFloat('0.00', Qty)]", "", "18.75"},
        {"[FormatDateTime('yyyy年MM月dd日', BillDate)]", "", "2026年12月01日"},
        {"[BillDate]", "yyyy/MM/dd", "2026/12/01"},
        {"[Name + '（' + 查询条件 + '）']", "", "钢笔（全部）"},
        {"[dtsAccountInfo.CorpName]", "", "掌柜商贸"},
        {"[\"货品 名称\"]", "", "带空格"},
        {"[IIF(Amount > 1000, '大', '小')]", "", "大"},
        {"[IIF(Name = '钢笔', 1, 2)]", "", "1"},
        {"共[Count()]条 合计[Sum(Amount)]", "", "共3条 合计99.5"},
        {"[ 'it''s' ]", "", "it's"},
        {"无表达式", "", "无表达式"},
        {"[Amount][Name]", "0.00", "1234.56钢笔"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextTemplate::parse(S(c.text)).evaluate(v, S(c.format)), S(c.out)) << c.text;
}

TEST(ReportExpression, RefusesMalformedExpressionsAndNamesWhatIsWrong)
{
    struct Case
    {
        const char *text;
        const char *reason;
    };
    // Each malformed text must already be refused by parse, before anything is evaluated. The
    // message must contain the given reason.
    const Case cases[] = {
        {"[Amount", "缺少“]”"},
        {"[]", "表达式为空"},
        {"[1 +]", "表达式不完整"},
        {"[(1 + 2]", "缺少“)”"},
        {"['open]", "缺少“]”"},
        {"[Shell('rm -rf /')]", "没有函数“Shell”"},
        {"[DToCC(1, 2)]", "参数个数不对"},
        {"[Amount Amount]", "多余的"},
        {"[Amount # 2]", "多余的"},
    };
    for (const Case &c : cases) {
        try {
            TextTemplate::parse(S(c.text));
            ADD_FAILURE() << c.text << ": accepted";
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().contains(S(c.reason))) << c.text << ": " << e.message().toStdString();
        }
    }
}

TEST(ReportExpression, ListsTheNamesItReads)
{
    // names() lists the field and variable names in order of first appearance, including qualified
    // ones. Function names such as Sum and DToCC are excluded.
    EXPECT_EQ(TextTemplate::parse(S("[Sum(Amount)] [dtsAccountInfo.Tel] [DToCC(Qty * Price)]")).names(),
              (QStringList{S("Amount"), S("dtsAccountInfo.Tel"), S("Qty"), S("Price")}));
}

} // namespace
