#include "tfrmmain.h"

#include "app/accountregistry.h"
#include "app/appcontext.h"
#include "app/ui/dialogs.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmcommonbase.h"
#include "masterdata/findcodes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace zg::app {

namespace {

const QString kQuitQuestion = QStringLiteral("您真的要退出系统吗？");
const QString kHelpPage = QStringLiteral(":/app/help.html");
const QUrl kWebsite(QStringLiteral("https://zhanggui.example.org/"));

// Titles of the menus that follow the account set's state.
const QString kMenuSystem = QStringLiteral("系统维护(&S)");
const QString kMenuBuy = QStringLiteral("进货管理(&I)");
const QString kMenuSale = QStringLiteral("销售管理(&O)");
const QString kMenuStock = QStringLiteral("库存管理(&D)");
const QString kMenuProduction = QStringLiteral("生产管理");
const QString kMenuPos = QStringLiteral("POS收银管理");

// ------------------------------------------------------------------ menus

enum class Command {
    Module,           ///< opens the module `target`
    Tool,             ///< opens the form registered under `target` (no module code of its own)
    ChangeOperator,
    SwitchAccountSet,
    MakeFindCode,
    Quit,
    Help,
    Website,
    About,
    Separator,
};

/// One menu entry. A module entry needs only its caption and module code.
struct Entry
{
    const char *caption;
    const char *target = "";
    Command command = Command::Module;
    const char *submenu = nullptr; ///< entry of this submenu of the menu
    int key = 0;                   ///< shortcut
    bool hidden = false;           ///< toggled by Ctrl+Alt+Shift+S
};

struct MenuDef
{
    const char *title;
    std::vector<Entry> entries;
};

const Entry kSeparator{"-", "", Command::Separator};

Entry command(const char *caption, Command c, int key = 0)
{
    return {caption, "", c, nullptr, key};
}

Entry tool(const char *caption, const char *key, bool hidden = false)
{
    return {caption, key, Command::Tool, nullptr, 0, hidden};
}

Entry sub(const char *submenu, const char *caption, const char *code)
{
    return {caption, code, Command::Module, submenu};
}

/// Every menu of the main window in order, with its entries in order.
const std::vector<MenuDef> &menuDefs()
{
    static const std::vector<MenuDef> defs{
        {"系统维护(&S)",
         {{"操作员及权限", "frmOperator"},
          {"口令设置", "frmChangePass"},
          command("更换操作员", Command::ChangeOperator),
          kSeparator,
          {"操作日志", "frmSystemLog"},
          {"短信收发", "frmMobileMessage"},
          kSeparator,
          command("切换帐套", Command::SwitchAccountSet),
          {"帐套参数", "frmAccountInfo"},
          tool("帐套清空", "frmClearData"),
          tool("数据清理", "frmDelBillData"),
          kSeparator,
          {"数据备份", "frmBackupDB"},
          {"数据恢复", "frmRestoreDB"},
          tool("数据字典编辑", "SysView", true),
          tool("导出系统数据", "ExportSysData", true),
          {"导入备份数据", "frmExportAccount"},
          kSeparator,
          command("退出系统", Command::Quit)}},
        {"基本资料(&B)",
         {{"供应商资料", "frmSupplier"},
          {"客户资料", "frmClient"},
          {"仓库资料", "frmStore"},
          {"货品资料", "frmGoods"},
          {"其他出入库类型", "frmSIOType"},
          kSeparator,
          {"地区资料", "frmArea"},
          {"客户类别", "frmClientType"},
          {"仓库类别", "frmStoreType"},
          {"货品类别", "frmGoodsType"},
          kSeparator,
          {"部门资料", "frmDepartment"},
          {"员工资料", "frmEmploy"},
          {"收付款方式", "frmPayType"},
          {"现金银行", "frmBank"},
          {"收入支出类别", "frmIEType"},
          kSeparator,
          {"条码标签打印", "frmPrintBarCode"},
          command("生成拼音码", Command::MakeFindCode),
          {"导入基础数据", "frmImportBaseData"}}},
        {"进货管理(&I)",
         {{"进货订单", "frmBOrder"},
          {"进货开单", "frmBuy"},
          {"进货退货", "frmBReturn"},
          {"进货付款", "frmPay"},
          kSeparator,
          {"供应商供货汇总表", "frmRptSupplier_T"},
          {"供应商供货明细表", "frmRptSupplier_D"},
          {"商品采购汇总表", "frmRptGoodsBuy_T"},
          {"商品采购明细表", "frmRptGoodsBuy_D"},
          {"业务员采购汇总表", "frmRptExeManBuy_T"},
          {"业务员采购明细表", "frmRptExeManBuy_D"},
          kSeparator,
          {"进货订单汇总表", "frmRptBOrder_T"},
          {"进货订单完成情况", "frmRptBOrder_D"},
          {"进货订单到期报警", "frmRptBOrderAlert"},
          kSeparator,
          {"应付款帐簿", "frmRptPay_T"},
          {"应付帐薄明细", "frmRptPayDetail"},
          {"进货未付单据", "frmRptNotPay_Buy"}}},
        {"销售管理(&O)",
         {{"销售订单", "frmSOrder"},
          {"销售开单", "frmSale1"},
          {"现款销售", "frmSale2"},
          {"销售退货", "frmSReturn"},
          {"销售收款", "frmCharge"},
          kSeparator,
          {"零售定价", "frmRetailPrice"},
          {"客户促销", "frmClientPrice"},
          sub("售后服务", "客户购买登记", "frmClientBuy"),
          sub("售后服务", "客户购买登记明细表", "frmRptClientBuy_D"),
          kSeparator,
          {"客户销售汇总表", "frmRptClientSale_T"},
          {"客户销售明细表", "frmRptClientSale_D"},
          {"商品销售类别汇总表", "frmRptGoodsType_T"},
          {"商品销售汇总表", "frmRptGoodsSale_T"},
          {"商品销售明细表", "frmRptGoodsSale_D"},
          {"业务员销售汇总表", "frmRptExeManSale_T"},
          {"业务员销售明细表", "frmRptExeManSale_D"},
          {"仓库销售汇总表", "frmRptStoreSale_T"},
          {"仓库销售明细表", "frmRptStoreSale_D"},
          kSeparator,
          {"货品销售毛利汇总表", "frmRptGoodsProfit_T"},
          {"客户销售毛利汇总表", "frmRptSaleProfit_T"},
          {"销售毛利明细表", "frmRptSaleProfit_D"},
          {"销售按单毛利", "frmRptSaleProfit_B"},
          kSeparator,
          {"销售未收单据", "frmRptNotPay_Sale"},
          {"销售订单完成情况", "frmRptSOrder_D"},
          {"销售订单超期报警", "frmRptSOrderAlert"},
          kSeparator,
          {"应收款帐簿", "frmRptCharge_T"},
          {"应收帐簿明细", "frmRptChargeDetail"},
          {"收款汇总表", "frmRptSaleBill"},
          {"超期应收款报警", "frmRptChargeExpiry"}}},
        {"生产管理",
         {{"组装模型(配料单)", "frmMMaterial"},
          {"生产计划单", "frmPPlan"},
          {"领料单", "frmDrawItem"},
          kSeparator,
          {"货品组装", "frmCombine"},
          {"货品拆卸", "frmDisassembly"}}},
        {"库存管理(&D)",
         {{"仓库调拨单", "frmMove"},
          {"库存盘点", "frmCheck"},
          {"其他出入库", "frmStockInOut"},
          kSeparator,
          {"领料单", "frmDrawItem"},
          {"组装模型(配料单)", "frmMMaterial"},
          {"货品组装", "frmCombine"},
          {"货品拆卸", "frmDisassembly"},
          kSeparator,
          {"当前库存明细表", "frmRptStock_Curr"},
          {"商品货位报表", "frmRptGoodsStock"},
          {"库存数量汇总表", "frmRptGoodsInOut_T"},
          {"库存数量明细表", "frmRptGoodsInOut_D"},
          {"盘点盈亏明细表", "frmRptCheckStock_D"},
          {"仓库调拨汇总表", "frmRptMove_T"},
          {"仓库调拨明细表", "frmRptMove_D"},
          {"其它出入库汇总表", "frmRptStockInOut_T"},
          {"其它出入库明细表", "frmRptStockInOut_D"},
          {"仓库领料汇总表", "frmRptDrawMaterial_T"},
          {"仓库领料明细表", "frmRptDrawMaterial_D"},
          kSeparator,
          {"商品保质期报警", "frmRptJobNoAlarm"},
          {"库存不足报警", "frmRptStockLack_T"},
          {"库存积压报警", "frmRptStockOver_T"}}},
        {"现金银行",
         {{"费用开支", "frmExpense"},
          {"其它收入", "frmIncome"},
          {"银行存取款", "frmBankInOut"},
          kSeparator,
          {"现金银行汇总表", "frmRptBank_T"},
          {"现金银行明细表", "frmRptBank_D"},
          {"费用汇总表", "frmRptExpense_T"},
          {"其它收入汇总表", "frmInCome_T"}}},
        {"财务管理",
         {{"付款单", "frmPay"},
          {"收款单", "frmCharge"},
          kSeparator,
          {"应付款帐簿", "frmRptPay_T"},
          {"应收款帐簿", "frmRptCharge_T"},
          {"经营情况表(利润表)", "frmRptProfitTotal"}}},
        {"POS收银管理",
         {{"POS机资料", "frmPosMachine"},
          {"班次资料", "frmPosClassNo"},
          {"收银员资料", "frmPosOperator"},
          {"收银员权限设置", "frmPosRightSet"},
          {"前台收银设置", "frmPosOptions"},
          kSeparator,
          sub("会员管理", "会员资料管理", "frmVIPCards"),
          sub("会员管理", "会员折扣设置", "frmAutoDiscount"),
          sub("会员管理", "更改会员密码", "frmVIPChangePass"),
          sub("会员管理", "会员卡充值", "frmVIPSaving"),
          sub("会员管理", "会员充值明细表", "frmRptVIPCard_D"),
          sub("会员管理", "会员充值汇总表", "frmRptVIPCard_T"),
          sub("会员管理", "操作员允值汇总表", "frmRptVIPCard_T2"),
          sub("会员管理", "会员消费明细表", "frmRptInsiderSale_D"),
          sub("会员管理", "会员消费汇总表", "frmRptInsiderSale_T"),
          {"购物券管理", "frmGoodsTicket"},
          {"POS单查询", "frmPosBill"},
          kSeparator,
          {"收银员销售汇总表", "frmPosOperator_T"},
          {"POS机销售汇总表", "frmRptPosMachine_T"},
          {"班次销售汇总", "frmRptClassNo_T"},
          {"收银员折扣销售汇总表", "frmRptPOSDiscount_T"},
          {"POS销售明细表", "frmRptPosSale_D"},
          {"POS销售分析", "frmPosSaleAnaly"},
          kSeparator,
          {"POS销售日结", "frmPosCloseoff"}}},
        {"经营分析",
         {{"客户/货品销售汇总表", "frmRptClientGoods_T"},
          {"仓库/货品销售汇总表", "frmRptStoreGoods_ST"},
          {"业务员/货品销售汇总表", "frmRptExeManGoods_ST"},
          kSeparator,
          {"供应商/货品进货汇总表", "frmRptSupplierGoods_T"},
          {"仓库/货品进货汇总表", "frmRptStoreGoods_BT"},
          {"业务员/货品进货汇总表", "frmRptExeManGoods_BT"},
          kSeparator,
          {"进销存一体表", "frmRptInOutItem_T"},
          {"经营日志", "frmHistoryBill"}}},
        {"帮助",
         {command("帮助", Command::Help, Qt::Key_F1),
          command("访问我们网站", Command::Website),
          kSeparator,
          command("关于...(&A)", Command::About)}},
    };
    return defs;
}

// ------------------------------------------------------------------ pictures

/// The pictures of the navigator buttons, drawn here so the program carries
/// no image files.
enum class Glyph { Order, Bill, Return, Money, Check, Transfer, Assemble, Person, Disk, DiskOut, Gear, Key, Expense, Income, Bank };

QIcon drawGlyph(Glyph g, const QColor &tint)
{
    const int s = 48;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Backdrop: a rounded tile in the page's colour.
    QLinearGradient bg(0, 0, 0, s);
    bg.setColorAt(0, tint.lighter(135));
    bg.setColorAt(1, tint);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(2, 2, s - 4, s - 4), 9, 9);

