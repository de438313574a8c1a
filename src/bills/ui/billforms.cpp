#include "billforms.h"

#include "bills/ui/stockforms.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/decimal.h"
#include "db/showmsg.h"
#include "framework/lookup.h"
#include "framework/ui/billopener.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/gridmodel.h"
#include "framework/ui/modules.h"

#include <memory>

namespace zg::bills {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

using Finder = bool (*)(db::Connection &, const QString &, const QString &, framework::RowSet &);

/// A head look-up over a master table: the chooser of `find` with nothing
/// typed; the chosen record's id (`idColumn`), code and name.
framework::EditField headLookup(const char *field, const char *caption, const char *idField, Finder find,
                                const char *idColumn, int column)
{
    framework::EditField f = framework::EditField::of(S(field), S(caption), framework::EditKind::Lookup);
    f.idField = S(idField);
    f.column = column;
    const QString id = S(idColumn);
    f.pick = [find, id](QWidget *, db::Connection &c) -> std::optional<framework::LookupChoice> {
        framework::RowSet found;
        if (!find(c, S("Code"), QString(), found) || found.rowCount() == 0)
            return std::nullopt;
        return framework::LookupChoice{found.value(0, id), found.value(0, S("Code")).toString().trimmed(),
                                       found.value(0, S("Name")).toString().trimmed()};
    };
    return f;
}

bool findClient(db::Connection &c, const QString &, const QString &text, framework::RowSet &out)
{
    return framework::FindClient(c, text, out);
}

framework::EditField column(framework::EditField f, int column)
{
    f.column = column;
    return f;
}

} // namespace

TfrmBuy::TfrmBuy(QWidget *parent) : TfrmBill(parent)
{
    setObjectName(S("frmBuy"));
    setModuleCode(S("frmBuy"));
    setViewId(S("frmBuy"));
    setWindowTitle(S("进货单"));
    setBillKind(S("Buy"));
    setTitle(S("进 货 单"));
    setHeadFields({
        headLookup("SupplierName", "供 应 商：", "SupplierId", framework::FindSupplier, "SupplierId", 1),
        headLookup("StoreName", "进货仓库：", "StoreId", framework::FindStore, "StoreId", 1),
        headLookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 2),
        column(framework::EditField::of(S("Memo"), S("备　　注：")), 2),
    });
}

void TfrmBuy::LineCalculated(int row)
{
    const framework::RowSet &rows = *grid()->rowSet();
    if (!rows.hasColumn(S("SAmount")) || !rows.hasColumn(S("PAmount")) || !rows.hasColumn(S("SPrice1")))
        return;
    const Qty q = Qty::fromDb(rows.value(row, S("Quantity")));
    const Money retail = (q * Price::fromDb(rows.value(row, S("SPrice1")))).toCents();
    const Money margin = retail - Money::fromDb(rows.value(row, S("Amount")));
    framework::GridModel *m = grid()->gridModel();
    framework::GridModel::HookGuard quiet(*m);
    m->setValue(row, S("SAmount"), retail.toDb());
    m->setValue(row, S("PAmount"), margin.toDb());
}

TfrmSale1::TfrmSale1(QWidget *parent) : TfrmBill(parent)
{
    setObjectName(S("frmSale1"));
    setModuleCode(S("frmSale1"));
    setViewId(S("frmSale1"));
    setWindowTitle(S("销售单"));
    setBillKind(S("Sale1"));
    setTitle(S("销 售 单"));
    setHeadFields({
        headLookup("ClientName", "客　　户：", "ClientId", findClient, "ClientId", 1),
        headLookup("StoreName", "出货仓库：", "StoreId", framework::FindStore, "StoreId", 1),
        headLookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 2),
        column(framework::EditField::of(S("TermDays"), S("收款期限：")), 2),
        column(framework::EditField::of(S("Memo"), S("备　　注：")), 2),
    });
}

namespace {

framework::EditField plain(const char *field, const char *caption, int col,
                           framework::EditKind kind = framework::EditKind::Auto)
{
    return column(framework::EditField::of(S(field), S(caption), kind), col);
}

/// The money fields of returns and cash sales: how and into which account.
QList<framework::EditField> moneyFields(int col)
{
    return {headLookup("PayTypeName", "收款方式：", "PayTypeId", framework::FindPayType, "PayTypeId", col),
            headLookup("BankName", "收款帐户：", "BankId", framework::FindBank, "BankId", col),
            plain("CheckNo", "票　　号：", col)};
}

} // namespace

TfrmBOrder::TfrmBOrder(QWidget *parent) : TfrmBill(parent)
{
    setObjectName(S("frmBOrder"));
    setModuleCode(S("frmBOrder"));
    setViewId(S("frmBOrder"));
    setWindowTitle(S("进货订单"));
    setBillKind(S("BOrder"));
    setTitle(S("进 货 订 单"));
    setHeadFields({
        headLookup("SupplierName", "供 应 商：", "SupplierId", framework::FindSupplier, "SupplierId", 1),
        plain("DeliveryDate", "交货日期：", 1),
        plain("DPlace", "交货地点：", 1),
        headLookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 2),
        headLookup("DptName", "部　　门：", "DptId", framework::FindDepartment, "DptId", 2),
        plain("IsEnd", "订单终止执行", 2, framework::EditKind::Check),
        plain("Memo", "备　　注：", 2),
    });
}

void TfrmBOrder::NewBillDefaults()
{
    for (const char *f : {"IsEnd", "IsFinish", "IsSent", "IsChecked"})
        setHeadValue(S(f), 0);
}

