#include "register.h"

namespace zg::masterdata {

void registerPartnerForms() {}

} // namespace zg::masterdata
