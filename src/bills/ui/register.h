#pragma once

namespace zg::bills {

/// Registers the bill lists (frmSale1BillList, frmBuyBillList, ... every
/// list of bills::billLists()) and the business history (frmHistoryBill)
/// under their module codes. Called once at start-up.
void registerBillListForms();

} // namespace zg::bills
