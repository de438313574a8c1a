#pragma once

#include "bill.h"
#include "framework/rowset.h"

namespace zg::db {
class Connection;
}

namespace zg::bills {

struct BillKind;

// The one pair of conversions between what a bill form edits (a head row set
// of one row and a line row set, both read through the kind's dictionary
// views with their display columns) and the engine's Bill. Every bill form
// loads, saves and reverses through these.

/// A bill as a form holds it.
struct BillRowSets
{
    framework::RowSet head;  ///< one row, or none when the bill does not exist
    framework::RowSet lines; ///< in ItemNo order
};

/// Reads a stored bill through the kind's views ("select … where %s" with
/// BillNo bound), so the rows carry the display columns (goods code and
/// name, partner names) next to the table's. A kind without views, or views
/// the dictionary lacks, reads the tables. A bill that does not exist gives
/// an empty head. Throws db::DbError.
BillRowSets loadBillRows(db::Connection &c, const BillKind &kind, const QString &billNo);

/// The bill of a form: the head's first row and every line row, each with
/// all its columns (the engine writes only the tables' columns and only
/// keyed lines; filler lines ride along). `isNew` tells a new bill (or a red
/// reversal) from an edited stored one.
Bill billFromRows(const BillKind &kind, const framework::RowSet &head, const framework::RowSet &lines, bool isNew);

/// After a save: puts what the engine decided (number, amount, operator,
/// line numbers) back into the form's rows. Line i of the bill is row i of
/// `lines`, as billFromRows made them; columns the rows lack are skipped.
void writeBack(const Bill &bill, framework::RowSet &head, framework::RowSet &lines);

} // namespace zg::bills
