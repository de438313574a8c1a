#include "billno.h"

#include "db/connection.h"
#include "db/dialect.h"

#include <QSqlQuery>

namespace zg::framework {

QString formatBillNo(const QString &prefix, const QString &machineId, const QDate &date, qint64 num)
{
    QString no = prefix.trimmed() + machineId.trimmed() + date.toString(QStringLiteral("yyyyMMdd"));
    const QString n = QString::number(num);
    if (n.size() <= 4)
        return no + QStringLiteral("0000").left(4 - n.size()) + n;
    return no.left(17 - n.size()) + n;
}

namespace {

QString draw(db::Connection &c, const QString &billKind, const QDate &today)
{
    // One UPDATE reads and advances the counter: the row is locked for the
    // statement on every backend, and RETURNING hands back the values it
    // wrote. The number drawn is the counter before the increment.
    // A write transaction from the start: on SQLite a plain statement could
    // find its snapshot outdated by another writer and fail instead of
    // waiting its turn.
    db::Transaction tx(c);
    db::KeptQuery &q = c.runCached(QStringLiteral("UPDATE B_BillNo SET "
                                        "Num = CASE WHEN BillDate IS NULL OR BillDate < :today THEN 2 "
                                        "ELSE COALESCE(Num, 1) + 1 END, "
                                        "BillDate = CASE WHEN BillDate IS NULL OR BillDate < :today THEN :today "
                                        "ELSE BillDate END "
                                        "WHERE BillID = :kind "
                                        "RETURNING Prefix, MachineID, BillDate, Num"),
                         {{QStringLiteral("today"), today}, {QStringLiteral("kind"), billKind}});
    if (!q.next()) {
        q.finish();
        return {};
    }
    const QDate date = QDate::fromString(q.value(2).toString().left(10), Qt::ISODate);
    const QString no = formatBillNo(q.value(0).toString(), q.value(1).toString(), date, q.value(3).toLongLong() - 1);
    q.finish();
    tx.commit();
    return no;
}

} // namespace

QString NewBillNo(db::Connection &c, const QString &billKind, const QDate &today)
{
    try {
        return draw(c, billKind, today);
    } catch (const db::DbError &) {
        return {};
    }
}

QString DrawBillNo(db::Connection &c, const QString &billKind)
{
    return draw(c, billKind, QDate::fromString(c.serverNow().left(10), Qt::ISODate));
}

QString NewBillNo(db::Connection &c, const QString &billKind)
{
    try {
        return DrawBillNo(c, billKind);
    } catch (const db::DbError &) {
        return {};
    }
}

} // namespace zg::framework
