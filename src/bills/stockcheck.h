#pragma once

#include "billengine.h"

#include <QDate>
#include <QString>

namespace zg::bills {

// The stock-check round: start (snapshot of the store's book stock into
// D_TmpStock, the open check stored at once), count (lines store the counted
// quantity RealQty against the snapshot's AccountQty), approve (the
// differences RealQty − AccountQty are added to the stock as it is at
// approval) or cancel (check and snapshot removed, no stock touched).
//
// Counts are the quantities of the snapshot's moment: bills posted between
// the start and the approval stay in effect and are neither counted again
// (the difference is taken against the snapshot, not against the current
// stock) nor lost (the difference is added to the current stock, not
// written over it). Only one check is open in an account set at a time.

/// The open check's number (IsFinish −1), or empty.
QString OpenCheck(db::Connection &c);

/// Starts a check of `storeId`, limited to the goods whose type code starts
/// with `typeCode` when it is not empty: in one transaction the check's head
/// is stored (IsFinish −1, no lines) and the store's stock rows are copied
/// into the snapshot. Refused with nothing written while a check is open or
/// the store's snapshot still has rows. `result.billNo` is the new check.
BillResult StartCheck(BillEngine &engine, int storeId, const QString &typeCode, const QDate &billDate);

/// Copies the store's stock rows (of the goods type `typeCode` when not
/// empty) into the snapshot; inside the caller's transaction.
void TakeSnapshot(db::Connection &c, int storeId, const QString &typeCode);

/// The snapshot quantity of a goods in the store; `found` tells whether the
/// goods is in the snapshot at all (0 when not).
Qty SnapshotQty(db::Connection &c, int storeId, int goodsId, bool *found = nullptr);

/// The snapshot's goods the check has no line for: Code, BarCode, Name,
/// Unit1, Model, GoodsId, AccountQty, CPrice, Amount (book value).
QString UncountedGoodsSql();

/// A full count: a line for every snapshot goods not counted, counted 0
/// (difference −snapshot at the goods' cost). Returns the lines added.
int AddUncountedLines(db::Connection &c, Bill &check);
/// Drops the lines without a difference (nothing to post).
void DropUnchangedLines(Bill &check);

/// Cancels the open check `billNo`: its rows and every snapshot row are
/// deleted in one transaction; the stock is not touched. Refused when the
/// check is not the open one.
BillResult CancelCheck(BillEngine &engine, const QString &billNo);

/// Approves the open check: full (`countAll`, uncounted goods go to 0) or
/// partial; unchanged lines are dropped, the check stored again and its
/// differences posted (BillEngine::ApproveCheck), all in one transaction.
BillResult ApproveOpenCheck(BillEngine &engine, const QString &billNo, bool countAll);

/// One record of a data collector's file: a goods code and its count.
struct CollectorRecord
{
    QString code;
    Qty quantity;
};

/// The records of a data collector's file ("group,code,quantity" per line,
/// each field trimmed). With `group` not empty, records of other groups are
/// left out; records without a code or whose quantity is no number are
/// skipped and counted in `skipped`.
QList<CollectorRecord> ReadCollectorRecords(const QString &text, const QString &group, int *skipped = nullptr);

inline const QString CheckStartRefusedStore =
    QStringLiteral("该仓库的盘点单还没有审核，在未审核之前，不能再次盘点！");
inline const QString CheckAlreadyOpen = QStringLiteral("还有没有审核的盘点单，请先审核或取消该盘点单！");
inline const QString CheckNoStore = QStringLiteral("请选择要盘点的仓库！");
inline const QString CheckGoodsNotInSnapshot = QStringLiteral("在需要盘点的货品中没有找到该货品！");

} // namespace zg::bills
