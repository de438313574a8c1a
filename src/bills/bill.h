#pragma once

#include "billrow.h"

#include <QList>

namespace zg::bills {

struct BillKind;

/// One bill in memory: its head and its lines, keyed by the column names of
/// the kind's master and detail tables (display columns may ride along).
/// Only lines with the kind's line key (a goods, a settled bill) take part in
/// a save; the others are the filler lines of the grid.
class Bill
{
public:
    explicit Bill(const BillKind &kind) : m_kind(&kind) {}

    const BillKind &kind() const { return *m_kind; }

    BillRow head;
    QList<BillRow> lines;
    /// True for a bill not stored yet (and a red reversal); false for a
    /// stored bill being edited, whose old version is deleted at save.
    bool isNew = true;
    /// For a stored bill being edited: the stored version it was read as
    /// (BillEngine::StoredVersion). The save refuses when the stored bill
    /// is no longer that version (another workstation changed or deleted
    /// it meanwhile). Empty: not checked.
    QString readVersion;

    QString billNo() const { return head.text(QStringLiteral("BillNo")); }
    /// The lines that carry the kind's line key, in their order: the lines a
    /// save writes. None for a kind without lines.
    QList<BillRow> keyedLines() const;
    /// The lines that carry a goods, in their order (what goods postings move).
    QList<BillRow> goodsLines() const;
    /// Appends a line numbered after the highest `ItemNo` present.
    BillRow &addLine();
    /// Appends a line of a goods as the bill form fills it when a quantity
    /// (in the basic unit) and a price are typed: packs and odd units when
    /// the goods has a pack unit (`unitRate` > 0), tax-inclusive price and
    /// amount from the line arithmetic, no tax, no discount.
    BillRow &addTypedLine(int goodsId, Rate unitRate, Qty quantity, Price price);
    /// Exact sum of a money or quantity column over the keyed lines.
    Money linesSum(const QString &column) const;

private:
    const BillKind *m_kind;
};

} // namespace zg::bills
