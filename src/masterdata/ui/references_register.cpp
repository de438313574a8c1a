#include "register.h"

namespace zg::masterdata {

void registerReferenceForms() {}

} // namespace zg::masterdata
