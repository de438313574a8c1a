#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace zg::bills {

// Made-up but believable master data for generated account sets (the admin
// tool's `generate`): goods of a grocery and household wholesaler with
// brands, sizes, units and prices, suppliers, clients and staff. Every
// function is pure: the same index gives the same record on every machine.
// All brands, firms and people are invented.

/// One goods of the generated assortment.
struct GeneratedGoods
{
    QString typeCode; ///< a second-level goods type of generatedGoodsTypes()
    QString name;     ///< brand + product (+ a line name once the sizes run out)
    QString model;    ///< size or package ("5kg", "500ml")
    QString brand;
    QString unit;     ///< basic unit
    QString packUnit; ///< empty when the goods is sold by the piece only
    int packQty = 1;  ///< basic units per pack (1 without a pack unit)
    double buyPrice = 0;   ///< usual purchase price per basic unit, to cents
    double prices[4] = {}; ///< SPrice1..4 per basic unit, to cents: retail and three trade levels
};

/// The goods types, parents before their children: (code, name); codes of
/// two levels of three digits ("001", "001001").
QList<QPair<QString, QString>> generatedGoodsTypes();

/// The goods of a 0-based index. Different indexes give different names.
GeneratedGoods generatedGoods(int index);

/// The client types (code, name) and the type of a generated client.
QList<QPair<QString, QString>> generatedClientTypes();
/// The areas (code, name) clients and suppliers are in.
QList<QPair<QString, QString>> generatedAreas();

/// A supplier's short name (unique per index, e.g. "杭州丰禾食品") and its full name.
QString generatedSupplierName(int index);
QString generatedSupplierFullName(int index);

/// One generated client: a unique name (never the walk-in client's), its
/// type and area codes and the price level its trade gets.
struct GeneratedClient
{
    QString name;
    QString typeCode;
    QString areaCode;
    int priceLevel = 1;
};
GeneratedClient generatedClient(int index);

/// A person's name (contacts and staff) and phone numbers.
QString generatedPersonName(int index);
QString generatedPhone(int index);
QString generatedMobile(int index);

} // namespace zg::bills
