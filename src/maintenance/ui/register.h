#pragma once

namespace zg::maintenance {

/// Registers the maintenance windows (frmBackupDB, frmRestoreDB, ...) under
/// their module codes. Called once at start-up.
void registerMaintenanceForms();

} // namespace zg::maintenance
