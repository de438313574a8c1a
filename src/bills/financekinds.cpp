// The money bills declared as data for the one engine (BillEngine):
// payments to suppliers and receipts from clients, settled by their style;
// expenses and other income over category lines; transfers between
// accounts.
#include "financekinds.h"

#include "bill.h"
#include "billkind.h"
#include "db/connection.h"
#include "financemessages.h"
#include "posting.h"
#include "postingerror.h"

#include <QSet>
#include <QSqlQuery>

namespace zg::bills {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

bool forward(Direction d)
{
    return d == Direction::Post;
}

bool sign(Direction d, bool add)
{
    return forward(d) ? add : !add;
}

/// What a settlement style moves for the bill's amount A, as a sign per
/// figure (−1, 0, +1): the partner's balance (payable / receivable), its
/// advance, and the account on the payment side (a receipt moves the
/// account the other way). `lines`: the style settles the bills its lines
/// name; `account`: an account is needed (2), moved when given (1) or not
/// touched (0).
struct Style
{
    const char *pay;
    const char *charge;
    int balance;
    int advance;
    int bank;
    bool lines;
    int account;
};

constexpr Style Styles[] = {
    {"应付款", "应收款", -1, 0, -1, true, 2},         {"预付款", "预收款", 0, +1, -1, false, 2},
    {"预付冲应付", "预收冲应收", -1, -1, 0, true, 0}, {"应付转预付", "应收转预收", +1, +1, 0, false, 0},
    {"直接付款", "直接收款", -1, 0, -1, false, 1},
};

const Style *styleOf(const QString &name)
{
    const QString n = name.trimmed();
    for (const Style &s : Styles)
        if (n == S(s.pay) || n == S(s.charge))
            return &s;
    return nullptr;
}

/// The names of one side of the settlement.
struct Side
{
    bool payment;
    const char *partnerColumn; ///< SupplierId / ClientId
    const char *styleColumn;   ///< PayStyle / ChargeStyle
    const char *openView;      ///< vPayBuyBill / vChargeSaleBill
    int takeSide;              ///< PostTakeAmount's side: 1 purchase, 2 sales
};

const Side PaySide{true, "SupplierId", "PayStyle", "vPayBuyBill", 1};
const Side ChargeSide{false, "ClientId", "ChargeStyle", "vChargeSaleBill", 2};

Money amountOf(const Bill &b)
{
    return b.head.money(S("Amount"));
}

void postBalance(Posting &p, const Side &side, const Bill &b, bool add, Money a)
{
    const QVariant partner = b.head.value(S(side.partnerColumn));
    if (side.payment)
        p.PostPayable(partner, add, a);
    else
        p.PostReceive(partner, add, a);
}

void postAdvance(Posting &p, const Side &side, const Bill &b, bool add, Money a)
{
    const QVariant partner = b.head.value(S(side.partnerColumn));
    if (side.payment)
        p.PostPrePay(partner, add, a);
    else
        p.PostPreReceive(partner, add, a);
}

/// After the settled amounts moved, each bill a line names must still be
/// settled within its total: between 0 and the total, whichever its sign.
/// Refuses the save inside its transaction, so two workstations settling
/// the same bill cannot both over-settle it.
void checkSettledWithinTotal(Posting &p, const Side &side, const Bill &b)
{
    QSet<QString> seen;
    for (const BillRow &line : b.keyedLines()) {
        const QString no = line.text(S("RBillNo")).trimmed();
        const int type = line.integer(S("BillType"));
        if (seen.contains(QString::number(type) + no))
            continue;
        seen.insert(QString::number(type) + no);
        db::KeptQuery &q = p.connection().runCached(S("SELECT TotalAmount, TakeAmount FROM ") + S(side.openView)
                                                    + S(" WHERE BillNo = :BillNo AND BillType = :BillType"),
                                                {{S("BillNo"), no}, {S("BillType"), type}});
        if (!q.next()) {
            q.finish();
            throw PostingError(finmsg::notPartnersBill(side.payment, no));
        }
        const Money total = Money::fromDb(q.value(0));
        const Money taken = Money::fromDb(q.value(1));
        q.finish();
        const bool negative = total.isNegative();
        if (negative ? taken < total : taken > total)
            throw PostingError(finmsg::aboveOpenOf(side.payment, no));
        if (negative ? taken.isPositive() : taken.isNegative())
            throw PostingError(finmsg::belowSettledOf(side.payment, no));
    }
}

/// A style that lowers the partner's advance may not take it below zero.
void checkAdvanceLeft(Posting &p, const Side &side, const Bill &b, const Style &style)
{
    if (!(style.advance < 0 ? amountOf(b).isPositive() : style.advance > 0 && amountOf(b).isNegative()))
        return;
    const QString sql = side.payment ? S("SELECT PrePay FROM B_Supplier WHERE SupplierId = :Id")
                                     : S("SELECT PreReceive FROM B_Client WHERE ClientId = :Id");
    const Money left = Money::fromDb(p.connection().scalar(sql, {{S("Id"), b.head.value(S(side.partnerColumn))}}));
    if (left.isNegative())
        throw PostingError(finmsg::advanceShort(side.payment));
}

/// The postings of one style, as one step: balance, advance, settled
/// amounts and account, then the checks of what they left.
PostingStep settle(const Side &side, const Style &style)
{
    return {[&side, &style](Posting &p, const Bill &b, Direction d) {
        const Money a = amountOf(b);
        if (style.balance != 0)
            postBalance(p, side, b, sign(d, style.balance > 0), a);
        if (style.advance != 0)
            postAdvance(p, side, b, sign(d, style.advance > 0), a);
        if (style.lines)
            p.PostTakeAmount(b.keyedLines(), side.takeSide, forward(d));
        if (style.bank != 0 && !b.head.isEmpty(S("BankId")))
            p.PostBankAmount(b.head.value(S("BankId")), sign(d, side.payment ? style.bank > 0 : style.bank < 0), a);
        if (!forward(d))
            return; // taking a stored bill back restores what it moved
        if (style.lines)
            checkSettledWithinTotal(p, side, b);
        checkAdvanceLeft(p, side, b, style);
    }};
}

BillCheck headMissing(const char *column, const QString &message)
{
    const QString col = S(column);
    return {message, [col](db::Connection &, const Bill &b) { return b.head.isEmpty(col); }};
}

/// An account named by the head that is not (or no longer) in B_Bank.
BillCheck accountGone(const char *column, const QString &message)
{
    const QString col = S(column);
    return {message, [col](db::Connection &c, const Bill &b) {
                if (b.head.isEmpty(col))
                    return false;
                return c.scalar(S("SELECT COUNT(*) FROM B_Bank WHERE BankId = :BankId"), {{S("BankId"), b.head.value(col)}})
                           .toInt()
                    == 0;
            }};
}

const Style *styleOfBill(const Side &side, const Bill &b)
{
    return styleOf(b.head.text(S(side.styleColumn)));
}

QList<BillCheck> settlementChecks(const Side &side)
{
    const bool pay = side.payment;
    const QString partnerCol = S(side.partnerColumn);
    return {
        headMissing("BillDate", S("开单日期不能为空！")),
        headMissing(side.partnerColumn, finmsg::partnerMissing(pay)),
        headMissing(side.styleColumn, finmsg::styleMissing(pay)),
        {finmsg::styleUnknown(pay), [&side](db::Connection &, const Bill &b) { return styleOfBill(side, b) == nullptr; }},
        {finmsg::accountMissing(pay),
         [&side](db::Connection &, const Bill &b) {
             return styleOfBill(side, b)->account == 2 && b.head.isEmpty(S("BankId"));
         }},
        accountGone("BankId", finmsg::accountGone(pay)),
        {finmsg::amountMissing(pay), [](db::Connection &, const Bill &b) { return amountOf(b).isZero(); }},
        {finmsg::amountNotLinesTotal(pay),
         [&side](db::Connection &, const Bill &b) {
             return styleOfBill(side, b)->lines && amountOf(b) != b.linesSum(S("Amount"));
         }},
        // Each line names one of the partner's bills of the right type.
        {finmsg::notPartnersBills(pay), [&side, partnerCol](db::Connection &c, const Bill &b) {
             if (!styleOfBill(side, b)->lines)
                 return false;
             for (const BillRow &line : b.keyedLines()) {
                 const QVariant owner =
                     c.scalar(S("SELECT ") + partnerCol + S(" FROM ") + S(side.openView)
                                  + S(" WHERE BillNo = :BillNo AND BillType = :BillType"),
                              {{S("BillNo"), line.text(S("RBillNo")).trimmed()}, {S("BillType"), line.integer(S("BillType"))}});
                 if (owner.isNull() || owner.toInt() != b.head.integer(partnerCol))
                     return true;
             }
             return false;
         }},
    };
}

BillKind settlementKind(const Side &side)
{
    BillKind k;
    const bool pay = side.payment;
    k.name = pay ? S("Pay") : S("Charge");
    k.moduleName = pay ? S("付款单") : S("收款单");
    k.masterTable = pay ? S("I_Pay") : S("O_Charge");
    k.detailTable = pay ? S("I_PayDetail") : S("O_ChargeDetail");
    k.billNoKind = k.name;
    k.masterView = S("frm") + k.name;
    k.detailView = k.masterView + S("Detail");
    k.lineKey = LineKey::SettledBill;
    k.headAmount = HeadAmount::Typed;
    k.choiceColumn = S(side.styleColumn);
    for (const Style &style : Styles)
        k.postingsByValue.insert(S(pay ? style.pay : style.charge), {settle(side, style)});
    k.validations = settlementChecks(side);
    // Lines of the styles that store none are dropped before the save: a
    // prepayment keeps no lines even when the grid still shows some.
    k.prepare = [&side](Bill &b) {
        const Style *style = styleOfBill(side, b);
        if (style && !style->lines)
            b.lines.clear();
        if (style && style->account == 0)
            b.head.setValue(S("BankId"), QVariant());
    };
    return k;
}

/// Refuses deleting a bill that payments or receipts have settled.
BillCheck settledBill(bool payment)
{
    return {finmsg::settledDelete(payment),
            [](db::Connection &, const Bill &b) { return !b.head.money(S("TakeAmount")).isZero(); }};
}

BillKind cashKind(const char *name, const char *module, const char *table, bool income)
{
    BillKind k;
    k.name = S(name);
    k.moduleName = S(module);
    k.masterTable = S(table);
    k.detailTable = k.masterTable + S("Detail");
    k.billNoKind = k.name;
    k.masterView = S("frm") + k.name;
    k.detailView = k.masterView + S("Detail");
    k.lineKey = LineKey::Category;
    k.headAmount = HeadAmount::SumOfLines;
    k.validations = {headMissing("BillDate", S("开单日期不能为空！")),
                     headMissing("BankId", income ? finmsg::incomeAccountMissing() : finmsg::expenseAccountMissing()),
                     accountGone("BankId", finmsg::accountGone())};
    k.postings = {{[income](Posting &p, const Bill &b, Direction d) {
        p.PostBankAmount(b.head.value(S("BankId")), sign(d, income), amountOf(b));
    }}};
    k.canReverse = false;
    return k;
}

BillKind bankInOutKind()
{
    BillKind k;
    k.name = S("BankInOut");
    k.moduleName = S("银行存取款");
    k.masterTable = S("C_BankInOut");
    k.billNoKind = k.name;
    k.masterView = S("frmBankInOut");
    k.lineKey = LineKey::None;
    k.headAmount = HeadAmount::Typed;
    k.validations = {headMissing("BillDate", S("开单日期不能为空！")),
                     headMissing("InBankId", finmsg::inAccountMissing()),
                     headMissing("OutBankId", finmsg::outAccountMissing()),
                     {finmsg::sameAccount(),
                      [](db::Connection &, const Bill &b) {
                          return b.head.integer(S("InBankId")) == b.head.integer(S("OutBankId"));
                      }},
                     {finmsg::amountZero(), [](db::Connection &, const Bill &b) { return amountOf(b).isZero(); }},
                     accountGone("OutBankId", finmsg::accountGone()), accountGone("InBankId", finmsg::accountGone())};
    k.postings = {{[](Posting &p, const Bill &b, Direction d) {
        p.PostBankAmount(b.head.value(S("InBankId")), sign(d, true), amountOf(b));
        p.PostBankAmount(b.head.value(S("OutBankId")), sign(d, false), amountOf(b));
    }}};
    k.canReverse = false;
    return k;
}

} // namespace

