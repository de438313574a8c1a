/*
 * Builds the fixed tables of bill lists and history kinds, and turns dates and filter texts into
 * WHERE fragments whose values are bound as named "zg..." parameters, each with a caption. Both
 * tables are built once into function-local statics, and billListOf and historyFormModule search
 * them in order. Every date condition goes through billDateRange, which checks the column name
 * before pasting it into SQL. historyCondition starts from that range and appends one AND clause
 * for each non-empty filter text. Its goods clause derives a union of tables from historyKinds and
 * the account schema.
 */
#include "billlists.h"

#include "db/schema.h"

#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

namespace zg::bills {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

QString dayText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString checkedColumn(const QString &column)
{
    // Accepts a bare identifier or one "alias." prefix, e.g. "BillDate" or "h.BillDate". Anything
    // with spaces, quotes or operators throws, because the name is pasted into the SQL text rather
    // than bound.
    static const QRegularExpression ident(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*\\.)?[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(column).hasMatch())
        throw std::invalid_argument("not a column name: " + column.toStdString());
    return column;
}

/// A LIKE pattern finding the text anywhere, compared in lower case.
QString containsPattern(const QString &text)
{
    // Trimming and lowering match the lower(...) that callers apply to the column: " Ab " goes to
    // escapeLike as "ab" and is then wrapped in % on both sides.
    return QLatin1Char('%') + framework::escapeLike(text.trimmed().toLower()) + QLatin1Char('%');
}

QList<BillListDef> makeLists()
{
    // Each row holds the list's module code, the form module its rows open and the head table it
    // lists; billLists keeps this order.
    const char *rows[][3] = {
        {"frmBOrderBillList", "frmBOrder", "I_BOrder"},
        {"frmBuyBillList", "frmBuy", "I_Buy"},
        {"frmBReturnBillList", "frmBReturn", "I_BReturn"},
        {"frmSOrderBillList", "frmSOrder", "O_SOrder"},
        {"frmSale1BillList", "frmSale1", "O_Sale1"},
        {"frmSale2BillList", "frmSale2", "O_Sale2"},
        {"frmSReturnBillList", "frmSReturn", "O_SReturn"},
        {"frmMoveBillList", "frmMove", "D_Move"},
        {"frmCheckBillList", "frmCheck", "D_Check"},
        {"frmCombineBillList", "frmCombine", "D_Combine"},
        {"frmClientPriceList", "frmClientPrice", "O_ClientPrice"},
        {"frmRetailPriceList", "frmRetailPrice", "O_RetailPrice"},
        {"frmPayBillList", "frmPay", "I_Pay"},
        {"frmChargeBillList", "frmCharge", "O_Charge"},
        {"frmExpenseBillList", "frmExpense", "C_Expense"},
        {"frmIncomeBillList", "frmIncome", "C_Income"},
        {"frmBankInOutList", "frmBankInOut", "C_BankInOut"},
        {"frmStockInOutList", "frmStockInOut", "D_InOut"},
        {"frmDrawItemList", "frmDrawItem", "D_DrawItem"},
        {"frmMMaterialList", "frmMMaterial", "D_MMaterial"},
        {"frmPPlanList", "frmPPlan", "D_PPlan"},
        {"frmPosBillList", "frmPosBill", "PosBill"},
    };
    QList<BillListDef> out;
    for (const auto &r : rows)
        out.append({S(r[0]), S(r[1]), S(r[2])});
    return out;
}

// Each row holds the BillType text, the form module, the head table and the line table. The bank
// kind has an empty line table, and historyFormModule returns the first row whose text matches.
QList<HistoryKind> makeHistoryKinds()
{
    // The assembly form opens in its assembly mode ("frmCombine"); it shows
    // a disassembly bill as it is stored.
    const char *rows[][4] = {
        {"进货订单", "frmBOrder", "I_BOrder", "I_BOrderDetail"},
        {"进货单", "frmBuy", "I_Buy", "I_BuyDetail"},
        {"进货退货单", "frmBReturn", "I_BReturn", "I_BReturnDetail"},
        {"付款单", "frmPay", "I_Pay", "I_PayDetail"},
        {"销售订单", "frmSOrder", "O_SOrder", "O_SOrderDetail"},
        {"销售单", "frmSale1", "O_Sale1", "O_Sale1Detail"},
        {"现款销售单", "frmSale2", "O_Sale2", "O_Sale2Detail"},
        {"销售退货单", "frmSReturn", "O_SReturn", "O_SReturnDetail"},
        {"收款单", "frmCharge", "O_Charge", "O_ChargeDetail"},
        {"仓库盘点单", "frmCheck", "D_Check", "D_CheckDetail"},
        {"仓库调拨单", "frmMove", "D_Move", "D_MoveDetail"},
        {"组装/拆卸单", "frmCombine", "D_Combine", "D_CombineDetail"},
        {"其他出入库", "frmStockInOut", "D_InOut", "D_InOutDetail"},
        {"费用单", "frmExpense", "C_Expense", "C_ExpenseDetail"},
        {"其它收入单", "frmIncome", "C_Income", "C_IncomeDetail"},
        {"银行存取款", "frmBankInOut", "C_BankInOut", ""},
        {"领料单", "frmDrawItem", "D_DrawItem", "D_DrawDetail"},
        {"组装模型(配料单)", "frmMMaterial", "D_MMaterial", "D_MMaterialDetail"},
        {"生产计划单", "frmPPlan", "D_PPlan", "D_PPlanDetail"},
    };
    QList<HistoryKind> out;
    for (const auto &r : rows)
        out.append({S(r[0]), S(r[1]), S(r[2]), S(r[3])});
    return out;
}

bool hasGoodsId(const QString &table)
{
    // An empty name skips the schema lookup. A table the schema does not know also gives null, so
    // it is left out of the union.
    const db::TableDef *t = table.isEmpty() ? nullptr : db::Schema::account().table(table);
    return t && t->column(QStringLiteral("GoodsId"));
}

/// The numbers of the bills holding one of the goods of the subquery
/// `goodsIds`: every line table with goods and the heads that name one
/// goods (assembly bills and models). The subquery appears once, so its
/// parameters are bound once.
QString billsWithGoods(const QString &goodsIds)
{
    QStringList parts;
    for (const HistoryKind &k : historyKinds()) {
        // Both tables of each kind are tested, so a head table that carries GoodsId itself joins
        // the union as well.
        for (const QString &table : {k.detailTable, k.masterTable}) {
            if (hasGoodsId(table))
                parts << QStringLiteral("SELECT BillNo, GoodsId FROM %1").arg(table);
        }
    }
    // With tables A and B this gives "SELECT g.BillNo FROM (SELECT BillNo, GoodsId FROM A UNION
    // ALL SELECT BillNo, GoodsId FROM B) g WHERE g.GoodsId IN (...)". Duplicate bill numbers do no
    // harm inside IN.
    return QStringLiteral("SELECT g.BillNo FROM (%1) g WHERE g.GoodsId IN (%2)")
        .arg(parts.join(QStringLiteral(" UNION ALL ")), goodsIds);
}

} // namespace

