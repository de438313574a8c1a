/*
 * Finds goods for label printing and turns the label entry list into print rows. labelGoodsOfText
 * resolves typed text to one goods id, first with exact-match queries and then with a contains
 * search. labelGoods loads the full row of that goods. labelPrintRows uses labelCount to repeat
 * each entry row once per label.
 */
#include "printing/labels.h"

#include "db/connection.h"
#include "framework/condition.h"

namespace zg::printing {

namespace {
QString S(const char *s) { return QString::fromUtf8(s); }
} // namespace

std::optional<int> labelGoodsOfText(db::Connection &c, const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QVariantMap p{{S("Text"), text}};
    // The columns are tried in this order and the first match wins; if one column holds
    // duplicates, the lowest GoodsId is taken. The column name comes from this fixed list and goes
    // into the SQL text, while the typed text stays bound.
    for (const char *column : {"Code", "BarCode", "FindCode", "PKBarCode"}) {
        framework::RowSet rows;
        rows.load(c, S("SELECT GoodsId FROM B_Goods WHERE IsUsed = 1 AND %1 = :Text ORDER BY GoodsId LIMIT 1").arg(S(column)),
                  p);
        if (rows.rowCount() == 1)
            return rows.value(0, 0).toInt();
    }
    // LIMIT 2 is enough to tell one match from several: a row count of 2 means the text is
    // ambiguous, and the result is nothing.
    framework::RowSet rows;
    rows.load(c,
              S("SELECT GoodsId FROM B_Goods WHERE IsUsed = 1 AND (lower(Model) LIKE lower(:Pattern) ESCAPE '\\' OR "
                "lower(Name) LIKE lower(:Pattern) ESCAPE '\\') LIMIT 2"),
              {{S("Pattern"), QLatin1Char('%') + framework::escapeLike(text) + QLatin1Char('%')}});
    if (rows.rowCount() == 1)
        return rows.value(0, 0).toInt();
    return std::nullopt;
}

framework::RowSet labelGoods(db::Connection &c, int goodsId)
{
    framework::RowSet rows;
    rows.load(c, S("SELECT * FROM B_Goods WHERE GoodsId = :GoodsId"), {{S("GoodsId"), goodsId}});
    return rows;
}

// Fractions are cut off, so Num 2.7 gives 2 labels; text that does not parse gives 0.
int labelCount(const framework::RowSet &entry, int row)
{
    bool ok = false;
    const double n = entry.value(row, S("Num")).toDouble(&ok);
    return ok && n > 0 ? int(n) : 0;
}

framework::RowSet labelPrintRows(const framework::RowSet &entry)
{
    const int num = int(entry.columns().indexOf(S("Num")));
    QList<QVariantList> rows;
    for (int r = 0; r < entry.rowCount(); ++r) {
        // A row without a code is skipped whatever its Num.
        if (entry.value(r, S("Code")).toString().trimmed().isEmpty())
            continue;
        QVariantList values;
        for (int col = 0; col < entry.columnCount(); ++col)
            values << (col == num ? QVariant(1) : entry.value(r, col));
        // Num 3 gives three identical rows, each with its Num column set to 1.
        for (int n = labelCount(entry, r); n > 0; --n)
            rows << values;
    }
    framework::RowSet out;
    out.setData(entry.columns(), rows);
    return out;
}

} // namespace zg::printing
