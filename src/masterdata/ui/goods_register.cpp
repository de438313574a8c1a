#include "register.h"

namespace zg::masterdata {

void registerGoodsForms() {}

} // namespace zg::masterdata
