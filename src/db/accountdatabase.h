#pragma once

#include <QString>
#include <QStringList>

namespace zg::db {

class Connection;
struct TableDef;

/// Schema version written into `S_Version` of new account sets. Raising it
/// needs an upgrade step (src/db/upgrade.cpp, docs/accountsets.md).
constexpr double kSchemaVersion = 1.3;

/// Creates every table, index, view and helper function of an account
/// database in the current (empty) database of `c`, without rows. Runs in the
/// caller's transaction when there is one.
void createAccountObjects(Connection &c);

/// Fills a new account database with the dictionary seed: every `dict/*.tsv`
/// resource (the table is the file name up to its first dot, so several
/// files may fill one table: `Q_QueryField.goods.tsv`), every `dict/*.view`
/// view declaration (an `S_VTable` row, see viewfile.h), the `S_Tables`
/// catalogue derived from the schema and the `S_Version` row.
void seedAccountDatabase(Connection &c);

/// Inserts the dictionary seed rows of `table` alone (the resources named
/// after it; the `.view` files for S_VTable). With `missingOnly`, rows whose
/// primary key is already present are left out. Returns the rows inserted.
int seedTable(Connection &c, const QString &table, bool missingOnly = false);

/// Fills `S_Tables` (empty) with the catalogue derived from the schema.
void writeTableCatalogue(Connection &c);

/// createAccountObjects + seedAccountDatabase in one transaction.
void buildAccountDatabase(Connection &c);

/// Creates the registry table `AccountSet` in `msdb` when it is missing.
/// Returns true when it had to be created.
bool ensureRegistryTable(Connection &msdb);

/// Inserts rows of text values into a table, converting each value to the
/// declared column type (empty text in a numeric or date column is NULL).
void insertRows(Connection &c, const TableDef &t, const QStringList &columns, const QList<QVariantList> &rows);

/// Names of the seed resources, for tests and the seed listing.
QStringList seedResources();

} // namespace zg::db
