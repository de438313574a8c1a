/*
 * Implements the goods master-data rules against the account database. These are code and bar-code
 * arithmetic that needs no database, lookups by code and bar code, and an in-use check built from
 * schema references and also registered as the GoodsIsUsed procedure. It also covers loading and
 * writing the bar code, stock and component grids, and the dialog's save and delete. saveGoods
 * wraps the goods row and writeGoodsExtras in one transaction and restores the caller's RowSet on
 * any exception. The bill-selector functions only build SQL text and parameter values.
 */
#include "goods.h"

#include "db/decimal.h"

#include "db/connection.h"
#include "db/procedures.h"
#include "db/schema.h"
#include "framework/formsql.h"
#include "framework/rowset.h"
#include "framework/systemlog.h"

#include <QSqlQuery>

namespace zg::masterdata {

namespace goodsmsg {
QString nameRequired()
{
    return QStringLiteral("货品名称不能为空！");
}
QString codeRequired()
{
    return QStringLiteral("货品代码不能为空！");
}
QString barCode24()
{
    return QStringLiteral("条形码不能以24打头编码,因本系统电子秤是采用24打头的条形码。");
}
QString barCode24Grid()
{
    return QStringLiteral("条形码不能以24打头编码,因本系统电子秤是采用24打头的条形码");
}
QString codeExists()
{
    return QStringLiteral("已有相同的代码存在！请重新输入。");
}
QString saved()
{
    return QStringLiteral("保存数据成功!");
}
QString saveFailed()
{
    return QStringLiteral("保存数据失败! 已存在相同的代码。");
}
QString gridCodeExists()
{
    return QStringLiteral("已存在相同的代码！");
}
QString gridLayoutRefused()
{
    return QStringLiteral("表格录入状态不能保存界面！");
}
} // namespace goodsmsg

// ------------------------------------------------------------------ codes

int goodsCodeWidth(const QString &typeCode)
{
    // A type code of only spaces counts as none.
    return typeCode.trimmed().isEmpty() ? 6 : 4;
}

QString proposeGoodsCode(db::Connection &c, const QString &typeCode)
{
    const QString type = typeCode.trimmed();
    return framework::NextCode(c, QStringLiteral("B_Goods"), QStringLiteral("Code"), type, goodsCodeWidth(type));
}

static bool allDigits(const QString &s)
{
    for (const QChar ch : s)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    // Empty text is not all digits, so callers that test this also refuse empty codes.
    return !s.isEmpty();
}

QString ean13CheckDigit(const QString &twelveDigits)
{
    if (twelveDigits.size() != 12 || !allDigits(twelveDigits))
        return {};
    int sum = 0;
    // Weights start at 1 for the first digit. For 516800000012 the weighted sum is 5+3+6+24+1+6 =
    // 45, giving check digit 5. The outer % 10 turns a sum already a multiple of 10 into 0 instead
    // of 10.
    for (int i = 0; i < 12; ++i)
        sum += twelveDigits.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return QString::number((10 - sum % 10) % 10);
}

QString barCodeFromCode(const QString &code)
{
    const QString c = code.trimmed();
    // rightJustified does not cut, so a code over 8 digits would make the body longer than twelve
    // digits. "12" gives 5168000000125.
    if (c.size() > 8 || !allDigits(c))
        return {};
    const QString twelve = QStringLiteral("5168") + c.rightJustified(8, QLatin1Char('0'));
    return twelve + ean13CheckDigit(twelve);
}

bool isScaleBarCode(const QString &barCode)
{
    // Leading spaces are trimmed first, so " 24..." is also a scale code.
    return barCode.trimmed().startsWith(QLatin1String("24"));
}

QString nextGridEntryCode(const QString &rememberedCode)
{
    const QString code = rememberedCode.trimmed();
    // The 18-digit cap keeps the number inside qlonglong. Padding keeps the width but never cuts,
    // so "099" gives "100" and "99" gives "100", one character longer.
    if (!allDigits(code) || code.size() > 18)
        return rememberedCode;
    bool ok = false;
    const qlonglong n = code.toLongLong(&ok);
    if (!ok)
        return rememberedCode;
    return QString::number(n + 1).rightJustified(code.size(), QLatin1Char('0'));
}

// ------------------------------------------------------------------ finding

static std::optional<int> firstId(db::Connection &c, const QString &sql, const QString &value)
{
    QSqlQuery q = c.exec(sql, {{QStringLiteral("v"), value}});
    // Only the first row is used. goodsIdByBarCode orders by GoodsId, so it gets the lowest id
    // among goods sharing a bar code.
    if (q.next())
        return q.value(0).toInt();
    return std::nullopt;
}

std::optional<int> goodsIdByCode(db::Connection &c, const QString &code)
{
    return firstId(c, QStringLiteral("SELECT GoodsId FROM B_Goods WHERE Code = :v"), code);
}

std::optional<int> goodsIdByBarCode(db::Connection &c, const QString &barCode)
{
    return firstId(c, QStringLiteral("SELECT GoodsId FROM B_Goods WHERE BarCode = :v ORDER BY GoodsId"), barCode);
}

int nextGoodsId(db::Connection &c)
{
    return int(framework::NextId(c, QStringLiteral("B_Goods"), QStringLiteral("GoodsId")));
}

// ------------------------------------------------------------------ in use

namespace {

// One column that refers to a goods: the table and column to probe, and whether only rows with a
// non-zero Quantity make the goods used.
struct Usage
{
    QString table;
    QString column;
    bool stockRow; ///< counts only with a non-zero Quantity
};

const QList<Usage> &usages()
{
    // Built once from the schema on first use and kept for the process. Only business tables
    // (tableType 0) and columns referring to B_Goods.GoodsId, compared case-insensitively, are
    // taken.
    static const QList<Usage> list = [] {
        QList<Usage> out;
        for (const db::TableDef &t : db::Schema::account().tables()) {
            if (t.tableType != 0)
                continue;
            for (const db::ColumnDef &col : t.columns) {
                if (col.refTable.compare(QLatin1String("B_Goods"), Qt::CaseInsensitive) != 0 ||
                    col.refColumn.compare(QLatin1String("GoodsId"), Qt::CaseInsensitive) != 0)
                    continue;
                // D_Stock and D_TmpStock are marked as stock tables, so an empty stock row does
                // not count as use.
                const bool stock = t.name.compare(QLatin1String("D_Stock"), Qt::CaseInsensitive) == 0 ||
                                   t.name.compare(QLatin1String("D_TmpStock"), Qt::CaseInsensitive) == 0;
                out.append({t.name, col.name, stock});
            }
        }
        return out;
    }();
    return list;
}

} // namespace

QStringList goodsUsageTables()
{
    QStringList out;
    // A table with several goods columns appears once, in schema order.
    for (const Usage &u : usages())
        if (!out.contains(u.table))
            out << u.table;
    return out;
}

bool GoodsIsUsed(db::Connection &c, int goodsId)
{
    for (const Usage &u : usages()) {
        // Table and column names come from the schema; only the goods id is bound. The search ends
        // at the first table with a matching row.
        QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :id").arg(u.table, u.column);
        if (u.stockRow)
            sql += QStringLiteral(" AND Quantity <> 0");
        if (c.exec(sql + QStringLiteral(" LIMIT 1"), {{QStringLiteral("id"), goodsId}}).next())
            return true;
    }
    return false;
}

void registerGoodsProcedures()
{
    db::Procedures::add(QStringLiteral("GoodsIsUsed"), [](db::Connection &c, const QVariantList &args) {
        bool ok = false;
        // A missing or non-integer first argument is an error rather than goods 0.
        const int id = args.value(0).toInt(&ok);
        if (!ok)
            throw db::DbError(QStringLiteral("GoodsIsUsed: 参数 @GoodsId 不是整数"));
        db::ResultSet r;
        r.columns << QStringLiteral("RetValue");
        r.rows << QVariantList{GoodsIsUsed(c, id) ? 1 : 0};
        return r;
    });
}

// Registered as soon as this unit is linked in; start-up registers again.
static const bool s_registered = (registerGoodsProcedures(), true);

bool callGoodsIsUsed(db::Connection &c, int goodsId)
{
    // The routine is registered when the registry lacks it, so this call works before start-up
    // registration too.
    if (!db::Procedures::contains(QStringLiteral("GoodsIsUsed")))
        registerGoodsProcedures();
    const db::ResultSet r = db::Procedures::run(c, QStringLiteral("exec GoodsIsUsed %1").arg(goodsId));
    // An empty result counts as not used.
    return !r.rows.isEmpty() && r.rows.first().value(0).toInt() == 1;
}

// ------------------------------------------------------------------ satellites

QList<StoreStock> loadStoreStock(db::Connection &c, int goodsId)
{
    QList<StoreStock> out;
    // The correlated subquery gives null for a store where the goods has no stock row. Every store
    // is listed, ordered by code.
    QSqlQuery q = c.exec(QStringLiteral("SELECT a.StoreId, a.Code, a.Name, "
                                        "(SELECT b.Quantity FROM D_Stock b WHERE b.GoodsId = :id AND b.StoreId = a.StoreId) "
                                        "FROM B_Store a ORDER BY a.Code"),
                         {{QStringLiteral("id"), goodsId}});
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                    q.value(3).isNull() ? QVariant() : QVariant(q.value(3).toDouble())});
    return out;
}

