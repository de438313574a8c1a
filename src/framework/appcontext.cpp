/*
 * Holds the single AppContext, built on first call, kept for the process.
 */
#include "appcontext.h"

namespace zg {

AppContext &appContext()
{
    static AppContext ctx;
    return ctx;
}

} // namespace zg
