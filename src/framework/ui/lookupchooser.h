#pragma once

namespace zg::framework {

/// Makes the look-ups ask the operator: when typed text identifies no single
/// record, the kind's selection dialog (TfrmSelect) opens modally over the
/// active window, filtered by the text, and the chosen code is returned.
/// The desktop program calls it once at start-up; UI tests call it too.
void installLookupChooser();

} // namespace zg::framework
