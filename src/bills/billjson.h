#pragma once

#include "bill.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <stdexcept>

namespace zg::bills {

class BillEngine;

/// Why a bill file, or one bill of it, cannot become a bill: a malformed
/// document, an unknown kind, column, code or stored bill, a value that does
/// not fit its column. Nothing has been written when it is thrown.
class BillJsonError : public std::runtime_error
{
public:
    explicit BillJsonError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

/// Turns bills written as JSON into bills for the engine (the admin tool's
/// `post DBNAME FILE.json`). One bill is an object:
///
///     {"BillID": "Buy",
///      "head":  {"BillDate": "2026-12-01", "SupplierCode": "00001", "StoreCode": "01"},
///      "lines": [{"Code": "0010010001", "Quantity": 8, "Price": 38.5}]}
///
/// `BillID` names the bill kind ("Buy", "Sale1", ...: the names of
/// billKinds()). `head` and `lines` hold columns of the kind's head and line
/// tables by their names. Master data is given by code: a head column that
/// refers to a table with a `Code` (`SupplierId`, `ClientId`, `StoreId`,
/// `OutStoreId`, `InStoreId`, `BankId`, `ExeManId`, `DptId`, the product
/// `GoodsId` of an assembly, ...) is written as the same name with `Code`
/// for `Id` (`SupplierCode`, `OutStoreCode`, `GoodsCode`), and a line gives
/// its goods as `Code`. An optional `BillNo` (beside `head`, or in it) names
/// a stored bill of the kind to edit: its stored head keeps the columns the
/// object does not give, and when `lines` is given it replaces the stored
/// lines (a line with the `ItemNo` of a stored line starts from that line,
/// so the quantities other bills delivered or returned stay with it).
///
/// Lines are completed as the bill forms complete a typed line, except for
/// what the object gives itself: a line table with a `CPrice` column gets
/// the goods' current cost price (on a new line, or when the goods
/// changed); for goods with a pack unit the whole packs and odd units (and
/// the unit rate, where the table keeps it) follow `Quantity`; without an
/// `Amount` the line arithmetic (CalcLine) derives it from `Quantity`,
/// `Price` (or `TPrice`), `Discount` and `TaxRate`, with the tax-inclusive
/// and the pack price; a line table without `Price` (transfers) takes
/// `CPrice` x `Quantity`.
///
/// Refused (BillJsonError): the columns the engine and other bills maintain
/// (head `Amount`, `Operator`, `TakeAmount`, `ReturnAmount`, `IsFinish`,
/// `SBillNo`; line `TakeQty`, `ReturnQty`, `BillNo`), a referring column
/// given as an id instead of a code, stock checks (counted and approved in
/// the program, not posted from a file), unknown keys, and values of the
/// wrong type or too long for their column.
class BillJson
{
public:
    /// Codes are looked up, and stored bills loaded, through the engine's
    /// connection.
    explicit BillJson(BillEngine &engine);

    /// The bill objects of a document: one object, or an array of objects.
    /// Throws BillJsonError for anything else (not JSON, an empty array, an
    /// element that is not an object).
    static QList<QJsonObject> parseDocument(const QByteArray &text);

    /// The bill an object describes, ready for BillEngine::SaveBill: new
    /// (isNew) without `BillNo`, else the stored bill edited. Reads only.
    /// Throws BillJsonError, or db::DbError when a look-up fails.
    Bill toBill(const QJsonObject &object);

    /// The key under which a head column referring to master data is given:
    /// "SupplierId" of I_Buy gives "SupplierCode"; empty for a column that
    /// is given as it is.
    static QString codeKey(const QString &table, const QString &column);

private:
    struct Goods
    {
        int id = 0;
        Rate unitRate; ///< basic units per pack; 0 without a pack unit
        Price cost;
    };

    void applyHead(Bill &bill, const QJsonObject &head);
    void applyLine(const BillKind &kind, BillRow &line, const QJsonObject &given, int lineNo);
    QVariant idOf(const QString &table, const QString &keyColumn, const QString &code);
    /// The goods of a code (BillJsonError naming the line when there is none)
    /// or of a stored line's id.
    const Goods &goodsByCode(const QString &code, int lineNo);
    const Goods &goodsById(int id);
    const Goods &readGoods(const QString &condition, const QVariant &value, bool *found);

    BillEngine &m_engine;
    QHash<QString, QVariant> m_ids;    ///< "table\ncode" -> id (null when absent)
    QHash<QString, int> m_goodsByCode; ///< goods code -> GoodsId
    QHash<int, Goods> m_goods;         ///< GoodsId -> goods
};

} // namespace zg::bills