    const QPen line(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    auto sheet = [&p] {
        QPainterPath path;
        path.moveTo(14, 10);
        path.lineTo(29, 10);
        path.lineTo(35, 16);
        path.lineTo(35, 38);
        path.lineTo(14, 38);
        path.closeSubpath();
        p.drawPath(path);
    };
    auto arrow = [&p](QPointF from, QPointF to) {
        p.drawLine(from, to);
        const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
        const QPointF n(-d.y(), d.x());
        p.drawLine(to, to - d * 5 + n * 4);
        p.drawLine(to, to - d * 5 - n * 4);
    };
    auto coin = [&p](QPointF c, double r, const char *mark) {
        p.drawEllipse(c, r, r);
        QFont f = p.font();
        f.setPixelSize(int(r * 1.3));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, QString::fromUtf8(mark));
    };

    switch (g) {
    case Glyph::Order:
        sheet();
        for (int y : {19, 25, 31})
            p.drawLine(QPointF(19, y), QPointF(30, y));
        break;
    case Glyph::Bill:
        sheet();
        p.drawLine(QPointF(19, 20), QPointF(30, 20));
        coin(QPointF(27, 30), 6, "¥");
        break;
    case Glyph::Return:
        sheet();
        arrow(QPointF(30, 26), QPointF(18, 26));
        break;
    case Glyph::Money:
        coin(QPointF(24, 24), 13, "¥");
        break;
    case Glyph::Check:
        sheet();
        p.drawLine(QPointF(18, 25), QPointF(23, 30));
        p.drawLine(QPointF(23, 30), QPointF(31, 19));
        break;
    case Glyph::Transfer:
        arrow(QPointF(11, 18), QPointF(36, 18));
        arrow(QPointF(37, 30), QPointF(12, 30));
        break;
    case Glyph::Assemble:
        p.drawRect(QRectF(10, 24, 12, 12));
        p.drawRect(QRectF(26, 24, 12, 12));
        p.drawRect(QRectF(18, 10, 12, 12));
        break;
    case Glyph::Person:
        p.drawEllipse(QPointF(24, 17), 6, 6);
        p.drawArc(QRectF(12, 26, 24, 20), 0, 180 * 16);
        break;
    case Glyph::Disk:
    case Glyph::DiskOut:
        p.drawRoundedRect(QRectF(11, 26, 26, 11), 3, 3);
        if (g == Glyph::Disk)
            arrow(QPointF(24, 8), QPointF(24, 22));
        else
            arrow(QPointF(24, 22), QPointF(24, 8));
        break;
    case Glyph::Gear:
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(24, 24);
            p.rotate(45 * i);
            p.drawLine(QPointF(0, 9), QPointF(0, 14));
            p.restore();
        }
        p.drawEllipse(QPointF(24, 24), 8, 8);
        p.drawEllipse(QPointF(24, 24), 3, 3);
        break;
    case Glyph::Key:
        p.drawEllipse(QPointF(17, 24), 6, 6);
        p.drawLine(QPointF(23, 24), QPointF(38, 24));
        p.drawLine(QPointF(33, 24), QPointF(33, 30));
        p.drawLine(QPointF(37, 24), QPointF(37, 29));
        break;
    case Glyph::Expense:
        coin(QPointF(20, 26), 9, "¥");
        arrow(QPointF(32, 14), QPointF(38, 34));
        break;
    case Glyph::Income:
        coin(QPointF(20, 26), 9, "¥");
        arrow(QPointF(38, 34), QPointF(32, 14));
        break;
    case Glyph::Bank:
        p.drawLine(QPointF(10, 18), QPointF(24, 9));
        p.drawLine(QPointF(24, 9), QPointF(38, 18));
        p.drawLine(QPointF(10, 18), QPointF(38, 18));
        for (int x : {15, 24, 33})
            p.drawLine(QPointF(x, 22), QPointF(x, 33));
        p.drawLine(QPointF(10, 37), QPointF(38, 37));
        break;
    }
    return QIcon(pm);
}

