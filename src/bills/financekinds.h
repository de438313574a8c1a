#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace zg::bills {

struct BillKind;

/// The settlement styles of payments ("应付款", "预付款", "预付冲应付",
/// "应付转预付", "直接付款") or receipts ("应收款", ...), in list order.
QStringList settlementStyles(bool payment);
/// Whether a style stores its lines and settles the bills they name
/// ("应付款", "预付冲应付" and their receipt twins).
bool styleSettlesBills(const QString &style);
/// Whether a style moves an account ("应付款", "预付款", "直接付款"); the
/// first two need one.
bool styleUsesAccount(const QString &style);
bool styleNeedsAccount(const QString &style);

/// Declares the money kinds into the kinds table: "Pay" (付款单), "Charge"
/// (收款单), "Expense" (费用单), "Income" (其它收入), "BankInOut" (银行存取款);
/// and the refusals they add to the settled kinds (a purchase, sale or
/// return with settled money is not deleted).
void addFinanceKinds(QHash<QString, BillKind> &kinds);

} // namespace zg::bills
