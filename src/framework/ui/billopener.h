#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace zg::db {
class Connection;
}

namespace zg::framework {

/// Opens a stored bill in its own form: lists, the business history and
/// reports call this with the bill form's module code ("frmBuy",
/// "frmSale1", ...) and the bill's number. The bill forms register the one
/// opener at start-up; until a kind's form is built the opener says so.
/// Returns false when nothing could be opened (no opener, no form for the
/// module yet) and shows nothing: the caller tells the operator.
using BillOpener = std::function<bool(const QString &formModule, const QString &billNo, db::Connection *c, QWidget *parent)>;

void setBillOpener(BillOpener opener);
bool openBill(const QString &formModule, const QString &billNo, db::Connection *c, QWidget *parent);

} // namespace zg::framework