const QList<BillListDef> &billLists()
{
    // Built on the first call. The returned reference and the pointers billListOf hands out stay
    // valid for the rest of the program.
    static const QList<BillListDef> all = makeLists();
    return all;
}

const BillListDef *billListOf(const QString &moduleCode)
{
    for (const BillListDef &d : billLists()) {
        if (d.moduleCode == moduleCode)
            return &d;
    }
    return nullptr;
}

ListCondition billDateRange(const QString &column, const QDate &from, const QDate &to)
{
    const QString col = checkedColumn(column);
    ListCondition c;
    // The checked column fills both %1 slots; the two days stay bound values.
    c.sql = QStringLiteral("%1 >= :zgDateFrom AND %1 < :zgDateTo").arg(col);
    c.params.insert(QStringLiteral("zgDateFrom"), dayText(from));
    // The upper bound is the day after `to` and is exclusive. A date-and-time value late on `to`
    // still passes, and nothing from the next day does.
    c.params.insert(QStringLiteral("zgDateTo"), dayText(to.addDays(1)));
    return c;
}

QDate defaultListStart(const QDate &today, bool mayQueryHistory)
{
    // With the right, the range starts 15 days before today, so it covers 16 days counting today.
    // Without it, the range starts and ends today.
    return mayQueryHistory ? today.addDays(-kListHistoryDays) : today;
}

ListCondition defaultBillListCondition(const QString &column, const QDate &today, bool mayQueryHistory)
{
    const QDate from = defaultListStart(today, mayQueryHistory);
    ListCondition c = billDateRange(column, from, today);
    // The caption uses the same two days as the bound values, so the text always describes the
    // applied range.
    c.caption = S("[ 时间段: %1至%2 ]").arg(dayText(from), dayText(today));
    return c;
}

