#pragma once

#include "framework/rowset.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace zg::db {
class Connection;
}

namespace zg::framework {

/// The master records a look-up resolves, one per selection dialog, and the
/// code lists (types, areas) the condition dialog picks from.
enum class SelectKind {
    Goods, Client, Supplier, Store, Department, ExeMan, Employ, PayType, Bank, SIOType, VIPCard,
    GoodsType, ClientType, StoreType, Area
};

/// The filter choices of the selection dialog: code, name, and the goods
/// dialog's extra ones.
enum class SelectFilter { Code, Name, FindCode, BarCode, Model };

/// The candidate list of a selection: the list statement, the code and name
/// columns, and the text the operator typed. The selection dialog builds its
/// queries from it with the functions below; its own SQL never sees typed
/// text except as a bound parameter.
struct SelectRequest
{
    SelectKind kind = SelectKind::Goods;
    QString listSql;         ///< the SELECT listing the candidates
    QVariantMap listParams;  ///< parameters of listSql (a store id)
    QString codeField;       ///< column filtered by code and returned as the choice
    QString nameField;       ///< column filtered by name
    QString codeValue;       ///< initial filters: the look-ups pass the typed text in both
    QString nameValue;
};

/// A statement with its parameters.
struct SelectQuery
{
    QString sql;
    QVariantMap params;
    bool limited = false; ///< only the first selectRowLimit() rows (the hint is shown)
};

/// How many rows an unfiltered selection list shows.
int selectRowLimit();
/// The hint shown while the list is limited.
QString selectLimitHint();

/// The opening query of the selection dialog: the typed text matched
/// anywhere in the code or the name (goods also by bar code, find code and
/// model; clients and suppliers also by find code), or only one of them,
/// or, with nothing typed, the first selectRowLimit() rows by code.
SelectQuery initialSelectQuery(const SelectRequest &r);
/// The query of a search in the dialog: `value` anywhere in the column of
/// the filter choice (all matching rows).
SelectQuery filterSelectQuery(const SelectRequest &r, SelectFilter filter, const QString &value);
/// The filter choice the dialog shows first: code when only a code value is
/// given, otherwise name.
SelectFilter initialSelectFilter(const SelectRequest &r);
/// The column a filter choice searches.
QString filterColumn(const SelectRequest &r, SelectFilter filter);

/// What the UI installs to let the operator choose among candidates: gets
/// the request, returns the chosen row's code, or nothing when cancelled.
using LookupChooser = std::function<std::optional<QString>(db::Connection &c, const SelectRequest &r)>;
/// Installs the chooser; returns the previous one. Without a chooser a
/// look-up that found nothing unique returns false.
LookupChooser setLookupChooser(LookupChooser chooser);

/// The look-ups. Each resolves what the operator typed into a code field to
/// one record: on true `out` holds the whole row (all columns), on false no
/// row. The attempts run in a fixed order; the first that finds a record
/// wins (a match by the code field wins even when several rows share it;
/// later attempts need exactly one row and a non-empty text). When none
/// does, the chooser is asked with the candidate list filtered by the text,
/// and the chosen code is read back. Database errors are thrown (db::DbError).
/// `field` is a column of the table (the callers pass "Code", cards
/// "CardNo"); an unknown column throws std::invalid_argument.

/// B_Goods in use by Code, BarCode, an extra bar code (B_BarCode), FindCode.
/// `extraCondition` is a condition written by the program ("1=1" for none;
/// never typed text) with its parameters; `storeId` > 0 makes the dialog's
/// stock column that of one store.
bool FindGoods(db::Connection &c, const QString &text, RowSet &out, const QString &extraCondition = QStringLiteral("1=1"),
               int storeId = 0, const QVariantMap &extraParams = {});
/// B_Client in use by Code, FindCode, Name.
bool FindClient(db::Connection &c, const QString &text, RowSet &out);
/// B_Supplier in use by `field`, FindCode, Name.
bool FindSupplier(db::Connection &c, const QString &field, const QString &text, RowSet &out);
/// B_Store in use by `field`.
bool FindStore(db::Connection &c, const QString &field, const QString &text, RowSet &out);
bool FindDepartment(db::Connection &c, const QString &field, const QString &text, RowSet &out);
/// Salesmen (B_Employ with IsExeMan = 1) by `field`.
bool FindExeMan(db::Connection &c, const QString &field, const QString &text, RowSet &out);
bool FindEmploy(db::Connection &c, const QString &field, const QString &text, RowSet &out);
bool FindPayType(db::Connection &c, const QString &field, const QString &text, RowSet &out);
bool FindBank(db::Connection &c, const QString &field, const QString &text, RowSet &out);
bool FindSIOType(db::Connection &c, const QString &field, const QString &text, RowSet &out);
/// Valid (有效) stored-value (储值卡) member cards by `field`.
bool FindVIPCard(db::Connection &c, const QString &field, const QString &text, RowSet &out);

/// The candidate list a look-up of this kind offers, filtered by `text`.
SelectRequest selectRequestFor(SelectKind kind, const QString &text = {});
/// Asks the installed chooser directly; nothing without a chooser.
std::optional<QString> chooseFromList(db::Connection &c, const SelectRequest &r);

} // namespace zg::framework
