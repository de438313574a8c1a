/*
 * Holds one opener in a function-local static: setBillOpener replaces it, and openBill forwards to
 * it or returns false while none is set.
 */
#include "billopener.h"

namespace zg::framework {

namespace {

BillOpener &opener()
{
    static BillOpener o;
    return o;
}

} // namespace

void setBillOpener(BillOpener o)
{
    opener() = std::move(o);
}

bool openBill(const QString &formModule, const QString &billNo, db::Connection *c, QWidget *parent)
{
    return opener() ? opener()(formModule, billNo, c, parent) : false;
}

} // namespace zg::framework
