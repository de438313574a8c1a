/*
 * Finds a master record from what an operator typed. It runs a chain of exact-match attempts, each
 * loading rows into a RowSet, and stops at the first that decides; when none does, the registered
 * chooser is given a candidate list and the chosen code is read back. Single-table kinds are
 * described by kSimple (table, scope, list columns, code and name fields), while goods have their
 * own chain and a list SQL with a stock column. The chooser is one process-wide callback set
 * through setLookupChooser, and without one every look-up that reaches it fails.
 * initialSelectQuery and filterSelectQuery build the candidate-list queries from a SelectRequest,
 * binding LIKE patterns and capping an unfiltered list at selectRowLimit rows.
 */
#include "framework/lookup.h"

#include "db/connection.h"
#include "db/schema.h"
#include "framework/condition.h"

#include <stdexcept>

namespace zg::framework {

namespace {

LookupChooser &chooser()
{
    // A function-local static, so the callback exists before first use and starts empty;
    // setLookupChooser, choose and chooseFromList all share it.
    static LookupChooser c;
    return c;
}

// The schema's spelling of a column of a table; throws for anything else, so
// only catalogue names reach a statement.
QString checkedColumn(const QString &table, const QString &field)
{
    const db::TableDef *t = db::Schema::account().table(table);
    const db::ColumnDef *col = t ? t->column(field) : nullptr;
    if (!col)
        throw std::invalid_argument(QStringLiteral("%1 has no column %2").arg(table, field).toStdString());
    return col->name;
}

const QString kTextParam = QStringLiteral("Text");

QVariantMap textParam(const QString &text)
{
    return {{kTextParam, text}};
}

// One attempt: loads the rows of `sql` into `out`; true when it decides.
bool attempt(db::Connection &c, RowSet &out, const QString &sql, const QVariantMap &params, bool anyRow,
             const QString &text)
{
    // Rows are loaded even when the attempt does not decide, so they stay in out until the next
    // attempt or choose replaces them.
    out.load(c, sql, params);
    // With anyRow, used for each chain's first, by-field attempt, any hit decides, several rows
    // included. Later attempts decide only on exactly one row and non-empty text. For example, a
    // name shared by three partners falls through to the chooser.
    if (anyRow)
        return out.rowCount() > 0;
    return out.rowCount() == 1 && !text.isEmpty();
}

// The look-up's last step: the chooser with the candidates, then the chosen
// row read back by its code.
bool choose(db::Connection &c, const SelectRequest &req, RowSet &out, const QString &table)
{
    // Cleared first, so a false return never leaves the last attempt's rows behind.
    out.clear();
    // No registered chooser, or a choice returned as nullopt, gives false with an empty out.
    if (!chooser())
        return false;
    const std::optional<QString> code = chooser()(c, req);
    if (!code)
        return false;
    // The code field comes from the request built in code, and the chosen code is bound. No scope
    // is applied on this read, so the row is found by its code alone.
    out.load(c, QStringLiteral("SELECT * FROM %1 WHERE %2 = :Code").arg(table, req.codeField), {{"Code", *code}});
    // False when the chosen code matches no row.
    return out.rowCount() > 0;
}

/// How a single-attempt look-up finds its records and lists its candidates.
struct SimpleLookup
{
    SelectKind kind;
    const char *table;
    // Fixed text placed into statements as is.
    const char *scope;    ///< condition every found or offered row meets; empty for none
    const char *columns;  ///< columns of the candidate list
    // The column the chooser's answer is matched against when the row is read back.
    const char *codeField;
    const char *nameField;
};

// Each kind has at most one entry, and simple() takes the first match. Goods have no entry because
// they use their own chain. The Client and Supplier entries only supply findPartner's table and
// candidate list.
const SimpleLookup kSimple[] = {
    {SelectKind::Client, "B_Client", "IsUsed = 1", "Code, Name", "Code", "Name"},
    {SelectKind::Supplier, "B_Supplier", "IsUsed = 1", "Code, Name", "Code", "Name"},
    {SelectKind::Store, "B_Store", "IsUsed = 1", "Code, Name", "Code", "Name"},
    {SelectKind::Department, "B_Department", "", "Code, Name", "Code", "Name"},
    {SelectKind::ExeMan, "B_Employ", "IsExeMan = 1", "Code, Name", "Code", "Name"},
    {SelectKind::Employ, "B_Employ", "", "Code, Name", "Code", "Name"},
    {SelectKind::PayType, "B_PayType", "", "Code, Name", "Code", "Name"},
    {SelectKind::Bank, "B_Bank", "", "Code, Name", "Code", "Name"},
    {SelectKind::SIOType, "B_SIOType", "", "Code, Name", "Code", "Name"},
    {SelectKind::GoodsType, "B_GoodsType", "", "Code, Name", "Code", "Name"},
    {SelectKind::ClientType, "B_ClientType", "", "Code, Name", "Code", "Name"},
    {SelectKind::StoreType, "B_StoreType", "", "Code, Name", "Code", "Name"},
    {SelectKind::Area, "B_Area", "", "Code, Name", "Code", "Name"},
    {SelectKind::VIPCard, "B_VIPCards", "CardState = '有效' AND CardType = '储值卡'", "CardNo, HolderName, Amount",
     "CardNo", "HolderName"},
};

const SimpleLookup &simple(SelectKind kind)
{
    // A linear scan of the small table; a kind with no entry, such as Goods, throws
    // std::invalid_argument.
    for (const SimpleLookup &s : kSimple)
        if (s.kind == kind)
            return s;
    throw std::invalid_argument("no simple look-up for this kind");
}

QString scopedWhere(const SimpleLookup &s)
{
    // For example, "IsUsed = 1" gives "IsUsed = 1 AND ", ready to precede the compared column, and
    // an empty scope gives empty text.
    const QString scope = QString::fromUtf8(s.scope);
    return scope.isEmpty() ? QString() : scope + QStringLiteral(" AND ");
}

QString goodsListSql(const QString &extraCondition, int storeId)
{
    // With storeId above 0 the stock column sums only that store, through :SelStoreId, which the
    // caller must add to the parameters; 0 or less sums every store.
    const QString stock = storeId > 0
                              ? QStringLiteral("(SELECT sum(Quantity) FROM D_Stock WHERE D_Stock.GoodsId = B_Goods.GoodsId "
                                               "AND D_Stock.StoreId = :SelStoreId)")
                              : QStringLiteral("(SELECT sum(Quantity) FROM D_Stock WHERE D_Stock.GoodsId = B_Goods.GoodsId)");
    // A blank extraCondition becomes 1=1 so the WHERE always ends in a term; a non-blank one is
    // pasted in as it is.
    return QStringLiteral("SELECT Code, BarCode, Name, Model, PArea, "
                          "(SELECT Name FROM B_GoodsType WHERE B_GoodsType.Code = B_Goods.TypeCode) AS TypeName, ") +
           stock + QStringLiteral(" AS SQty FROM B_Goods WHERE IsUsed = 1 AND ") +
           (extraCondition.trimmed().isEmpty() ? QStringLiteral("1=1") : extraCondition);
}

bool findSimple(db::Connection &c, SelectKind kind, const QString &field, const QString &text, RowSet &out)
{
    // One exact attempt on the given field within the kind's scope, where any number of rows
    // decides, then the chooser. For example, FindStore with field Code runs SELECT * FROM B_Store
    // WHERE IsUsed = 1 AND Code = :Text.
    const SimpleLookup &s = simple(kind);
    const QString table = QString::fromUtf8(s.table);
    const QString col = checkedColumn(table, field);
    if (attempt(c, out, QStringLiteral("SELECT * FROM %1 WHERE %2%3 = :Text").arg(table, scopedWhere(s), col),
                textParam(text), true, text))
        return true;
    return choose(c, selectRequestFor(kind, text), out, table);
}

// A LIKE of a column with a bound, escaped pattern; case-insensitive on both
// backends, as operators expect from a search box.
QString likeTerm(const QString &column, const QString &param)
{
    // ESCAPE names the backslash as the pattern's escape character, and lower() on both sides
    // makes the match ignore case.
    return QStringLiteral("lower(%1) LIKE lower(:%2) ESCAPE '\\'").arg(column, param);
}

QString withWhere(const QString &sql)
{
    // A case-insensitive search for the word anywhere in the text decides. When it is absent,
    // WHERE 1=1 is appended so every later term can begin with AND.
    if (sql.contains(QLatin1String("where"), Qt::CaseInsensitive))
        return sql;
    return sql + QStringLiteral(" WHERE 1=1");
}

QString orderLimit(const SelectRequest &r, bool limited)
{
    QString s = QStringLiteral(" ORDER BY ") + r.codeField;
    // LIMIT is added only for an unfiltered list.
    if (limited)
        s += QStringLiteral(" LIMIT %1").arg(selectRowLimit());
    return s;
}

} // namespace

int selectRowLimit()
{
    return 200;
}

QString selectLimitHint()
{
    // The number in this text has to match selectRowLimit's value.
    return QStringLiteral("只显示了前200条记录,如要得到更多记录请用查找");
}

LookupChooser setLookupChooser(LookupChooser c)
{
    // Returns the previous chooser so that a caller can put it back.
    LookupChooser old = std::move(chooser());
    chooser() = std::move(c);
    return old;
}

SelectRequest selectRequestFor(SelectKind kind, const QString &text)
{
    SelectRequest r;
    r.kind = kind;
    // The typed text seeds both the code filter and the name filter.
    r.codeValue = text;
    r.nameValue = text;
    if (kind == SelectKind::Goods) {
        // Goods list every store's stock, because storeId 0 adds no store parameter.
        r.listSql = goodsListSql(QStringLiteral("1=1"), 0);
        r.codeField = QStringLiteral("Code");
        r.nameField = QStringLiteral("Name");
        return r;
    }
    const SimpleLookup &s = simple(kind);
    r.listSql = QStringLiteral("SELECT %1 FROM %2").arg(QString::fromUtf8(s.columns), QString::fromUtf8(s.table));
    // *s.scope tests for the empty C string without building a QString; for Employ this leaves
    // SELECT Code, Name FROM B_Employ.
    if (*s.scope)
        r.listSql += QStringLiteral(" WHERE ") + QString::fromUtf8(s.scope);
    r.codeField = QString::fromUtf8(s.codeField);
    r.nameField = QString::fromUtf8(s.nameField);
    return r;
}

std::optional<QString> chooseFromList(db::Connection &c, const SelectRequest &r)
{
    if (!chooser())
        return std::nullopt;
    return chooser()(c, r);
}

SelectFilter initialSelectFilter(const SelectRequest &r)
{
    // The Code filter is used only when just the code is given; when both or neither are given,
    // the list starts on Name.
    return (!r.codeValue.isEmpty() && r.nameValue.isEmpty()) ? SelectFilter::Code : SelectFilter::Name;
}

QString filterColumn(const SelectRequest &r, SelectFilter filter)
{
    switch (filter) {
    case SelectFilter::Code: return r.codeField;
    case SelectFilter::Name: return r.nameField;
    case SelectFilter::FindCode: return QStringLiteral("FindCode");
    case SelectFilter::BarCode: return QStringLiteral("BarCode");
    case SelectFilter::Model: return QStringLiteral("Model");
    }
    // Reached only for a value outside the enum, such as one cast from an int.
    return r.codeField;
}

SelectQuery initialSelectQuery(const SelectRequest &r)
{
    SelectQuery q;
    q.sql = withWhere(r.listSql);
    q.params = r.listParams;
    const QString codePattern = QLatin1Char('%') + escapeLike(r.codeValue) + QLatin1Char('%');
    const QString namePattern = QLatin1Char('%') + escapeLike(r.nameValue) + QLatin1Char('%');
    // When both values are set, they go into one OR group of code and name terms. Goods add
    // BarCode, FindCode and Model, and clients and suppliers add FindCode, all matched against the
    // code pattern. For example, text ab for a client adds AND (code OR name OR FindCode terms)
    // with FCode, FName and FExtra0 each bound to %ab%.
    if (!r.codeValue.isEmpty() && !r.nameValue.isEmpty()) {
        QStringList terms = {likeTerm(r.codeField, QStringLiteral("FCode")), likeTerm(r.nameField, QStringLiteral("FName"))};
        q.params.insert(QStringLiteral("FCode"), codePattern);
        q.params.insert(QStringLiteral("FName"), namePattern);
        QStringList extra;
        if (r.kind == SelectKind::Goods)
            extra = {QStringLiteral("BarCode"), QStringLiteral("FindCode"), QStringLiteral("Model")};
        else if (r.kind == SelectKind::Client || r.kind == SelectKind::Supplier)
            extra = {QStringLiteral("FindCode")};
        for (int i = 0; i < extra.size(); ++i) {
            // Numbered FExtra0, FExtra1 and so on, so each extra column binds its own copy of the
            // code pattern.
            const QString p = QStringLiteral("FExtra%1").arg(i);
            terms << likeTerm(extra[i], p);
            q.params.insert(p, codePattern);
        }
        q.sql += QStringLiteral(" AND (") + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    } else if (!r.codeValue.isEmpty()) {
        q.sql += QStringLiteral(" AND ") + likeTerm(r.codeField, QStringLiteral("FCode"));
        q.params.insert(QStringLiteral("FCode"), codePattern);
    } else if (!r.nameValue.isEmpty()) {
        q.sql += QStringLiteral(" AND ") + likeTerm(r.nameField, QStringLiteral("FName"));
        q.params.insert(QStringLiteral("FName"), namePattern);
    } else {
        // Neither value is set, so no term is added and the list is capped instead.
        q.limited = true;
    }
    q.sql += orderLimit(r, q.limited);
    return q;
}

SelectQuery filterSelectQuery(const SelectRequest &r, SelectFilter filter, const QString &value)
{
    SelectQuery q;
    q.params = r.listParams;
    // Always exactly one LIKE term on the chosen column, and never limited, whatever the value.
    q.sql = withWhere(r.listSql) + QStringLiteral(" AND ") + likeTerm(filterColumn(r, filter), QStringLiteral("FValue"));
    q.params.insert(QStringLiteral("FValue"), QLatin1Char('%') + escapeLike(value) + QLatin1Char('%'));
    q.sql += orderLimit(r, false);
    return q;
}

bool FindGoods(db::Connection &c, const QString &text, RowSet &out, const QString &extraCondition, int storeId,
               const QVariantMap &extraParams)
{
    const QVariantMap p = textParam(text);
    // Tries the code first, where any hit decides. Then it tries the main barcode, an extra
    // barcode in B_BarCode, and the find code, each deciding only on exactly one row with
    // non-empty text. Every step sees only rows with IsUsed = 1.
    if (attempt(c, out, QStringLiteral("SELECT * FROM B_Goods WHERE IsUsed = 1 AND Code = :Text"), p, true, text))
        return true;
    if (attempt(c, out, QStringLiteral("SELECT * FROM B_Goods WHERE IsUsed = 1 AND BarCode = :Text"), p, false, text))
        return true;
    if (attempt(c, out,
                QStringLiteral("SELECT a.* FROM B_Goods a JOIN B_BarCode b ON a.GoodsId = b.GoodsId "
                               "WHERE a.IsUsed = 1 AND b.BarCode = :Text"),
                p, false, text))
        return true;
    if (attempt(c, out, QStringLiteral("SELECT * FROM B_Goods WHERE IsUsed = 1 AND FindCode = :Text"), p, false, text))
        return true;

    SelectRequest req = selectRequestFor(SelectKind::Goods, text);
    // The candidate list is narrowed by the caller's condition and parameters, which are bound
    // together with the list's own.
    req.listSql = goodsListSql(extraCondition, storeId);
    req.listParams = extraParams;
    // Added only with a store, matching the :SelStoreId placeholder that goodsListSql writes in
    // that case.
    if (storeId > 0)
        req.listParams.insert(QStringLiteral("SelStoreId"), storeId);
    // The chosen code is read back from B_Goods by Code, without the IsUsed filter.
    return choose(c, req, out, QStringLiteral("B_Goods"));
}

namespace {

// Client and supplier: by the field, then by find code, then by name.
bool findPartner(db::Connection &c, SelectKind kind, const QString &field, const QString &text, RowSet &out)
{
    const SimpleLookup &s = simple(kind);
    const QString table = QString::fromUtf8(s.table);
    const QString col = checkedColumn(table, field);
    // Partners are always restricted to IsUsed = 1 here, independent of kSimple's scope text.
    const QString base = QStringLiteral("SELECT * FROM %1 WHERE IsUsed = 1 AND ").arg(table);
    const QVariantMap p = textParam(text);
    // Only this first attempt, on the caller's field, accepts several rows; find code and name
    // must each match exactly one row.
    if (attempt(c, out, base + col + QStringLiteral(" = :Text"), p, true, text))
        return true;
    if (attempt(c, out, base + QStringLiteral("FindCode = :Text"), p, false, text))
        return true;
    if (attempt(c, out, base + QStringLiteral("Name = :Text"), p, false, text))
        return true;
    return choose(c, selectRequestFor(kind, text), out, table);
}

} // namespace

bool FindClient(db::Connection &c, const QString &text, RowSet &out)
{
    // Clients are always tried by Code first, while suppliers take the field from the caller.
    return findPartner(c, SelectKind::Client, QStringLiteral("Code"), text, out);
}

bool FindSupplier(db::Connection &c, const QString &field, const QString &text, RowSet &out)
{
    return findPartner(c, SelectKind::Supplier, field, text, out);
}

bool FindStore(db::Connection &c, const QString &field, const QString &text, RowSet &out)
{
    return findSimple(c, SelectKind::Store, field, text, out);
}

bool FindDepartment(db::Connection &c, const QString &field, const QString &text, RowSet &out)
{
    return findSimple(c, SelectKind::Department, field, text, out);
}

bool FindExeMan(db::Connection &c, const QString &field, const QString &text, RowSet &out)
{
    return findSimple(c, SelectKind::ExeMan, field, text, out);
}

bool FindEmploy(db::Connection &c, const QString &field, const QString &text, RowSet &out)
{
    return findSimple(c, SelectKind::Employ, field, text, out);
}

bool FindPayType(db::Connection &c, const QString &field, const QString &text, RowSet &out)
{
    return findSimple(c, SelectKind::PayType, field, text, out);
}

bool FindBank(db::Connection &c, const QString &field, const QString &text, RowSet &out)
{
    return findSimple(c, SelectKind::Bank, field, text, out);
}

bool FindSIOType(db::Connection &c, const QString &field, const QString &text, RowSet &out)
{
    return findSimple(c, SelectKind::SIOType, field, text, out);
}

bool FindVIPCard(db::Connection &c, const QString &field, const QString &text, RowSet &out)
{
    // Cards are matched only within the kSimple scope on CardState and CardType, both in the exact
    // attempt and in the candidate list.
    return findSimple(c, SelectKind::VIPCard, field, text, out);
}

} // namespace zg::framework
