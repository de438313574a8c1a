#pragma once

#include "bills/billrowsets.h"
#include "framework/reportsources.h"
#include "printing/reporttemplate.h"

namespace zg::db {
class Connection;
}

namespace zg::bills {

struct BillKind;

/// The company data bill templates print: one row of S_AccountInfo
/// ("dtsAccountInfo": CorpName, Address, Tel, LawPerson, TaxNo, Bank,
/// BankId) for the account set. Throws db::DbError.
framework::RowSet accountInfo(db::Connection &c, int accountId);

/// What a bill prints: its lines without the filler lines (rows without a
/// goods or bill number) as the main rows, the head as "dtsMaster" (its
/// fields are also readable by their bare names), the company data as
/// "dtsAccountInfo" and the variable "操作员".
framework::ReportSources billReportSources(const BillRowSets &rows, const framework::RowSet &accountInfo,
                                           const QString &operatorName);

/// The built-in "标准样式" of a bill kind, from the dictionary's field lists
/// of its views: the visible head fields (no ids) and the visible line
/// columns, with the line amount summed per page and in Chinese capitals.
printing::ReportTemplate standardBillTemplate(db::Connection &c, const BillKind &kind, const QString &title);

} // namespace zg::bills