framework::ConditionRow billDateRow(const QString &alias, const QDate &from, const QDate &to)
{
    framework::ConditionRow r;
    r.eName = QStringLiteral("BillDate");
    r.cName = S("单据日期");
    r.tableName = alias;
    r.dType = framework::dtype::DateRange;
    r.rType = 2;
    // The first operator offered for date ranges, or an empty value if none is offered.
    r.op = framework::operatorsFor(framework::dtype::DateRange).value(0);
    r.cValue1 = dayText(from);
    r.cValue2 = dayText(to);
    // Joins both days with "至" for the dialog's display text; the two separate values keep the
    // range itself.
    r.cValue = r.cValue1 + S("至") + r.cValue2;
    return r;
}

const QList<HistoryKind> &historyKinds()
{
    static const QList<HistoryKind> all = makeHistoryKinds();
    return all;
}

QString historyFormModule(const QString &billType)
{
    // Trimmed, so a BillType stored with trailing spaces still finds its form.
    const QString t = billType.trimmed();
    for (const HistoryKind &k : historyKinds()) {
        if (k.billType == t)
            return k.formModule;
    }
    return {};
}

HistoryFilter defaultHistoryFilter(const QDate &today)
{
    HistoryFilter f;
    // Thirty days back through today, both ends included by billDateRange.
    f.from = today.addDays(-kHistoryDays);
    f.to = today;
    return f;
}

ListCondition historyCondition(const HistoryFilter &f)
{
    ListCondition c = billDateRange(QStringLiteral("h.BillDate"), f.from, f.to);
    c.caption = S("%1 至 %2").arg(dayText(f.from), dayText(f.to));
    // Each filter text is trimmed first, so a text of only spaces filters nothing and adds nothing
    // to the caption.
    if (!f.billType.trimmed().isEmpty()) {
        c.sql += QStringLiteral(" AND h.BillType = :zgBillType");
        c.params.insert(QStringLiteral("zgBillType"), f.billType.trimmed());
        c.caption += S("  单据类型: ") + f.billType.trimmed();
    }
    if (!f.partner.trimmed().isEmpty()) {
        // The C++ literal '\\' puts a single backslash into the SQL ESCAPE clause.
        c.sql += QStringLiteral(" AND lower(h.PartnerName) LIKE :zgPartner ESCAPE '\\'");
        c.params.insert(QStringLiteral("zgPartner"), containsPattern(f.partner));
        c.caption += S("  往来单位: ") + f.partner.trimmed();
    }
    if (!f.goods.trimmed().isEmpty()) {
        // Two names for the one text: a named parameter is bound once.
        const QString goodsIds = QStringLiteral("SELECT GoodsId FROM B_Goods WHERE lower(Code) LIKE :zgGoodsCode "
                                                "ESCAPE '\\' OR lower(Name) LIKE :zgGoodsName ESCAPE '\\'");
        // Keeps bills whose number appears in any goods-bearing table next to a goods whose code
        // or name contains the text.
        c.sql += QStringLiteral(" AND h.BillNo IN (") + billsWithGoods(goodsIds) + QLatin1Char(')');
        c.params.insert(QStringLiteral("zgGoodsCode"), containsPattern(f.goods));
        // The same pattern goes under both names, because each named parameter is bound once.
        c.params.insert(QStringLiteral("zgGoodsName"), containsPattern(f.goods));
        c.caption += S("  货品: ") + f.goods.trimmed();
    }
    return c;
}

namespace billlistmsg {
QString conditionLabel() { return S("过滤条件："); }
QString unknownBillType() { return S("不能处理该单据类型！"); }
// Both texts go through a single arg call, so a '%' inside the kind caption is not substituted
// again.
QString formNotAvailable(const QString &kindCaption, const QString &billNo)
{
    return S("“%1”的单据界面尚未完成，暂时不能打开单据 %2。").arg(kindCaption, billNo);
}
QString editInBillForm() { return S("单据列表只用来查找和查看单据；新增、修改和删除请在单据界面中进行。"); }
QString todayOnly() { return S("您没有查询历史单据的权限，只能查看今天的单据。"); }
QString printNotAvailable()
{
    return S("单据列表的打印尚未完成：请用“导出”把列表存为 Excel 文件后打印。");
}
QString badDate() { return S("请输入正确的日期（YYYY-MM-DD）！"); }
QString dateOrder() { return S("开始日期不能晚于结束日期！"); }
} // namespace billlistmsg

} // namespace zg::bills
