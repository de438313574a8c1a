#pragma once

#include <QDate>
#include <QString>

namespace zg::db {
class Connection;
}

namespace zg::framework {

/// The bill-number format: trimmed prefix + trimmed machine part + the
/// counter's date as YYYYMMDD + the sequence number. A sequence of up to four
/// digits is zero-padded to four ("0007"); a longer one replaces the end of
/// the text before it, so the number stays at most 17 characters long.
QString formatBillNo(const QString &prefix, const QString &machineId, const QDate &date, qint64 num);

/// Draws the next number of a bill kind from `B_BillNo` and advances the
/// counter in one statement, so two workstations never receive the same
/// number. The sequence restarts at 1 on the first number of a new server
/// day; a counter date later than today is kept. Returns an empty text when
/// the kind has no row or the database fails.
QString NewBillNo(db::Connection &c, const QString &billKind);

/// Same with the server's date given (tests, and callers that already know it).
QString NewBillNo(db::Connection &c, const QString &billKind, const QDate &today);

/// The same draw inside a caller's transaction that reports a failing
/// database instead of hiding it: throws the DbError (the writes queued in
/// the transaction travel with the draw and may be what failed); empty only
/// when the kind has no counter row.
QString DrawBillNo(db::Connection &c, const QString &billKind);

} // namespace zg::framework
