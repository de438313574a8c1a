#pragma once

namespace zg::framework {
class TfrmCommonBase;
}

namespace zg::maintenance {

/// For the tools only system managers may use: true when the logged-in
/// operator is one; otherwise says "只有系统管理员才能使用该功能！ " and closes
/// the form once the current event has finished.
bool admitSysManagerOnly(framework::TfrmCommonBase *form);

} // namespace zg::maintenance