/// The band across the top of the window: painted, so that it scales with
/// the window and needs no picture file.
class TitleBand : public QWidget
{
public:
    explicit TitleBand(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("imgTitle"));
        setFixedHeight(76);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient bg(0, 0, width(), 0);
        bg.setColorAt(0, QColor(0x15, 0x3e, 0x75));
        bg.setColorAt(0.6, QColor(0x2a, 0x6f, 0xb0));
        bg.setColorAt(1, QColor(0x5c, 0xa8, 0xd8));
        p.fillRect(rect(), bg);

        // Emblem: an abacus of three rods.
        const QRectF frame(18, 12, 52, 52);
        p.setPen(QPen(QColor(0xf5, 0xd0, 0x6b), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, 6, 6);
        p.drawLine(QPointF(frame.left(), 30), QPointF(frame.right(), 30));
        p.setPen(QPen(QColor(0xf5, 0xd0, 0x6b), 1.5));
        for (int i = 0; i < 3; ++i) {
            const double x = frame.left() + 13 + i * 13;
            p.drawLine(QPointF(x, frame.top() + 3), QPointF(x, frame.bottom() - 3));
            p.setBrush(QColor(0xf0, 0x7c, 0x3c));
            p.drawEllipse(QPointF(x, 22), 4.5, 3.5);
            for (int b = 0; b < 1 + (i + 1) % 3; ++b)
                p.drawEllipse(QPointF(x, 56 - b * 8), 4.5, 3.5);
            p.setBrush(Qt::NoBrush);
        }

        QFont big = font();
        big.setPixelSize(34);
        big.setBold(true);
        p.setFont(big);
        p.setPen(Qt::white);
        p.drawText(QRectF(84, 0, 120, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("掌柜"));
        QFont small = font();
        small.setPixelSize(17);
        p.setFont(small);
        p.setPen(QColor(0xdd, 0xea, 0xf7));
        p.drawText(QRectF(162, 4, 400, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("进销存管理系统"));
        QFont tiny = font();
        tiny.setPixelSize(12);
        p.setFont(tiny);
        p.drawText(rect().adjusted(0, 0, -16, -8), Qt::AlignRight | Qt::AlignBottom,
                   QStringLiteral("版本 ") + QStringLiteral(ZG_VERSION));
    }
};

/// A text link of a navigator page: red with the hand cursor while pointed
/// at, black otherwise; a click runs its command.
class LinkLabel : public QLabel
{
public:
    LinkLabel(const QString &text, std::function<void()> run, QWidget *parent)
        : QLabel(text, parent), m_run(std::move(run))
    {
        setColour(Qt::black);
    }

protected:
    void enterEvent(QEnterEvent *) override
    {
        setColour(Qt::red);
        setCursor(Qt::PointingHandCursor);
    }
    void leaveEvent(QEvent *) override
    {
        setColour(Qt::black);
        unsetCursor();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QLabel::mouseReleaseEvent(e);
        if (rect().contains(e->position().toPoint()))
            m_run();
    }

private:
    void setColour(const QColor &c)
    {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, c);
        setPalette(pal);
    }
    std::function<void()> m_run;
};

// ------------------------------------------------------------------ navigator pages

struct ButtonDef
{
    const char *entry; ///< caption of the menu entry, also the button's text
    Glyph glyph;
};

struct LinkDef
{
    const char *text;
    const char *entry = nullptr; ///< menu entry when it differs from the text
};

struct PageDef
{
    const char *title;
    const char *menu;
    QColor tint;
    std::vector<ButtonDef> buttons;
    std::vector<LinkDef> links;
};

const std::vector<PageDef> &pageDefs()
{
    static const std::vector<PageDef> defs{
        {"进货管理",
         "进货管理(&I)",
         QColor(0x2e, 0x7d, 0x32),
         {{"进货订单", Glyph::Order}, {"进货开单", Glyph::Bill}, {"进货退货", Glyph::Return}, {"进货付款", Glyph::Money}},
         {{"商品进货明细表", "商品采购明细表"},
          {"商品进货汇总表", "商品采购汇总表"},
          {"供应商供货明细表"},
          {"供应商供货汇总表"},
          {"业务员进货明细表", "业务员采购明细表"},
          {"业务员进货汇总表", "业务员采购汇总表"},
          {"应付款帐簿"},
          {"进货订单完成情况"}}},
        {"销售管理",
         "销售管理(&O)",
         QColor(0x1f, 0x5f, 0xa8),
         {{"销售订单", Glyph::Order},
          {"销售开单", Glyph::Bill},
          {"销售退货", Glyph::Return},
          {"销售收款", Glyph::Money},
          {"现款销售", Glyph::Money}},
         {{"商品销售明细表"},
          {"商品销售汇总表"},
          {"客户销售明细表"},
          {"客户销售汇总表"},
          {"业务员销售明细表"},
          {"业务员销售汇总表"},
          {"应收款帐簿"},
          {"销售订单完成情况"}}},
        {"库存管理",
         "库存管理(&D)",
         QColor(0xb2, 0x6a, 0x00),
         {{"库存盘点", Glyph::Check}, {"仓库调拨单", Glyph::Transfer}, {"货品组装", Glyph::Assemble}},
         {{"库存数量明细表"}, {"库存数量汇总表"}, {"商品货位报表"}, {"当前库存明细表"}, {"库存不足报警"}, {"库存积压报警"}}},
        {"财务管理",
         "财务管理",
         QColor(0x8e, 0x24, 0xaa),
         {{"付款单", Glyph::Money}, {"收款单", Glyph::Money}},
         {{"应收款帐簿"}, {"应付款帐簿"}}},
        {"现金银行",
         "现金银行",
         QColor(0x00, 0x83, 0x8f),
         {{"费用开支", Glyph::Expense}, {"其它收入", Glyph::Income}, {"银行存取款", Glyph::Bank}},
         {{"现金银行明细表"}, {"现金银行汇总表"}}},
        {"系统维护",
         "系统维护(&S)",
         QColor(0x54, 0x6e, 0x7a),
         {{"操作员及权限", Glyph::Person},
          {"数据备份", Glyph::Disk},
          {"数据恢复", Glyph::DiskOut},
          {"帐套参数", Glyph::Gear},
          {"口令设置", Glyph::Key}},
         {}},
    };
    return defs;
}

} // namespace

