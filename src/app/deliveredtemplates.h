#pragma once

#include "db/upgrade.h"

#include <QList>

namespace zg::db {
class Connection;
}

namespace zg::app {

/// A print template the program delivers with every account set: the
/// "标准样式" of a printable module.
using db::DeliveredTemplate;

/// The "标准样式" of every printable module: each bill form (from its kind's
/// views), each master-data list and each bill list (from the list's view).
/// Built from the account set's own dictionary, so the columns are those the
/// forms show. Modules the dictionary lacks are left out. Throws db::DbError.
QList<DeliveredTemplate> deliveredTemplates(db::Connection &c);

/// Adds the delivered templates to M_Report, each unless its module already
/// has a template of that name (the account set's own win), through the
/// upgrade's merge. Runs in the caller's unit of work; returns the number
/// added. Throws db::DbError.
int insertDeliveredTemplates(db::Connection &c);

} // namespace zg::app
