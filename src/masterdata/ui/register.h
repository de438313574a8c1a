#pragma once

namespace zg::masterdata {

/// Registers every master-data form under its module code (goods, clients
/// and suppliers, stores, staff, banks and the other reference tables) and
/// the selection dialogs the look-ups open. Called once at start-up.
void registerMasterDataForms();

// One per group of forms, each defined next to its forms.
void registerGoodsForms();
void registerPartnerForms();
void registerReferenceForms();

} // namespace zg::masterdata
