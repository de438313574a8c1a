/*
 * Installs a chooser that opens the selection dialog modally for the given connection and request,
 * and returns the chosen code, or nothing when none was selected.
 */
#include "lookupchooser.h"

#include "framework/lookup.h"
#include "tfrmselect.h"

#include <QApplication>

namespace zg::framework {

void installLookupChooser()
{
    setLookupChooser([](db::Connection &c, const SelectRequest &r) -> std::optional<QString> {
        TfrmSelect dlg(QApplication::activeWindow());
        dlg.SetConnection(&c);
        dlg.setRequest(r);
        dlg.exec();
        if (!dlg.Selected())
            return std::nullopt;
        return dlg.SelectedCode();
    });
}

} // namespace zg::framework
