/*
 * Prepares what a bill printout needs: the company row, the report sources and a default template.
 * billReportSources takes the bill's row sets with filler lines removed, adds the head and company
 * data as named datasets, and sets the operator variable. standardBillTemplate reads the
 * dictionary's field lists for the kind's head and line views. It keeps visible, captioned, non-id
 * fields, within nine columns each, and always keeps the line amount.
 */
#include "bills/billprint.h"

#include "bills/billkind.h"
#include "db/connection.h"
#include "framework/dictionary.h"
#include "printing/standardtemplate.h"

namespace zg::bills {

namespace {

bool isFiller(const framework::RowSet &lines, int r)
{
    // A line with neither a bill number nor goods is one of the empty rows
    // the entry grid pads the bill with.
    const bool hasNo = lines.hasColumn(QStringLiteral("BillNo"));
    const bool hasGoods = lines.hasColumn(QStringLiteral("GoodsId"));
    if (hasNo && !lines.value(r, QStringLiteral("BillNo")).toString().trimmed().isEmpty())
        return false;
    if (hasGoods && !lines.value(r, QStringLiteral("GoodsId")).toString().trimmed().isEmpty())
        return false;
    // A row is a filler only when at least one of the two columns exists and every column that
    // exists is blank. A row set with neither column keeps all its rows.
    return hasNo || hasGoods;
}

bool isIdField(const QString &f)
{
    // The suffix test is case-sensitive: "GoodsId" and "ClientID" are dropped, but "Paid" is kept.
    // "ItemNo" matches in any case.
    return f.endsWith(QLatin1String("Id"), Qt::CaseSensitive) || f.endsWith(QLatin1String("ID"), Qt::CaseSensitive)
        || f.compare(QLatin1String("ItemNo"), Qt::CaseInsensitive) == 0;
}

} // namespace

framework::RowSet accountInfo(db::Connection &c, int accountId)
{
    framework::RowSet rs;
    rs.load(c, QStringLiteral("SELECT CorpName, Address, Tel, LawPerson, TaxNo, Bank, BankId FROM S_AccountInfo WHERE AccountId = :id"),
            {{QStringLiteral("id"), accountId}});
    // Falls back to the row with the lowest AccountId when the asked-for id has no row.
    if (rs.rowCount() == 0) // one account set per database: its only row
        rs.load(c, QStringLiteral("SELECT CorpName, Address, Tel, LawPerson, TaxNo, Bank, BankId FROM S_AccountInfo ORDER BY AccountId LIMIT 1"));
    return rs;
}

framework::ReportSources billReportSources(const BillRowSets &rows, const framework::RowSet &info,
                                           const QString &operatorName)
{
    framework::ReportSources s;
    // Starts from rows.lines to take its columns, then setData gives it only the kept rows.
    s.master = rows.lines;
    QList<QVariantList> kept;
    for (int r = 0; r < rows.lines.rowCount(); ++r) {
        if (isFiller(rows.lines, r))
            continue;
        QVariantList row;
        for (int col = 0; col < rows.lines.columnCount(); ++col)
            row << rows.lines.value(r, col);
        kept << row;
    }
    s.master.setData(rows.lines.columns(), kept);
    s.datasets.append({QStringLiteral("dtsMaster"), rows.head});
    s.datasets.append({QStringLiteral("dtsAccountInfo"), info});
    s.setVariable(QStringLiteral("操作员"), operatorName);
    return s;
}

printing::ReportTemplate standardBillTemplate(db::Connection &c, const BillKind &kind, const QString &title)
{
    const framework::Dictionary dict(c);
    QList<printing::StandardColumn> head, lines;
    // Bill number and date always lead the head. The loop skips both so that they do not appear
    // twice.
    head << printing::StandardColumn{QStringLiteral("BillNo"), QStringLiteral("单据编号"), 0, false}
         << printing::StandardColumn{QStringLiteral("BillDate"), QStringLiteral("日期"), 0, false};
    for (const framework::FieldDef &f : dict.LoadFieldList(kind.masterView)) {
        if (!f.isVisible || isIdField(f.fieldName) || f.fieldName.compare(QLatin1String("BillNo"), Qt::CaseInsensitive) == 0
            || f.fieldName.compare(QLatin1String("BillDate"), Qt::CaseInsensitive) == 0 || f.cFieldName.isEmpty())
            continue;
        // Amounts print with two decimals and thousands separated.
        if (head.size() < 9)
            head << printing::StandardColumn{f.fieldName, f.cFieldName, 0, false,
                                             f.kind == framework::FieldKind::Money ? QStringLiteral("#,##0.00") : QString()};
    }
    QString amount;
    for (const framework::FieldDef &f : dict.LoadFieldList(kind.detailView)) {
        if (!f.isVisible || isIdField(f.fieldName) || f.cFieldName.isEmpty()
            || f.fieldName.compare(QLatin1String("BillNo"), Qt::CaseInsensitive) == 0)
            continue;
        using K = framework::FieldKind;
        const bool numeric = f.kind == K::Money || f.kind == K::Qty || f.kind == K::Price || f.kind == K::Float
                          || f.kind == K::Rate;
        // A dictionary width of zero or less falls back to 80. Only these five kinds of field
        // print as numbers.
        const printing::StandardColumn col{f.fieldName, f.cFieldName, f.fWidth > 0 ? f.fWidth : 80, numeric,
                                           f.kind == K::Money ? QStringLiteral("#,##0.00") : QString()};
        if (f.fieldName.compare(QLatin1String("Amount"), Qt::CaseInsensitive) == 0) {
            amount = f.fieldName;
            // The amount always prints, in place of the ninth column when
            // the page is full.
            if (lines.size() >= 9)
                lines.removeLast();
            lines << col;
        } else if (lines.size() < 9) {
            lines << col;
        }
    }
    // `amount` keeps the dictionary's spelling and stays empty when the line view has no Amount
    // field.
    return printing::standardBillTemplate(title, head, lines, amount);
}

} // namespace zg::bills