/// A label of the navigation bar: red with the hand cursor while pointed at,
/// back to its remembered colour when left; a click brings its page to the
/// front (the window recolours the labels).
struct TfrmMain::NavLabel : public QLabel
{
    NavLabel(const QString &text, std::function<void()> click, QWidget *parent)
        : QLabel(text, parent), onClick(std::move(click))
    {
        setAlignment(Qt::AlignCenter);
        setMinimumHeight(30);
        QFont f = font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() + 1);
        setFont(f);
        setColour(Qt::black);
    }
    void setColour(const QColor &c)
    {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, c);
        setPalette(pal);
    }
    QColor colour() const { return palette().color(QPalette::WindowText); }

    void enterEvent(QEnterEvent *) override
    {
        remembered = colour();
        setColour(Qt::red);
        setCursor(Qt::PointingHandCursor);
    }
    void leaveEvent(QEvent *) override
    {
        setColour(remembered);
        unsetCursor();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QLabel::mouseReleaseEvent(e);
        if (rect().contains(e->position().toPoint()) && onClick)
            onClick();
    }

    std::function<void()> onClick;
    QColor remembered = Qt::black;
};

TfrmMain::TfrmMain(db::Connection &shared, AccountRegistry &registry, QWidget *parent)
    : QMainWindow(parent), m_conn(shared), m_registry(registry), m_chooser(showAccountChooser), m_login(showUserLogin)
{
    setWindowTitle(QStringLiteral("掌柜 进销存管理系统"));
    setWindowIcon(QApplication::windowIcon());
    buildMenus();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TitleBand(central));
    layout->addWidget(buildNavigator(central), 1);
    setCentralWidget(central);

    // The working date: set at start-up from the server's date; a change of
    // the control is the only way it changes while the program runs.
    m_workDate = new QDateEdit(central);
    m_workDate->setObjectName(QStringLiteral("dtpWorkDate"));
    m_workDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_workDate->hide();
    if (appContext().WorkDate.isValid())
        m_workDate->setDate(appContext().WorkDate);
    connect(m_workDate, &QDateEdit::dateChanged, this, [](const QDate &d) { appContext().WorkDate = d; });

    const int widths[4] = {120, 250, 200, 50};
    for (int i = 0; i < 4; ++i) {
        m_status[i] = new QLabel(this);
        m_status[i]->setObjectName(QStringLiteral("stbPanel%1").arg(i));
        m_status[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(m_status[i], i == 3 ? 1 : 0);
    }
    m_status[0]->setText(QStringLiteral("系统状态：正常"));

    auto *hidden = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_S), this);
    connect(hidden, &QShortcut::activated, this, &TfrmMain::ToggleHiddenEntries);

    // The state after start-up: the POS menu and retail pricing offered,
    // production hidden, the bill menus enabled.
    m_menus.value(kMenuPos)->menuAction()->setVisible(true);
    m_menus.value(kMenuProduction)->menuAction()->setVisible(false);
    if (QAction *retail = commandAction(QStringLiteral("销售管理(&O)"), QStringLiteral("零售定价")))
        retail->setVisible(true);
    setAccountStarted(true);
    refreshStatusBar();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::buildMenus()
{
    for (const MenuDef &def : menuDefs()) {
        const QString title = QString::fromUtf8(def.title);
        QMenu *menu = menuBar()->addMenu(title);
        m_menus.insert(title, menu);
        QHash<QString, QMenu *> submenus;
        for (const Entry &e : def.entries) {
            if (e.command == Command::Separator) {
                menu->addSeparator();
                continue;
            }
            QMenu *target = menu;
            if (e.submenu) {
                const QString name = QString::fromUtf8(e.submenu);
                if (!submenus.contains(name))
                    submenus.insert(name, menu->addMenu(name));
                target = submenus.value(name);
            }
            const QString caption = QString::fromUtf8(e.caption);
            const QString code = QString::fromLatin1(e.target);
            QAction *a = target->addAction(caption);
            if (e.key)
                a->setShortcut(QKeySequence(e.key));
            a->setVisible(!e.hidden);
            if (e.hidden)
                m_hiddenEntries << a;
            if (e.command == Command::Module)
                a->setProperty("moduleCode", code);
            m_entries[title].insert(caption, a);

            switch (e.command) {
            case Command::Module:
                connect(a, &QAction::triggered, this, [this, code] { openModule(code); });
                break;
            case Command::Tool:
                connect(a, &QAction::triggered, this, [this, code, caption] { openTool(code, caption); });
                break;
            case Command::ChangeOperator:
                connect(a, &QAction::triggered, this, &TfrmMain::ChangeOperator);
                break;
            case Command::SwitchAccountSet:
                connect(a, &QAction::triggered, this, &TfrmMain::SwitchAccountSet);
                break;
            case Command::MakeFindCode:
                connect(a, &QAction::triggered, this, &TfrmMain::MakeFindCodes);
                break;
            case Command::Quit:
                connect(a, &QAction::triggered, this, &QWidget::close);
                break;
            case Command::Help:
                connect(a, &QAction::triggered, this, &TfrmMain::ShowHelp);
                break;
            case Command::Website:
                connect(a, &QAction::triggered, this, [] { QDesktopServices::openUrl(kWebsite); });
                break;
            case Command::About:
                connect(a, &QAction::triggered, this, &TfrmMain::ShowAbout);
                break;
            case Command::Separator:
                break;
            }
        }
    }
}

