#pragma once

#include "framework/dictionary.h"

#include <QString>
#include <QVariantList>

namespace zg::framework {

class RowSet;

/// Writes the visible rows of a set, in their current order, as the first
/// worksheet ("Sheet1") of an Excel .xlsx file, replacing any file of that
/// name. One cell per value by its kind: whole numbers as integer cells,
/// other numbers as number cells, everything else (texts, dates, times) as
/// text cells of its display text ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS").
/// NULL values leave their cell empty.
///
/// Without `fields` every column of the set is written, headed by its name;
/// with `fields` (a grid's columns) only the visible fields, in the given
/// order, headed by their captions (the field name when a caption is empty);
/// a field the set lacks gives an empty column. `withHeader` writes that
/// header row first. `footer`, when given, is one more row under the data
/// holding one value per written column (a grid's totals), written by the
/// same kinds.
///
/// Returns false and fills `error` when the file cannot be written or the
/// rows do not fit in a worksheet; a partly written file is removed.
bool ExportDataSetToXls(const QString &fileName, bool withHeader, const RowSet &rows, const FieldList &fields = {},
                        const QVariantList &footer = {}, QString *error = nullptr);

} // namespace zg::framework
