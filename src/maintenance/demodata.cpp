/*
 * Fills an account set with demo master data read from tab-separated lists bundled as Qt
 * resources, then trades it through generateDemoBusiness and rebuilds the find codes, all inside
 * one transaction that is committed only at the end. Each list is loaded by demoList, read cell by
 * cell by column name through Rows, and written through insert against the account schema. The
 * order of the blocks carries the references: suppliers before goods, which name a supplier
 * through their brand; goods before their combinations; departments before employees; and all
 * master data before the business. Most tables take ids 1..n from list position, while clients,
 * banks and income/outgo kinds continue after the rows every account set already has, via nextId.
 */
#include "demodata.h"

#include "demobusiness.h"

#include "db/accountdatabase.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/tsv.h"
#include "masterdata/findcodes.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <stdexcept>

namespace zg::maintenance {

using db::Connection;

namespace {

// Reads the resource ":/demo/<name>.tsv" as UTF-8 and parses it, passing the file name along with
// the text; a list that cannot be opened throws, which stops the whole generation.
db::TsvTable demoList(const QString &name)
{
    QFile f(QStringLiteral(":/demo/%1.tsv").arg(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("demo list %1 missing").arg(name).toStdString());
    return db::parseTsv(QString::fromUtf8(f.readAll()), f.fileName());
}

// Cell of a demo row by column name.
struct Rows
{
    // Parsed list; rows are indexed from 0 in list order, and callers turn that index into ids i +
    // 1.
    db::TsvTable t;
    QString at(int row, const char *col) const { return at(row, QLatin1String(col)); }
    // An unknown column gives a null QString instead of throwing, and value(i) gives an empty one
    // for a short row, so optional columns simply come out empty. The column is looked up anew on
    // every call.
    QString at(int row, const QString &col) const
    {
        const int i = t.columns.indexOf(col);
        return i < 0 ? QString() : t.rows[row].value(i).toString();
    }
    int size() const { return t.rows.size(); }
};

// Looks the table up by name in the account schema and dereferences the result, so the name must
// be one the schema knows.
void insert(Connection &c, const QString &table, const QStringList &cols, const QList<QVariantList> &rows)
{
    db::insertRows(c, *db::Schema::account().table(table), cols, rows);
}

/// EAN-13 check digit of 12 digits.
QChar ean13Check(const QString &digits12)
{
    // Digits are weighted 1, 3, 1, 3... from the left, and the check digit brings the sum up to a
    // multiple of ten. A sum of 47 gives (10 - 7) % 10 = 3; a sum of 50 gives 0, because the outer
    // modulo turns 10 into 0. Needs at least twelve characters, all of them digits.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (digits12[i].digitValue()) * (i % 2 ? 3 : 1);
    return QChar(QLatin1Char(char('0' + (10 - sum % 10) % 10)));
}

/// The key after the highest one of a table (1 when it is empty).
int nextId(Connection &c, const QString &table, const QString &key)
{
    // Table and key are the fixed names above, never outside input.
    return c.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2").arg(key, table)).toInt();
}

QString money(double v)
{
    // Fixed two decimals as text, e.g. 12.5 -> "12.50"; the goods prices are passed in this form.
    return QString::number(v, 'f', 2);
}

} // namespace

void generateDemoData(Connection &c)
{
    // The working date of the account set is the server's date.
    const QString now = c.scalar(c.dialect().serverNowSql()).toString();
    // Only the first ten characters of the server's time are parsed as yyyy-MM-dd; text in any
    // other form gives an invalid date, which the overload below rejects.
    generateDemoData(c, QDate::fromString(now.left(10), QStringLiteral("yyyy-MM-dd")));
}

void generateDemoData(Connection &c, const QDate &workingDate)
{
    // Checked before the transaction opens, so nothing is written for an invalid date.
    if (!workingDate.isValid())
        throw std::runtime_error("demo data needs a working date");
    // Every write below runs inside tx, and the only commit comes after the business and the find
    // codes have succeeded.
    db::Transaction tx(c);

    // For the code-keyed lists that have just Code and Name; no ids are given for these tables.
    auto tree = [&](const QString &list, const QString &table) {
        const Rows r{demoList(list)};
        QList<QVariantList> rows;
        for (int i = 0; i < r.size(); ++i)
            rows << QVariantList{r.at(i, "Code"), r.at(i, "Name")};
        insert(c, table, {QStringLiteral("Code"), QStringLiteral("Name")}, rows);
    };
    tree(QStringLiteral("goodstypes"), QStringLiteral("B_GoodsType"));
    tree(QStringLiteral("areas"), QStringLiteral("B_Area"));
    tree(QStringLiteral("clienttypes"), QStringLiteral("B_ClientType"));
    tree(QStringLiteral("storetypes"), QStringLiteral("B_StoreType"));

    {
        // The income and expense items hang under the two roots every
        // account set starts with (001 收入类, 002 支出类).
        const Rows r{demoList(QStringLiteral("ietypes"))};
        QList<QVariantList> rows;
        for (int i = 0; i < r.size(); ++i)
            rows << QVariantList{r.at(i, "Code"), r.at(i, "Name"), r.at(i, "IsIncome")};
        // The list's IsIncome column is stored as Flag.
        insert(c, QStringLiteral("B_IEType"), {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Flag")},
               rows);
    }
    // The price levels (零售价, 批发价一..三) come with every account set.

    // Suppliers first: goods name their usual supplier, the one of their
    // brand (goods assembled in the shop have none).
    const Rows sup{demoList(QStringLiteral("suppliers"))};
    // Brand -> supplier id. The inner supplierId map gives each ShortName its position + 1, which
    // must stay the same id that the supplier rows are given below. With duplicate short names,
    // the later row wins.
    QHash<QString, int> supplierOfBrand;
    {
        QHash<QString, int> supplierId;
        for (int i = 0; i < sup.size(); ++i)
            supplierId.insert(sup.at(i, "ShortName"), i + 1);
        const Rows brands{demoList(QStringLiteral("brands"))};
        for (int i = 0; i < brands.size(); ++i) {
            // QHash::value gives 0 for a missing key, and 0 is never a supplier id here, so an
            // unknown supplier is caught.
            const int id = supplierId.value(brands.at(i, "Supplier"));
            if (!id)
                throw std::runtime_error("demo brand list names an unknown supplier");
            supplierOfBrand.insert(brands.at(i, "Brand"), id);
        }
    }
    {
        QList<QVariantList> rows;
        // The supplier code is the id zero-padded to five digits, e.g. 7 -> "00007". The list's
        // TypeName fills SupplyGoods.
        for (int i = 0; i < sup.size(); ++i)
            rows << QVariantList{i + 1,
                                 QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                                 sup.at(i, "ShortName"),
                                 sup.at(i, "Name"),
                                 sup.at(i, "Contact"),
                                 sup.at(i, "Phone"),
                                 sup.at(i, "Mobile"),
                                 sup.at(i, "Address"),
                                 sup.at(i, "TypeName"),
                                 sup.at(i, "AreaCode")};
        insert(c, QStringLiteral("B_Supplier"),
               {QStringLiteral("SupplierId"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("FullName"),
                QStringLiteral("Contactor"), QStringLiteral("Phone"), QStringLiteral("MobilePhone"),
                QStringLiteral("Address"), QStringLiteral("SupplyGoods"), QStringLiteral("AreaCode")},
               rows);
    }

    // Goods: code = type code + running number within the type; own bar
    // codes 5168 + goods id + EAN-13 check digit; price levels below retail;
    // stock limits of two packs below and thirty packs above (ten and a
    // hundred pieces for goods sold without a pack), so that the stock
    // alarms have something to report.
    const Rows goods{demoList(QStringLiteral("goods"))};
    // Used by the combination list; with duplicate goods names, the later id wins.
    QHash<QString, int> goodsIdByName;
    QHash<QString, int> perType;
    {
        QList<QVariantList> rows;
        for (int i = 0; i < goods.size(); ++i) {
            const int id = i + 1;
            const QString type = goods.at(i, "TypeCode");
            // The running number counts per type code in list order: the first goods of type "01"
            // gets "010001", the second "010002".
            const int seq = ++perType[type];
            const QString code = type + QStringLiteral("%1").arg(seq, 4, 10, QLatin1Char('0'));
            // "5168" plus the id padded to eight digits makes twelve digits, e.g. id 42 ->
            // "516800000042"; the check digit appended below makes thirteen.
            const QString body = QStringLiteral("5168%1").arg(id, 8, 10, QLatin1Char('0'));
            const double buy = goods.at(i, "BuyPrice").toDouble();
            const double sale = goods.at(i, "SalePrice").toDouble();
            const QString packUnit = goods.at(i, "PackUnit");
            // Goods without a pack count as packs of one, so pack-based limits and prices need no
            // special case for them.
            const double packQty = packUnit.isEmpty() ? 1 : goods.at(i, "PackQty").toDouble();
            goodsIdByName.insert(goods.at(i, "Name"), id);
            // Price derivation for retail 10.00, buy 6.00 and 12 per pack: pack price 10 * 12 *
            // 0.95 = 114.00 (empty without a pack); levels 10.00, 9.50, 9.20, 9.00; minimum sale
            // price 6.30; insider price 9.50; stock limits 24 and 360 pieces. The buy price keeps
            // six decimals. Goods whose brand has no supplier get a null SupplierId.
            rows << QVariantList{id,
                                 code,
                                 goods.at(i, "Name"),
                                 body + ean13Check(body),
                                 goods.at(i, "Model"),
                                 goods.at(i, "BrandOrMaker"),
                                 type,
                                 supplierOfBrand.contains(goods.at(i, "BrandOrMaker"))
                                     ? QVariant(supplierOfBrand.value(goods.at(i, "BrandOrMaker")))
                                     : QVariant(),
                                 goods.at(i, "Unit"),
                                 packUnit,
                                 QString::number(packQty),
                                 packUnit.isEmpty() ? QString() : money(sale * packQty * 0.95),
                                 QString::number(buy, 'f', 6),
                                 money(sale),
                                 money(sale * 0.95),
                                 money(sale * 0.92),
                                 money(sale * 0.90),
                                 money(buy * 1.05),
                                 money(sale * 0.95),
                                 QString::number(packUnit.isEmpty() ? 10 : packQty * 2),
                                 QString::number(packUnit.isEmpty() ? 100 : packQty * 30)};
        }
        insert(c, QStringLiteral("B_Goods"),
               {QStringLiteral("GoodsId"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("BarCode"),
                QStringLiteral("Model"), QStringLiteral("PArea"), QStringLiteral("TypeCode"),
                QStringLiteral("SupplierId"), QStringLiteral("Unit1"), QStringLiteral("Unit2"),
                QStringLiteral("UnitRate"), QStringLiteral("PKPrice"), QStringLiteral("CPrice"),
                QStringLiteral("SPrice1"), QStringLiteral("SPrice2"), QStringLiteral("SPrice3"),
                QStringLiteral("SPrice4"), QStringLiteral("MinSalePrice"), QStringLiteral("InsiderPrice"),
                QStringLiteral("DownQty"), QStringLiteral("TopQty")},
               rows);
    }
    {
        const Rows comb{demoList(QStringLiteral("combine"))};
        QList<QVariantList> rows;
        QSet<int> products;
        for (int i = 0; i < comb.size(); ++i) {
            // Names missing from goodsIdByName give 0, which is never a goods id, hence the throw.
            const int product = goodsIdByName.value(comb.at(i, "ProductName"));
            const int part = goodsIdByName.value(comb.at(i, "PartName"));
            if (!product || !part)
                throw std::runtime_error("demo combine list names unknown goods");
            // The set flags each assembled product once, however many parts it has.
            products.insert(product);
            rows << QVariantList{product, part, comb.at(i, "Quantity")};
        }
        insert(c, QStringLiteral("B_GoodsCombine"),
               {QStringLiteral("GoodsId"), QStringLiteral("CGoodsId"), QStringLiteral("Quantity")}, rows);
        // IsCombine is not among the inserted columns, so the products are flagged by an update
        // after their parts are in.
        for (int id : std::as_const(products))
            c.exec(QStringLiteral("UPDATE B_Goods SET IsCombine = 1 WHERE GoodsId = :id"), {{QStringLiteral("id"), id}});
    }

    {
        // The walk-in client (SK9898, retail price) comes with every account
        // set; the wholesale levels go to the trade clients after it.
        const Rows r{demoList(QStringLiteral("clients"))};
        QList<QVariantList> rows;
        // Client ids continue after the clients the account set already has, while the codes still
        // count from 00001.
        const int firstId = nextId(c, QStringLiteral("B_Client"), QStringLiteral("ClientId"));
        for (int i = 0; i < r.size(); ++i) {
            const int level = 5 - r.at(i, "PriceLevel").toInt(); // 1 -> 4 (cheapest) ... 3 -> 2
            rows << QVariantList{firstId + i,
                                 QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                                 r.at(i, "ShortName"),
                                 r.at(i, "Name"),
                                 r.at(i, "AreaCode"),
                                 r.at(i, "TypeCode"),
                                 r.at(i, "Contact"),
                                 r.at(i, "Phone"),
                                 r.at(i, "Mobile"),
                                 r.at(i, "Address"),
                                 level,
                                 r.at(i, "CreditLimit")};
        }
        insert(c, QStringLiteral("B_Client"),
               {QStringLiteral("ClientId"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("FullName"),
                QStringLiteral("AreaCode"), QStringLiteral("TypeCode"), QStringLiteral("Contactor"),
                QStringLiteral("Phone"), QStringLiteral("MobilePhone"), QStringLiteral("Address"),
                QStringLiteral("PriceLevel"), QStringLiteral("Credit")},
               rows);
    }

    {
        const Rows r{demoList(QStringLiteral("stores"))};
        QList<QVariantList> rows;
        for (int i = 0; i < r.size(); ++i)
            rows << QVariantList{i + 1, r.at(i, "Code"), r.at(i, "Name"), r.at(i, "TypeCode"), r.at(i, "Address"),
                                 i == 1 ? 1 : 0};
        insert(c, QStringLiteral("B_Store"),
               {QStringLiteral("StoreId"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("TypeCode"),
                QStringLiteral("Location"), QStringLiteral("IsPos")},
               rows);
    }

    // Department code -> id; an employee with an unknown department code gets DptId 0.
    QHash<QString, int> dptIdByCode;
    {
        const Rows r{demoList(QStringLiteral("departments"))};
        QList<QVariantList> rows;
        for (int i = 0; i < r.size(); ++i) {
            dptIdByCode.insert(r.at(i, "Code"), i + 1);
            rows << QVariantList{i + 1, r.at(i, "Code"), r.at(i, "Name")};
        }
        insert(c, QStringLiteral("B_Department"), {QStringLiteral("DptId"), QStringLiteral("Code"), QStringLiteral("Name")},
               rows);
    }
    {
        // The details of the staff dialog are columns of the list under the
        // table's own names.
        const QStringList details{QStringLiteral("Phone"),    QStringLiteral("EMail"),     QStringLiteral("PostCode"),
                                  QStringLiteral("Address"),  QStringLiteral("Birthday"),  QStringLiteral("IDCard"),
                                  QStringLiteral("Duty"),     QStringLiteral("EnterDate"), QStringLiteral("Forefather"),
                                  QStringLiteral("Pay"),      QStringLiteral("Memo")};
        const Rows r{demoList(QStringLiteral("employees"))};
        QList<QVariantList> rows;
        for (int i = 0; i < r.size(); ++i) {
            QVariantList row{i + 1,
                             r.at(i, "Code"),
                             r.at(i, "Name"),
                             r.at(i, "Sex"),
                             dptIdByCode.value(r.at(i, "DepartmentCode")),
                             r.at(i, "Education"),
                             r.at(i, "Mobile"),
                             r.at(i, "IsSalesman")};
            // The details are appended in the same order as the column names added to the column
            // list below, so both follow the one list.
            for (const QString &column : details)
                row << r.at(i, column);
            rows << row;
        }
        insert(c, QStringLiteral("B_Employ"),
               QStringList{QStringLiteral("EmployId"), QStringLiteral("Code"), QStringLiteral("Name"),
                           QStringLiteral("Sex"), QStringLiteral("DptId"), QStringLiteral("Culture"),
                           QStringLiteral("MobilePhone"), QStringLiteral("IsExeMan")}
                   + details,
               rows);
    }
    {
        // Cash (01) and the first bank account (02) come with every account
        // set: the demo gives them its names and opening balances.
        const Rows r{demoList(QStringLiteral("banks"))};
        QList<QVariantList> rows;
        // Only rows that are inserted take an id and advance the counter; updated ones keep their
        // existing id.
        int id = nextId(c, QStringLiteral("B_Bank"), QStringLiteral("BankId"));
        for (int i = 0; i < r.size(); ++i) {
            const QVariantMap values{{QStringLiteral("code"), r.at(i, "Code")},
                                     {QStringLiteral("name"), r.at(i, "Name")},
                                     {QStringLiteral("no"), r.at(i, "AccountNo")},
                                     {QStringLiteral("first"), r.at(i, "OpeningBalance").toDouble()},
                                     {QStringLiteral("amount"), r.at(i, "OpeningBalance").toDouble()}};
            // A code the account set already has is updated in place instead of inserted. Both
            // FirstAmount and Amount get the opening balance, since nothing has been posted yet.
            const bool seeded = c.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Bank WHERE Code = :code"), values).toInt() > 0;
            if (seeded)
                c.exec(QStringLiteral("UPDATE B_Bank SET Name = :name, BankCode = :no, FirstAmount = :first, "
                                      "Amount = :amount WHERE Code = :code"),
                       values);
            else
                rows << QVariantList{id++, r.at(i, "Code"), r.at(i, "Name"), r.at(i, "AccountNo"),
                                     r.at(i, "OpeningBalance"), r.at(i, "OpeningBalance")};
        }
        insert(c, QStringLiteral("B_Bank"),
               {QStringLiteral("BankId"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("BankCode"),
                QStringLiteral("FirstAmount"), QStringLiteral("Amount")},
               rows);
    }
    {
        const Rows r{demoList(QStringLiteral("paytypes"))};
        QList<QVariantList> rows;
        for (int i = 0; i < r.size(); ++i)
            rows << QVariantList{i + 1, r.at(i, "Code"), r.at(i, "Name")};
        insert(c, QStringLiteral("B_PayType"), {QStringLiteral("PayTypeId"), QStringLiteral("Code"), QStringLiteral("Name")},
               rows);
    }
    {
        // After the borrowing and lending kinds every account set has.
        const Rows r{demoList(QStringLiteral("siotypes"))};
        QList<QVariantList> rows;
        // Income/outgo kind ids continue after the kinds every account set already has.
        const int firstId = nextId(c, QStringLiteral("B_SIOType"), QStringLiteral("TypeId"));
        for (int i = 0; i < r.size(); ++i)
            rows << QVariantList{firstId + i, r.at(i, "Code"), r.at(i, "Name"), r.at(i, "InOut")};
        insert(c, QStringLiteral("B_SIOType"),
               {QStringLiteral("TypeId"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("IsIn")}, rows);
    }

    // Runs once all master data is in, because the bills refer to it. The returned counts per bill
    // kind are not used here; a refused bill throws before the commit.
    generateDemoBusiness(c, workingDate);
    // Find codes as the main window's command makes them, so that goods,
    // clients and suppliers are found by their pinyin initials at once.
    QString error;
    // Built after the business; a failure is rethrown with the reported error text, so the commit
    // below is not reached.
    if (!masterdata::RegenerateFindCodes(c, &error))
        throw std::runtime_error(error.toStdString());

    // Nothing of the demo is kept unless every step above has succeeded.
    tx.commit();
}

} // namespace zg::maintenance