QWidget *TfrmMain::buildNavigator(QWidget *parent)
{
    auto *area = new QWidget(parent);
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *bar = new QWidget(area);
    bar->setObjectName(QStringLiteral("pnlNavigator"));
    bar->setFixedWidth(132);
    bar->setAutoFillBackground(true);
    QPalette barPal = bar->palette();
    barPal.setColor(QPalette::Window, QColor(0xe4, 0xec, 0xf5));
    bar->setPalette(barPal);
    auto *barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(6, 16, 6, 16);
    barLayout->setSpacing(10);

    m_pages = new QStackedWidget(area);
    m_pages->setObjectName(QStringLiteral("pgcNavigator"));

    const auto &pages = pageDefs();
    for (int i = 0; i < int(pages.size()); ++i) {
        const PageDef &def = pages[i];
        const QString menu = QString::fromUtf8(def.menu);
        auto *label = new NavLabel(QString::fromUtf8(def.title), [this, i] { selectNavLabel(i); }, bar);
        label->setObjectName(QStringLiteral("lblNav%1").arg(i));
        barLayout->addWidget(label);
        m_navLabels << label;

        auto *page = new QWidget(m_pages);
        page->setObjectName(QStringLiteral("page%1").arg(i));
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(28, 20, 28, 20);
        pageLayout->setSpacing(18);
        auto *heading = new QLabel(QString::fromUtf8(def.title), page);
        QFont hf = heading->font();
        hf.setPointSizeF(hf.pointSizeF() + 5);
        hf.setBold(true);
        heading->setFont(hf);
        QPalette hp = heading->palette();
        hp.setColor(QPalette::WindowText, def.tint);
        heading->setPalette(hp);
        pageLayout->addWidget(heading);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(16);
        for (const ButtonDef &b : def.buttons) {
            const QString caption = QString::fromUtf8(b.entry);
            QAction *entry = commandAction(menu, caption);
            Q_ASSERT(entry);
            auto *btn = new QToolButton(page);
            btn->setText(caption);
            btn->setIcon(drawGlyph(b.glyph, def.tint));
            btn->setIconSize(QSize(48, 48));
            btn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            btn->setAutoRaise(true);
            btn->setMinimumWidth(92);
            connect(btn, &QToolButton::clicked, entry, &QAction::trigger);
            buttons->addWidget(btn);
        }
        buttons->addStretch(1);
        pageLayout->addLayout(buttons);

        if (!def.links.empty()) {
            auto *links = new QGridLayout;
            links->setHorizontalSpacing(40);
            links->setVerticalSpacing(10);
            int n = 0;
            for (const LinkDef &l : def.links) {
                QAction *entry = commandAction(menu, QString::fromUtf8(l.entry ? l.entry : l.text));
                Q_ASSERT(entry);
                auto *link = new LinkLabel(QString::fromUtf8(l.text), [entry] { entry->trigger(); }, page);
                links->addWidget(link, n / 2, n % 2);
                ++n;
            }
            links->setColumnStretch(2, 1);
            pageLayout->addLayout(links);
        }
        pageLayout->addStretch(1);
        m_pages->addWidget(page);
    }
    barLayout->addStretch(1);
    auto *quit = new NavLabel(QStringLiteral("退出系统"), [this] { close(); }, bar);
    quit->setObjectName(QStringLiteral("lblQuit"));
    barLayout->addWidget(quit);

    // Qt lists no installed input methods and cannot hand one to a widget:
    // the platform's input-method framework switches them for the user. So
    // there is no input-method list here, and ImeName stays empty.

    row->addWidget(bar);
    row->addWidget(m_pages, 1);

    selectNavLabel(0);
    return area;
}

