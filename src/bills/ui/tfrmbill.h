#pragma once

#include "bills/linecalc.h"
#include "bills/ui/tfrmbillbase.h"

#include <QVariantMap>

#include <optional>

namespace zg::bills {

class BillEngine;

/// A bill form that posts: save, delete and red reversal through the bill
/// engine, and the entry of goods lines.
///
/// - Save (F4): the date question when the bill date is more than five days
///   from today, then the engine's save (checks, number, postings in one
///   transaction); the engine's message on a refusal or failure, the bill
///   reloaded from the database on success.
/// - Delete (F5) asks first, then the engine's delete; the next bill shows.
/// - Red reversal (Alt+R): the bill shown negated as a new bill, read-only
///   until it is saved or dropped.
/// - Lines: a code, bar code or find code typed into the goods code (or
///   name) cell finds the goods (several candidates open the chooser); the
///   line gets the goods' columns and the suggested price of the form's
///   family; each change of quantity, packs, prices, tax or discount
///   recomputes the line, and a typed amount derives the price.
class TfrmBill : public TfrmBillBase
{
    Q_OBJECT
public:
    explicit TfrmBill(QWidget *parent = nullptr);
    ~TfrmBill() override;

    /// Fills a line with a goods (by id): its columns, the suggested price,
    /// the line arithmetic. False when the goods does not exist.
    bool fillGoods(int row, int goodsId);

    /// Appends the lines of an earlier bill (an order's open lines, a
    /// purchase's lines to return): the empty lines go first, each source
    /// row's columns the lines share are copied with the hooks detached,
    /// `links` name the columns that take the source's number and its line
    /// number ({"OrderBillNo", "OrderItemNo"}), the arithmetic runs once per
    /// line, and the page is padded again.
    void takeLines(const framework::RowSet &source, const QString &sourceNo, const QStringList &links);
    /// True when a line already names this source bill in `column`.
    bool hasLinesFrom(const QString &column, const QString &sourceNo) const;
    /// The edit state and a partner, or the kind's message and false.
    bool readyToTake(const QString &notEditing, const QString &partnerField, const QString &noPartner);

public slots:
    void saveBill() override;
    void deleteBill() override;
    void makeRed() override;

protected:
    void InitView() override;
    void BillShown() override;
    /// The head's partner for the price suggestion (0 when none).
    virtual int supplierId() const;
    virtual int clientId() const;
    /// The store goods are looked up for (stock shown in the chooser).
    virtual int storeId() const;
    /// After the line arithmetic of a line (derived columns of a kind).
    virtual void LineCalculated(int row) { Q_UNUSED(row); }

    /// A kind's refusal of a typed line value: the message, and the value
    /// the field gets back (the old one, or a limit).
    struct LineRefusal
    {
        QString message;
        QVariant value;
    };
    /// Checks a typed change before the arithmetic runs; nothing when it
    /// stands.
    virtual std::optional<LineRefusal> CheckLine(int row, LineField changed, const QVariant &old)
    {
        Q_UNUSED(row);
        Q_UNUSED(changed);
        Q_UNUSED(old);
        return std::nullopt;
    }

private:
    bool lookupGoods(int row, const QString &text);
    void calcLine(int row, LineField changed, const QVariant &old = {});
    void amountChanged(int row);
    QVariantMap lineValues(int row) const;
    void writeLine(int row, const QVariantMap &line, const QStringList &columns);

    QString m_readVersion; ///< the stored bill's version when it was shown
};

} // namespace zg::bills