QList<GoodsComponent> loadComponents(db::Connection &c, int goodsId)
{
    QList<GoodsComponent> out;
    // The LEFT JOIN keeps a component whose goods row is gone, with empty code, name and unit.
    QSqlQuery q = c.exec(QStringLiteral("SELECT a.CGoodsId, b.Code, b.Name, b.Unit1, a.Quantity FROM B_GoodsCombine a "
                                        "LEFT JOIN B_Goods b ON a.CGoodsId = b.GoodsId WHERE a.GoodsId = :id "
                                        "ORDER BY b.Code"),
                         {{QStringLiteral("id"), goodsId}});
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                    q.value(3).toString().trimmed(),
                    q.value(4).isNull() ? QVariant() : QVariant(q.value(4).toDouble())});
    return out;
}

QStringList loadExtraBarCodes(db::Connection &c, int goodsId)
{
    QStringList out;
    QSqlQuery q = c.exec(QStringLiteral("SELECT BarCode FROM B_BarCode WHERE GoodsId = :id ORDER BY BarCode"),
                         {{QStringLiteral("id"), goodsId}});
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}

void writeGoodsExtras(db::Connection &c, int goodsId, const GoodsExtras &extras)
{
    db::Transaction tx(c);
    const QVariantMap idParam{{QStringLiteral("id"), goodsId}};
    // Bar codes and components are replaced wholesale. Stock is replaced only for stores with a
    // quantity, so other stores' rows stay.
    c.exec(QStringLiteral("DELETE FROM B_BarCode WHERE GoodsId = :id"), idParam);
    for (const QString &bc : extras.barCodes) {
        if (bc.trimmed().isEmpty())
            continue;
        c.exec(QStringLiteral("INSERT INTO B_BarCode (GoodsId, BarCode) VALUES (:id, :bc)"),
               {{QStringLiteral("id"), goodsId}, {QStringLiteral("bc"), bc.trimmed()}});
    }
    for (const StoreStock &s : extras.stock) {
        if (s.quantity.isNull() || !s.quantity.isValid())
            continue;
        const QVariantMap p{{QStringLiteral("id"), goodsId}, {QStringLiteral("store"), s.storeId}};
        c.exec(QStringLiteral("DELETE FROM D_Stock WHERE GoodsId = :id AND StoreId = :store"), p);
        QVariantMap ins = p;
        // Quantities pass through Qty before storage in both stock and component rows; a null
        // component quantity is stored as null.
        ins.insert(QStringLiteral("qty"), Qty::fromDb(s.quantity).toDb());
        c.exec(QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (:id, :store, :qty)"), ins);
    }
    c.exec(QStringLiteral("DELETE FROM B_GoodsCombine WHERE GoodsId = :id"), idParam);
    for (const GoodsComponent &g : extras.components) {
        if (g.goodsId <= 0)
            continue;
        c.exec(QStringLiteral("INSERT INTO B_GoodsCombine (GoodsId, CGoodsId, Quantity) VALUES (:id, :cid, :qty)"),
               {{QStringLiteral("id"), goodsId},
                {QStringLiteral("cid"), g.goodsId},
                {QStringLiteral("qty"), g.quantity.isNull() ? QVariant() : Qty::fromDb(g.quantity).toDb()}});
    }
    tx.commit();
}

int saveGoods(db::Connection &c, framework::RowSet &rows, int row, bool isNew, const GoodsExtras &extras,
              const QString &operatorName, const QString &logText)
{
    // A copy of the RowSet is taken so that, on any exception, the caller's rows are put back as
    // they were before the attempt.
    const framework::RowSet before = rows;
    try {
        db::Transaction tx(c);
        // With no pending row changes only the log line is written; the extras are still
        // rewritten.
        if (rows.hasPendingChanges())
            framework::saveMasterRecord(c, rows, row, QStringLiteral("B_Goods"), QStringLiteral("GoodsId"), isNew,
                                        operatorName, logText);
        else
            framework::WriteLog(c, operatorName, logText);
        // The id is read from the row after the save, so a new goods uses the id it was given
        // there.
        const int id = rows.value(row, QStringLiteral("GoodsId")).toInt();
        writeGoodsExtras(c, id, extras);
        tx.commit();
        return id;
    } catch (...) {
        rows = before;
        throw;
    }
}

// ------------------------------------------------------------------ delete

void deleteEmptyStock(db::Connection &c, int goodsId)
{
    // Only rows with a zero quantity go; rows holding stock stay.
    c.exec(QStringLiteral("DELETE FROM D_Stock WHERE GoodsId = :id AND Quantity = 0"), {{QStringLiteral("id"), goodsId}});
}

framework::DeleteOutcome deleteGoods(db::Connection &c, int goodsId)
{
    return framework::deleteMasterRecord(c, QStringLiteral("B_Goods"), QStringLiteral("GoodsId"), goodsId);
}

// ------------------------------------------------------------------ bill selector

QString selectGoodsBaseSql(int storeId)
{
    // storeId is an int formatted into the text, not a bound parameter. StockQty is the stock in
    // that store, or in all stores for storeId 0 or less, and null when there is none.
    const QString stock =
        storeId > 0
            ? QStringLiteral("(SELECT sum(Quantity) FROM D_Stock WHERE vGoodsStock.GoodsId = D_Stock.GoodsId "
                             "AND D_Stock.StoreId = %1) AS StockQty ")
                  .arg(storeId)
            : QStringLiteral("(SELECT sum(Quantity) FROM D_Stock WHERE vGoodsStock.GoodsId = D_Stock.GoodsId) AS StockQty ");
    // The derived table adds SQty, the total over all stores, and only goods with IsUsed = 1 are
    // offered.
    return QStringLiteral("SELECT GoodsId, Code, Name, Model, Unit1, PArea, ") + stock +
           QStringLiteral("FROM (SELECT a.*, (SELECT sum(Quantity) FROM D_Stock b WHERE b.GoodsId = a.GoodsId) AS SQty "
                          "FROM B_Goods a) vGoodsStock WHERE IsUsed = 1 ");
}

QString selectGoodsSearchCondition()
{
    return QStringLiteral("AND (Code LIKE :zgText OR Name LIKE :zgText OR BarCode LIKE :zgText OR Model LIKE :zgText "
                          "OR FindCode LIKE :zgText)");
}

QString selectGoodsFilterCondition(SelectGoodsFilter f, const QString &value, QVariant *param)
{
    switch (f) {
    case SelectGoodsFilter::Code:
        *param = value + QLatin1Char('%');
        return QStringLiteral(" AND Code LIKE :zgValue");
    case SelectGoodsFilter::Name:
        *param = QLatin1Char('%') + value + QLatin1Char('%');
        return QStringLiteral(" AND Name LIKE :zgValue");
    case SelectGoodsFilter::BarCode:
        *param = QLatin1Char('%') + value + QLatin1Char('%');
        return QStringLiteral(" AND BarCode LIKE :zgValue");
    case SelectGoodsFilter::CPrice: {
        bool ok = false;
        // The cost price must parse as a number after trimming. Null prices compare as 0, so the
        // value 0 also finds goods without a price.
        const double v = value.trimmed().toDouble(&ok);
        if (!ok)
            return {};
        *param = v;
        return QStringLiteral(" AND coalesce(CPrice, 0) = :zgValue");
    }
    case SelectGoodsFilter::None:
        break;
    }
    return {};
}

} // namespace zg::masterdata