void TfrmMain::selectNavLabel(int index)
{
    if (m_lastNav >= 0 && m_lastNav != index) {
        m_navLabels[m_lastNav]->setColour(Qt::black);
        m_navLabels[m_lastNav]->remembered = Qt::black;
    }
    NavLabel *label = m_navLabels[index];
    label->setColour(Qt::blue);
    label->remembered = Qt::blue;
    m_lastNav = index;
    m_pages->setCurrentIndex(index);
}

QAction *TfrmMain::commandAction(const QString &menu, const QString &caption) const
{
    return m_entries.value(menu).value(caption);
}

QMenu *TfrmMain::topMenu(const QString &title) const
{
    return m_menus.value(title);
}

void TfrmMain::openModule(const QString &code)
{
    framework::Modules::open(code, &m_conn, this);
}

void TfrmMain::openTool(const QString &key, const QString &caption)
{
    // Tools have no module code of their own: no caption from the
    // dictionary, no log entries; they check the operator themselves.
    framework::TfrmCommonBase *f = framework::Modules::create(key, &m_conn, this);
    f->setWindowTitle(caption);
    f->exec();
    delete f;
}

void TfrmMain::setAccountStarted(bool started)
{
    m_accountStarted = started;
    for (const QString &title : {kMenuBuy, kMenuSale, kMenuStock})
        m_menus.value(title)->menuAction()->setEnabled(started);
}

