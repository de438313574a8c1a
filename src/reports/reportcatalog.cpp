/*
 * Builds the report catalogue once and serves it from a function-local static. makeDefs appends
 * one ReportDef per report in menu order and then attaches the charts. It uses helpers: pair for a
 * summary and its detail, simple for a single report, drillTo for drill-downs, and the firstByCode
 * family for first-screen SQL conditions. Several entries are adjusted right after they are
 * appended, so the order of statements matters. reportDef scans that list for a module code. The
 * BillType lists and billFormOfType tie the detail reports' bill texts to the forms that open
 * those bills.
 */
#include "reportcatalog.h"

namespace zg::reports {

namespace {

// Decodes a literal as UTF-8, which the Chinese captions and BillType texts in this file need.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Converts each literal with S, keeping the given order.
QStringList L(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << S(i);
    return out;
}

// The detail's condition column is always the key under the "s." alias: key "GoodsId" gives
// keyColumn "s.GoodsId". Reports whose detail tests another alias (d., g., p.) build their
// ReportDrill directly. The second-key fields stay empty here.
ReportDrill drillTo(const char *target, const char *key, const char *name, const char *label, bool skipsNull = false)
{
    return ReportDrill{S(target), S(key), S("s.") + S(key), S(name), S(label), skipsNull};
}

// First screens of reports ordered by a code: the rows of the first
// `count` records of `table` by code (`filter` narrows the records), a
// beginning of the whole list; the rest is read after the first paint.
QString firstByCode(const char *column, const char *table, const char *key, int count, const char *filter = "")
{
    // The first arg fills %1 to %3, then the count fills %4 and the filter %5. For example,
    // ("g.GoodsId", "B_Goods", "GoodsId", 200, " WHERE k.IsStock = 1") gives "g.GoodsId IN (SELECT
    // k.GoodsId FROM B_Goods k WHERE k.IsStock = 1 ORDER BY k.Code LIMIT 200)". A non-empty filter
    // must therefore begin with a space.
    return QStringLiteral("%1 IN (SELECT k.%3 FROM %2 k%5 ORDER BY k.Code LIMIT %4)")
        .arg(QLatin1String(column), QLatin1String(table), QLatin1String(key))
        .arg(count)
        .arg(QLatin1String(filter));
}

// One row per goods (or per store and goods), ordered by goods code.
QString firstGoodsByCode(int count, bool stockOnly)
{
    // stockOnly narrows the goods to those with IsStock = 1.
    return firstByCode("g.GoodsId", "B_Goods", "GoodsId", count, stockOnly ? " WHERE k.IsStock = 1" : "");
}

// Ordered by a code a row may lack (client, salesman). Rows without one
// begin the list where the backend sorts NULL first (SQLite) and end it
// where it sorts NULL last (PostgreSQL); the constant subquery asks the
// backend which, so the first screen takes them exactly where they are a
// beginning of the list.
QString firstOrNoneByCode(const char *column, const char *table, const char *key, int count)
{
    // The subquery orders a NULL against 1 and keeps the first row, so it yields NULL only on a
    // backend that sorts NULL first. Only there does a row with a NULL column join the first
    // screen, next to the first `count` coded records.
    return QStringLiteral("(%1 OR (%2 IS NULL AND "
                          "(SELECT z.n FROM (SELECT NULL AS n UNION ALL SELECT 1) z ORDER BY z.n LIMIT 1) IS NULL))")
        .arg(firstByCode(column, table, key, count), QLatin1String(column));
}

QString firstClientsByCode(int count)
{
    // Clients are keyed by ClientId over B_Client; rows without a client follow the NULL rule of
    // firstOrNoneByCode.
    return firstOrNoneByCode("s.ClientId", "B_Client", "ClientId", count);
}

// A summary and its detail over the same lines: R30 and R10, the same
// footer, the detail opening the bills.
void pair(QList<ReportDef> &out, const char *summary, const char *detail, const char *label,
          const QStringList &sums, const ReportDrill &drill, const QStringList &billTypes,
          const QStringList &detailSums = {})
{
    // The summary gets the 30-day range and the drill but no bill types. The detail gets a 10-day
    // range and the bill types but no drill.
    ReportDef t;
    t.moduleCode = S(summary);
    t.rangeDays = 30;
    t.footerLabel = S(label);
    t.footerSums = sums;
    t.drill = drill;
    out << t;
    ReportDef d;
    d.moduleCode = S(detail);
    d.rangeDays = 10;
    d.footerLabel = S(label);
    // An empty detailSums means the detail sums the same fields as the summary.
    d.footerSums = detailSums.isEmpty() ? sums : detailSums;
    d.billTypes = billTypes;
    out << d;
}

// Returns a report with no drill, bill types, cost fields, chart or first screen. Callers set
// those on out.last() right after appending.
ReportDef simple(const char *code, int days, const char *label, const QStringList &sums)
{
    ReportDef r;
    r.moduleCode = S(code);
    r.rangeDays = days;
    r.footerLabel = S(label);
    r.footerSums = sums;
    return r;
}

// The charts of the summaries and analyses: category column, value
// columns, kind. Cost figures among the values are left out for an operator
// without the cost right, like the columns.
void addCharts(QList<ReportDef> &defs)
{
    // max is the category limit passed to the chart; 0 keeps every category, since chartData folds
    // only for a positive limit.
    struct C
    {
        const char *code;
        ChartKind kind;
        const char *category;
        std::initializer_list<const char *> values;
        int max;
    };
    const C charts[] = {
        // Sales by day: the detail's lines summed per day, every day shown.
        {"frmRptGoodsSale_D", ChartKind::Line, "BillDate", {"Amount_T"}, 0},
        {"frmRptGoodsSale_T", ChartKind::Bar, "GoodsName", {"Amount_T"}, 20},
        {"frmRptClientSale_T", ChartKind::Bar, "ClientName", {"Amount_T"}, 20},
        {"frmRptExeManSale_T", ChartKind::Bar, "ExeManName", {"Amount_T", "ProfitAmount"}, 20},
        {"frmRptStoreSale_T", ChartKind::Pie, "StoreName", {"Amount_T"}, 12},
        {"frmRptGoodsType_T", ChartKind::Pie, "TypeName", {"Amount_T"}, 12},
        {"frmRptSaleProfit_T", ChartKind::Bar, "ClientName", {"Amount", "ProfitAmount"}, 20},
        {"frmRptGoodsProfit_T", ChartKind::Bar, "GoodsName", {"SAmount", "ProfitAmount"}, 20},
        {"frmRptSaleProfit_B", ChartKind::Line, "BillDate", {"Amount", "ProfitAmount"}, 0},
        // Stock value by goods type.
        {"frmRptStock_Curr", ChartKind::Pie, "TypeName", {"Amount"}, 12},
        {"frmRptSupplier_T", ChartKind::Bar, "SupplierName", {"Amount_T"}, 20},
        {"frmRptGoodsBuy_T", ChartKind::Bar, "GoodsName", {"Amount_T"}, 20},
        {"frmRptProfitTotal", ChartKind::Bar, "ItemName", {"Amount"}, 0},
    };
    // Each chart row is matched by module code against every def. A code with no def is skipped,
    // so this must run after every def is appended.
    for (const C &c : charts)
        for (ReportDef &d : defs)
            if (d.moduleCode == S(c.code))
                d.chart = ReportChart{c.kind, S(c.category), L(c.values), c.max};
}

// Returns the defs in menu order. Lines using out.last() or out[out.size() - 2] must directly
// follow the append they adjust, or they would change another report.
QList<ReportDef> makeDefs()
{
    QList<ReportDef> out;
    const QStringList four = L({"Quantity", "Amount", "TaxAmount", "Amount_T"});
    const QStringList three = L({"Amount", "TaxAmount", "Amount_T"});
    const QStringList qtyAmount = L({"Quantity", "Amount"});

    // Purchases.
    pair(out, "frmRptSupplier_T", "frmRptSupplier_D", "SupplierName", four,
         drillTo("frmRptSupplier_D", "SupplierId", "SupplierName", "供应商"), purchaseBillTypes());
    pair(out, "frmRptGoodsBuy_T", "frmRptGoodsBuy_D", "GoodsName", four,
         drillTo("frmRptGoodsBuy_D", "GoodsId", "GoodsName", "货品"), purchaseBillTypes());
    pair(out, "frmRptExeManBuy_T", "frmRptExeManBuy_D", "ExeManName", three,
         drillTo("frmRptExeManBuy_D", "ExeManId", "ExeManName", "业务员"), purchaseBillTypes());
    out << simple("frmRptBOrder_T", 10, "GoodsCode", L({"Quantity", "Amount"}));
    out << simple("frmRptBOrder_D", 10, "SupplierName", L({"Quantity", "NotTakeQty", "TakeQty"}));
    // out.last() is frmRptBOrder_D here; the summary above has no bill types.
    out.last().billTypes = L({"进货订单"});
    // kUntilToday tested on DeliveryDate: the alert lists orders due on or before today.
    out << simple("frmRptBOrderAlert", kUntilToday, "", {});
    out.last().dateColumn = S("s.DeliveryDate");
    out.last().billTypes = L({"进货订单"});
    out << simple("frmRptNotPay_Buy", 30, "SupplierName", L({"Amount", "TakeAmount", "NotPayAmount"}));
    out.last().billTypes = L({"进货开单"});
    out << simple("frmRptSupplierGoods_T", 30, "SupplierName", qtyAmount);
    out << simple("frmRptStoreGoods_BT", 30, "StoreName", qtyAmount);
    out << simple("frmRptExeManGoods_BT", 30, "ExeManName", qtyAmount);

    // Sales.
    pair(out, "frmRptClientSale_T", "frmRptClientSale_D", "ClientName", four,
         drillTo("frmRptClientSale_D", "ClientId", "ClientName", "客户", true), salesBillTypes());
    // pair appends the summary and then the detail, so size() - 2 is the summary just added.
    out[out.size() - 2].firstScreen = firstClientsByCode(200);
    pair(out, "frmRptGoodsSale_T", "frmRptGoodsSale_D", "GoodsName", four,
         drillTo("frmRptGoodsSale_D", "GoodsId", "GoodsName", "货品"), salesBillTypes());
    out[out.size() - 2].firstScreen = firstGoodsByCode(200, false);
    pair(out, "frmRptStoreSale_T", "frmRptStoreSale_D", "StoreName", four,
         drillTo("frmRptStoreSale_D", "StoreId", "StoreName", "仓库"), salesBillTypes());
    pair(out, "frmRptExeManSale_T", "frmRptExeManSale_D", "ExeManName",
         L({"Amount", "TaxAmount", "Amount_T", "CostAmount", "ProfitAmount"}),
         drillTo("frmRptExeManSale_D", "ExeManId", "ExeManName", "业务员"), salesBillTypes(), three);
    // Only the salesman summary shows cost and profit; its detail sums the three amount fields,
    // none of which is a cost field.
    out[out.size() - 2].costFields = L({"CostAmount", "ProfitAmount"});
    out << simple("frmRptSaleProfit_T", 30, "ClientName", L({"Quantity", "Amount", "CostAmount", "ProfitAmount"}));
    out.last().drill = drillTo("frmRptSaleProfit_D", "ClientId", "ClientName", "客户", true);
    out.last().costFields = L({"CostAmount", "ProfitAmount"});
    out.last().firstScreen = firstClientsByCode(200);
    out << simple("frmRptGoodsProfit_T", 30, "GoodsCode", L({"Quantity", "SAmount", "CostAmount", "ProfitAmount"}));
    // The goods-profit summary drills into the same detail as the client-profit summary, tested by
    // GoodsId instead of ClientId.
    out.last().drill = drillTo("frmRptSaleProfit_D", "GoodsId", "GoodsName", "货品", true);
    out.last().costFields = L({"CostAmount", "ProfitAmount"});
    out.last().firstScreen = firstGoodsByCode(200, false);
    out << simple("frmRptSaleProfit_D", 10, "GoodsName", L({"Quantity", "Amount", "CostAmount", "ProfitAmount"}));
    out.last().billTypes = salesBillTypes();
    out.last().costFields = L({"CPrice", "CostAmount", "ProfitAmount"});
    out << simple("frmRptSaleProfit_B", 30, "BillType", L({"Amount", "CostAmount", "ProfitAmount"}));
    // Ordered by date and number: the first week's bills at once.
    out.last().firstScreenDays = 7;
    out.last().billTypes = salesBillTypes();
    out.last().costFields = L({"CostAmount", "ProfitAmount"});
    out << simple("frmRptNotPay_Sale", 30, "ClientName", L({"Amount", "TakeAmount", "NotPayAmount"}));
    out.last().billTypes = L({"销售开单"});
    out << simple("frmRptGoodsType_T", 30, "TypeName", four);
    // A range of 0 days opens on today only.
    out << simple("frmRptSaleBill", 0, "BillNo", L({"Amount"}));
    out << simple("frmRptClientBuy_D", 10, "", {});
    out.last().dateColumn = S("s.BuyDate");
    out.last().billTypes = L({"客户购买登记"});
    out << simple("frmRptSOrder_D", 10, "ClientName", L({"Quantity", "TakeQty", "NotTakeQty"}));
    out.last().billTypes = L({"销售订单"});
    out << simple("frmRptSOrderAlert", kUntilToday, "", {});
    out.last().dateColumn = S("s.DeliveryDate");
    out.last().billTypes = L({"销售订单"});
    // Charges are listed by due date up to today, not by bill date.
    out << simple("frmRptChargeExpiry", kUntilToday, "BillDate", L({"TakeAmount", "ReturnAmount", "Amount"}));
    out.last().dateColumn = S("s.DueDate");
    out.last().billTypes = L({"销售开单"});
    out << simple("frmRptClientGoods_T", 30, "ClientName", qtyAmount);
    // Ordered by client and goods: every goods of the first clients.
    out.last().firstScreen = firstClientsByCode(20);
    out << simple("frmRptStoreGoods_ST", 30, "StoreName", qtyAmount);
    // Ordered by store and goods: the first store's first goods.
    out.last().firstScreen = firstByCode("s.StoreId", "B_Store", "StoreId", 1) + S(" and ") + firstGoodsByCode(200, false);
    out << simple("frmRptExeManGoods_ST", 30, "ExeManName", qtyAmount);
    // Ordered by salesman and goods: every goods of the first salesman.
    out.last().firstScreen = firstOrNoneByCode("s.ExeManId", "B_Employ", "EmployId", 1);

    // Stock.
    out << simple("frmRptStock_Curr", -1, "GoodsCode", L({"Quantity", "PackQty", "Amount", "SAmount", "Profit"}));
    out.last().costFields = L({"CPrice", "Amount", "Profit"});
    // Both stock-lack reports share one footer.
    for (const char *code : {"frmRptStockLack_T", "frmRptStockLack_D"})
        out << simple(code, -1, "GoodsCode", L({"Quantity", "DownQty", "LackQty"}));
    out << simple("frmRptStockOver_T", -1, "GoodsCode", L({"Quantity", "TopQty", "OverQty"}));
    out << simple("frmRptStockOver_D", -1, "GoodsCode", L({"Quantity", "TopQty"}));
    out << simple("frmRptMove_T", 30, "OutStoreName", qtyAmount);
    // Built directly because the move detail tests d.GoodsId, not s.GoodsId.
    out.last().drill = ReportDrill{S("frmRptMove_D"), S("GoodsId"), S("d.GoodsId"), S("GoodsName"), S("货品"), true};
    out << simple("frmRptMove_D", 10, "OutStoreName", qtyAmount);
    out.last().billTypes = L({"仓库调拨"});
    out << simple("frmRptGoodsStock", -1, "", {});
    // The stock pivot view is rewritten for the current stores before it opens.
    out.last().pivotByStore = true;
    out << simple("frmRptCheckStock_T", 30, "StoreName", qtyAmount);
    out.last().drill = ReportDrill{S("frmRptCheckStock_D"), S("GoodsId"), S("d.GoodsId"), S("GoodsName"), S("货品"), true};
    out << simple("frmRptJobNoAlarm", kUntilToday, "GoodsCode", L({"Quantity"}));
    out.last().dateColumn = S("s.ValidDate");
    // The range runs up to 30 days after today on ValidDate, so goods expiring within a month are
    // listed.
    out.last().daysAhead = 30;
    out << simple("frmRptCheckStock_D", 10, "", {});
    out.last().billTypes = L({"库存盘点"});
    out << simple("frmRptStockInOut_T", 30, "", {});
    out << simple("frmRptStockInOut_D", 10, "", {});
    out.last().billTypes = L({"其他入库", "其他出库"});
    out.last().costFields = L({"CPrice", "Amount"});
    out << simple("frmRptDrawMaterial_T", 30, "", {});
    out << simple("frmRptDrawMaterial_D", 10, "", {});
    out.last().billTypes = L({"领料单"});
    out << simple("frmRptInOutItem_T", 30, "GoodsName",
                  L({"StockQty_S", "BuyQty", "BReturnQty", "Sale1Qty", "Sale2Qty", "SReturnQty", "CheckQty", "MoveInQty",
                     "MoveOutQty", "CombineAddQty", "CombineDecQty", "DisassembleAddQty", "DisassembleDecQty", "OtherInQty",
                     "OtherOutQty", "StockQty_E"}));
    // The view binds the date range itself, because the opening and closing stock need the range's
    // start and end.
    out.last().rangeInView = true;
    // Only stock goods (IsStock = 1) make the first screen.
    out.last().firstScreen = firstGoodsByCode(200, true);
    out << simple("frmRptGoodsInOut_T", 30, "GoodsName",
                  L({"StockQty_S", "InQty", "OutQty", "StockQty_E", "StockAmt_S", "InAmount", "OutAmount", "StockAmt_E"}));
    out.last().rangeInView = true;
    out.last().drill = ReportDrill{S("frmRptGoodsInOut_D"), S("GoodsId"), S("g.GoodsId"), S("GoodsName"), S("货品"), true};
    out.last().costFields = L({"CPrice", "StockAmt_S", "InAmount", "OutAmount", "StockAmt_E"});
    out.last().firstScreen = firstGoodsByCode(200, true);
    out << simple("frmRptGoodsInOut_D", 10, "", {});
    out.last().rangeInView = true;
    out.last().billTypes = stockBillTypes();
    // Ordered by goods with running balances: every row is read and sorted
    // before the first; the first screen shows the first goods by code.
    out.last().firstScreen = firstGoodsByCode(20, true);
    out.last().costFields = L({"InAmount", "OutAmount"});

    // Finance.
    out << simple("frmRptPay_T", 30, "SupplierName", L({"Amount_Start", "Amount_Add", "Amount_Dec", "Amount_End"}));
    out.last().rangeInView = true;
    // The supplier detail tests the view's p alias, so drillTo cannot build this drill.
    out.last().drill = ReportDrill{S("frmRptPayDetail"), S("SupplierId"), S("p.SupplierId"), S("SupplierName"), S("供应商"), true};
    out << simple("frmRptPayDetail", 10, "", {});
    out.last().rangeInView = true;
    out.last().billTypes = L({"进货开单", "进货退货", "进货付款"});
    out << simple("frmRptCharge_T", 30, "ClientName", L({"Amount_Start", "Amount_Add", "Amount_Dec", "Amount_End"}));
    out.last().rangeInView = true;
    out.last().drill = ReportDrill{S("frmRptChargeDetail"), S("ClientId"), S("p.ClientId"), S("ClientName"), S("客户"), true};
    out << simple("frmRptChargeDetail", 10, "ClientName", L({"SAmount", "RAmount", "CAmount"}));
    out.last().rangeInView = true;
    out.last().billTypes = L({"销售开单", "销售退货", "销售收款"});
    out << simple("frmRptBank_T", 30, "BankName", L({"Amount_Start", "Amount_Add", "Amount_Dec", "Amount_End"}));
    out.last().rangeInView = true;
    out.last().drill = ReportDrill{S("frmRptBank_D"), S("BankId"), S("p.BankId"), S("BankName"), S("帐户"), true};
    out << simple("frmRptBank_D", 10, "", {});
    out.last().rangeInView = true;
    // The bank detail covers every bill type that moves an account, in or out.
    out.last().billTypes = L({"进货付款", "进货退货", "费用开支", "销售收款", "现款销售", "销售退货", "其它收入", "帐户转出", "帐户转入"});
    out << simple("frmRptProfitTotal", 30, "", {});
    out.last().rangeInView = true;
    out << simple("frmRptExpense_T", 30, "ExpenseName", L({"Amount"}));
    out << simple("frmInCome_T", 30, "InComeName", L({"Amount"}));

    // Tills and member cards.
    const QStringList tillSums = L({"Amount", "RealAmount", "OAmount", "CardAmount1", "CardAmount2", "CardAmount3"});
    // The operator and machine reports add the discount sums; the class report keeps only the till
    // sums.
    out << simple("frmPosOperator_T", 0, "OperatorName", tillSums + L({"DisAmount", "MembDisAmount"}));
    out << simple("frmRptPosMachine_T", 0, "MachineCode", tillSums + L({"DisAmount", "MembDisAmount"}));
    out << simple("frmRptClassNo_T", 0, "ClassCode", tillSums);
    out << simple("frmRptPOSDiscount_T", 10, "OperatorName", L({"SAmount", "RAmount", "DAmount"}));
    // A cashier row stands for a cashier and a discount rate. The detail tests both s.OperatorId
    // and a.Discount, the rate within half a millionth.
    out.last().drill = ReportDrill{S("frmRptPosSale_D"), S("OperatorId"), S("s.OperatorId"), S("OperatorName"),
                                   S("收银员"), true, S("Discount"), S("a.Discount"), S("折扣率")};
    out << simple("frmRptPosSale_D", 10, "BillNo", L({"Quantity", "Amount", "CAmount", "PAmount"}));
    out.last().billTypes = L({"POS销售"});
    out.last().costFields = L({"CAmount", "PAmount"});
    out << simple("frmRptVIPCard_D", 0, "BillDate", L({"Amount"}));
    out << simple("frmRptVIPCard_T", 30, "CardNo", L({"Amount"}));
    out << simple("frmRptVIPCard_T2", 30, "Operator", L({"Amount"}));
    out << simple("frmRptInsiderSale_T", 30, "InsiderCode", L({"Amount"}));
    out.last().drill = ReportDrill{S("frmRptInsiderSale_D"), S("CardID"), S("v.CardID"), S("HolderName"), S("会员姓名"), true};
    out << simple("frmRptInsiderSale_D", 0, "InsiderCode", L({"Quantity", "Amount"}));
    // The charts attach by module code, so this runs after the last report is appended.
    addCharts(out);
    return out;
}

} // namespace

const QStringList &purchaseBillTypes()
{
    // Built once on first use and shared by reference with every pair that passes it.
    static const QStringList t = L({"进货开单", "进货退货"});
    return t;
}

const QStringList &salesBillTypes()
{
    static const QStringList t = L({"销售开单", "现款销售", "销售退货"});
    return t;
}

const QStringList &stockBillTypes()
{
    // Every bill type that moves stock, and so every bill type the goods in/out detail opens.
    static const QStringList t = L({"进货开单", "进货退货", "销售开单", "现款销售", "销售退货", "库存盘点", "仓库调入",
                                    "仓库调出", "组装减少", "组装增加", "拆卸增加", "拆卸减少", "领料单", "其他入库",
                                    "其他出库"});
    return t;
}

const QList<ReportDef> &reportDefs()
{
    // Initialised once on first call, with thread-safe initialisation of statics. The list is
    // never changed afterwards, so references and pointers into it stay valid for the whole run.
    static const QList<ReportDef> all = makeDefs();
    return all;
}

const ReportDef *reportDef(const QString &moduleCode)
{
    // Exact, case-sensitive comparison; the first match in menu order is returned as a pointer
    // into the static list.
    for (const ReportDef &d : reportDefs())
        if (d.moduleCode == moduleCode)
            return &d;
    return nullptr;
}

QString billFormOfType(const QString &billType)
{
    // Several texts share a form: the three store-move texts open frmMove, and the four combine
    // and disassemble texts open frmCombine.
    static const char *table[][2] = {
        {"进货开单", "frmBuy"},       {"进货退货", "frmBReturn"},   {"销售开单", "frmSale1"},
        {"现款销售", "frmSale2"},     {"销售退货", "frmSReturn"},   {"库存盘点", "frmCheck"},
        {"仓库调入", "frmMove"},      {"仓库调出", "frmMove"},      {"组装减少", "frmCombine"},
        {"组装增加", "frmCombine"},   {"拆卸增加", "frmCombine"},   {"拆卸减少", "frmCombine"},
        {"领料单", "frmDrawItem"},    {"其他入库", "frmStockInOut"}, {"其他出库", "frmStockInOut"},
        {"进货付款", "frmPay"},       {"费用开支", "frmExpense"},   {"销售收款", "frmCharge"},
        {"其它收入", "frmIncome"},    {"帐户转出", "frmBankInOut"}, {"帐户转入", "frmBankInOut"},
        {"仓库调拨", "frmMove"},      {"进货订单", "frmBOrder"},    {"销售订单", "frmSOrder"},
        {"客户购买登记", "frmClientBuy"}, {"POS销售", "frmPosBill"},
    };
    // The text is trimmed before comparison, so a BillType padded with spaces still finds its
    // form.
    const QString t = billType.trimmed();
    for (const auto &row : table)
        if (t == S(row[0]))
            return S(row[1]);
    return {};
}

} // namespace zg::reports
