#pragma once

namespace zg::messaging {

/// Registers the messaging window under its module code.
void registerMessagingForms();

} // namespace zg::messaging