void TfrmMain::refreshStatusBar()
{
    const AppContext &ctx = appContext();
    m_status[0]->setText(m_accountStarted ? QStringLiteral("帐套状态：已启用") : QStringLiteral("帐套状态：未启用"));
    m_status[1]->setText(QStringLiteral("当前帐套：") + ctx.AccSetName);
    m_status[2]->setText(QStringLiteral("当前操作员：") + ctx.OperatorName);
    m_status[3]->setText(ctx.WorkDate.toString(QStringLiteral("yyyy-MM-dd")));
}

void TfrmMain::ChangeOperator()
{
    AppContext &ctx = appContext();
    const QString code = ctx.OperatorCode;
    const QString name = ctx.OperatorName;
    if (!m_login || !m_login(m_conn, this)) {
        ctx.OperatorCode = code;
        ctx.OperatorName = name;
    }
    refreshStatusBar();
}

void TfrmMain::SwitchAccountSet()
{
    AppContext &ctx = appContext();
    const AppContext saved = ctx;
    const QString savedDb = m_conn.database();
    auto restore = [&] {
        ctx = saved;
        if (m_conn.database() != savedDb)
            m_conn.use(savedDb);
    };

    bool switched = false;
    try {
        if (m_chooser && m_chooser(m_conn, m_registry, this)) {
            const bool onDb = m_conn.database() == ctx.DBName || m_conn.use(ctx.DBName);
            switched = onDb && m_login && m_login(m_conn, this);
        }
    } catch (const db::DbError &) {
        restore();
        throw;
    }
    if (!switched) {
        restore();
        return;
    }
    setAccountStarted(ctx.AccountStatus != 0);
    refreshStatusBar();
}