TfrmBReturn::TfrmBReturn(QWidget *parent) : TfrmBuy(parent)
{
    setObjectName(S("frmBReturn"));
    setModuleCode(S("frmBReturn"));
    setViewId(S("frmBReturn"));
    setWindowTitle(S("进货退货"));
    setBillKind(S("BReturn"));
    setTitle(S("进 货 退 货 单"));
    setHeadFields(QList<framework::EditField>{
                      headLookup("SupplierName", "供 应 商：", "SupplierId", framework::FindSupplier, "SupplierId", 1),
                      headLookup("StoreName", "出货仓库：", "StoreId", framework::FindStore, "StoreId", 1),
                      headLookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 1),
                      plain("IsRCash", "退现款", 2, framework::EditKind::Check)}
                  + moneyFields(2) + QList<framework::EditField>{plain("Memo", "备　　注：", 3)});
}

void TfrmBReturn::NewBillDefaults()
{
    setHeadValue(S("IsRCash"), 1);
}

TfrmSOrder::TfrmSOrder(QWidget *parent) : TfrmBill(parent)
{
    setObjectName(S("frmSOrder"));
    setModuleCode(S("frmSOrder"));
    setViewId(S("frmSOrder"));
    setWindowTitle(S("销售订单"));
    setBillKind(S("SOrder"));
    setTitle(S("销 售 订 单"));
    setHeadFields({
        headLookup("ClientName", "客　　户：", "ClientId", findClient, "ClientId", 1),
        plain("DeliveryDate", "交货日期：", 1),
        plain("DPlace", "交货地点：", 1),
        headLookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 2),
        plain("IsEnd", "订单终止执行", 2, framework::EditKind::Check),
        plain("Memo", "备　　注：", 2),
    });
}

void TfrmSOrder::NewBillDefaults()
{
    for (const char *f : {"IsEnd", "IsFinish", "IsSent", "IsChecked"})
        setHeadValue(S(f), 0);
}

TfrmSale2::TfrmSale2(QWidget *parent) : TfrmBill(parent)
{
    setObjectName(S("frmSale2"));
    setModuleCode(S("frmSale2"));
    setViewId(S("frmSale2"));
    setWindowTitle(S("现款销售单"));
    setBillKind(S("Sale2"));
    setTitle(S("现 款 销 售 单"));
    setHeadFields(QList<framework::EditField>{
                      headLookup("ClientName", "客　　户：", "ClientId", findClient, "ClientId", 1),
                      headLookup("StoreName", "出货仓库：", "StoreId", framework::FindStore, "StoreId", 1),
                      headLookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 1)}
                  + moneyFields(2) + QList<framework::EditField>{plain("Memo", "备　　注：", 3)});
}

void TfrmSale2::NewBillDefaults()
{
    // The walk-in client, who every cash sale without a named client is for.
    if (!connection())
        return;
    try {
        const QVariant name = connection()->scalar(S("SELECT Name FROM B_Client WHERE ClientId = 1"));
        if (!name.isNull()) {
            setHeadValue(S("ClientId"), 1);
            setHeadValue(S("ClientName"), name.toString().trimmed());
        }
    } catch (const db::DbError &) {
        // The operator chooses the client.
    }
}

TfrmSReturn::TfrmSReturn(QWidget *parent) : TfrmBill(parent)
{
    setObjectName(S("frmSReturn"));
    setModuleCode(S("frmSReturn"));
    setViewId(S("frmSReturn"));
    setWindowTitle(S("销售退货"));
    setBillKind(S("SReturn"));
    setTitle(S("销 售 退 货 单"));
    setHeadFields(QList<framework::EditField>{
                      headLookup("ClientName", "客　　户：", "ClientId", findClient, "ClientId", 1),
                      headLookup("StoreName", "进货仓库：", "StoreId", framework::FindStore, "StoreId", 1),
                      headLookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 1),
                      plain("IsRCash", "退现款", 2, framework::EditKind::Check)}
                  + moneyFields(2) + QList<framework::EditField>{plain("Memo", "备　　注：", 3)});
}

void TfrmSReturn::NewBillDefaults()
{
    setHeadValue(S("IsRCash"), 1);
}

void registerBillForms()
{
    framework::Modules::add(S("frmBuy"), [](QWidget *p) { return new TfrmBuy(p); });
    framework::Modules::add(S("frmSale1"), [](QWidget *p) { return new TfrmSale1(p); });
    framework::Modules::add(S("frmBOrder"), [](QWidget *p) { return new TfrmBOrder(p); });
    framework::Modules::add(S("frmBReturn"), [](QWidget *p) { return new TfrmBReturn(p); });
    framework::Modules::add(S("frmSOrder"), [](QWidget *p) { return new TfrmSOrder(p); });
    framework::Modules::add(S("frmSale2"), [](QWidget *p) { return new TfrmSale2(p); });
    framework::Modules::add(S("frmSReturn"), [](QWidget *p) { return new TfrmSReturn(p); });
    registerStockForms();
    framework::setBillOpener([](const QString &module, const QString &billNo, db::Connection *c, QWidget *parent) {
        if (!framework::Modules::isBuilt(module))
            return false; // the caller says so
        std::unique_ptr<framework::TfrmCommonBase> form(framework::Modules::create(module, c, parent));
        if (auto *bill = dynamic_cast<TfrmBillBase *>(form.get()))
            bill->setKeyValue(billNo);
        form->exec();
        return true;
    });
}

} // namespace zg::bills
