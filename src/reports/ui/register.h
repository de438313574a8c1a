#pragma once

namespace zg::reports {

/// Registers every report of the catalogue (reportDefs) under its module
/// code: one form, TfrmReportBase, reads what differs from the catalogue
/// and the report's dictionary view. Called once at start-up.
void registerReportForms();

} // namespace zg::reports
