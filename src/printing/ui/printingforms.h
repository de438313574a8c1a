#pragma once

#include "printing/reportlayout.h"

#include <functional>

namespace zg::printing {

/// Installs the printing of every form's print menu (templates, the
/// preview, printers, the template manager) and registers the printing
/// forms. Called once at start-up.
void registerPrinting();

/// Where a laid-out report goes when the account option "Preview" is on:
/// the preview window, or a test's sink. An empty sink restores the window.
using PreviewSink = std::function<void(const LaidOutReport &report, const QString &title)>;
void setPreviewSink(PreviewSink sink);

} // namespace zg::printing