void TfrmMain::MakeFindCodes()
{
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    statusBar()->showMessage(QStringLiteral("正在生成拼音码,请稍候 ..."));
    bool ok = false;
    try {
        ok = masterdata::RegenerateFindCodes(m_conn, &error);
    } catch (const db::DbError &e) {
        error = e.text();
    }
    statusBar()->clearMessage();
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowMsg(error, MsgKind::Info);
        return;
    }
    ShowMsg(QStringLiteral("生成拼音码完成！"), MsgKind::Info);
}

void TfrmMain::ToggleHiddenEntries()
{
    for (QAction *a : std::as_const(m_hiddenEntries))
        a->setVisible(!a->isVisible());
}

void TfrmMain::ShowHelp()
{
    if (!QFile::exists(kHelpPage)) {
        ShowMsg(QStringLiteral("帮助文件没有找到！"), MsgKind::Info);
        return;
    }
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("帮助"));
    auto *layout = new QVBoxLayout(&dlg);
    auto *browser = new QTextBrowser(&dlg);
    browser->setObjectName(QStringLiteral("txtHelp"));
    browser->setSource(QUrl(QStringLiteral("qrc") + kHelpPage));
    layout->addWidget(browser);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    dlg.resize(640, 520);
    dlg.exec();
}

void TfrmMain::ShowAbout()
{
    ShowMsgCaption(QStringLiteral("掌柜 进销存管理系统\n版本 %1").arg(QStringLiteral(ZG_VERSION)), MsgKind::Info,
                   QStringLiteral("关于"));
}

void TfrmMain::closeEvent(QCloseEvent *e)
{
    if (ConfirmMsg(kQuitQuestion, QStringLiteral("提示")))
        e->accept();
    else
        e->ignore();
}

} // namespace zg::app
