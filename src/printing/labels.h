#pragma once

#include "framework/rowset.h"

#include <QString>
#include <optional>

namespace zg::db {
class Connection;
}

namespace zg::printing {

// Bar-code labels of goods: the operator lists goods with a number of
// labels each ("Num"); printing turns the list into one row per label for
// the label template. Every value is bound; database errors propagate as
// db::DbError.

/// The module and view of label printing.
inline QString labelModule() { return QStringLiteral("frmPrintBarCode"); }

/// The goods in use a typed text names: exact code, bar code, find code or
/// pack bar code, in that order; else the one goods whose model or name
/// contains the text. Nothing for an empty text, no match or several
/// matches (the goods selector is for those).
std::optional<int> labelGoodsOfText(db::Connection &c, const QString &text);

/// The goods row (every column of B_Goods) of a goods id; no row when the
/// goods is gone.
framework::RowSet labelGoods(db::Connection &c, int goodsId);

/// The rows the label template prints: for every entry row with a code,
/// Num copies of the row (every column copied, Num 1 in each); rows with
/// Num 0, empty or negative print none.
framework::RowSet labelPrintRows(const framework::RowSet &entry);

/// The number of labels of an entry row (Num; 0 for empty or negative).
int labelCount(const framework::RowSet &entry, int row);

} // namespace zg::printing
