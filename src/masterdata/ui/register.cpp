#include "register.h"

namespace zg::masterdata {

// Runs the three groups in order: goods, partners, then references.
void registerMasterDataForms()
{
    registerGoodsForms();
    registerPartnerForms();
    registerReferenceForms();
}

} // namespace zg::masterdata
