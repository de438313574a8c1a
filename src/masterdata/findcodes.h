#pragma once

#include <QString>

namespace zg::db {
class Connection;
}

namespace zg::masterdata {

/// Sets FindCode to the pinyin initials of Name for every goods, client and
/// supplier, in that order, one table per transaction. Returns false with
/// `error` filled when the pinyin table is missing (nothing is changed);
/// database errors propagate (tables already done stay done).
bool RegenerateFindCodes(db::Connection &c, QString *error);

} // namespace zg::masterdata