QStringList settlementStyles(bool payment)
{
    QStringList out;
    for (const Style &s : Styles)
        out << S(payment ? s.pay : s.charge);
    return out;
}

bool styleSettlesBills(const QString &style)
{
    const Style *s = styleOf(style);
    return s && s->lines;
}

bool styleUsesAccount(const QString &style)
{
    const Style *s = styleOf(style);
    return s && s->account > 0;
}

bool styleNeedsAccount(const QString &style)
{
    const Style *s = styleOf(style);
    return s && s->account == 2;
}

void addFinanceKinds(QHash<QString, BillKind> &kinds)
{
    for (const Side *side : {&PaySide, &ChargeSide}) {
        const BillKind k = settlementKind(*side);
        kinds.insert(k.name, k);
    }
    kinds.insert(S("Expense"), cashKind("Expense", "费用开支", "C_Expense", false));
    kinds.insert(S("Income"), cashKind("Income", "其它收入", "C_Income", true));
    kinds.insert(S("BankInOut"), bankInOutKind());

    // A bill that payments or receipts settled stays: deleting it would leave
    // their lines naming a bill that is gone.
    for (const char *name : {"Buy", "BReturn"})
        if (kinds.contains(S(name)))
            kinds[S(name)].deleteRefusals << settledBill(true);
    for (const char *name : {"Sale1", "SReturn"})
        if (kinds.contains(S(name)))
            kinds[S(name)].deleteRefusals << settledBill(false);
}

} // namespace zg::bills
