/*
 * Reads and writes the rights, operator and account-set tables behind the administration screens,
 * each function issuing its own SQL on the given db::Connection. The rights editor reads groups,
 * their modules and grantable rights, keeps the check marks in a RightChecklist, and writes them
 * back with grantRights, which replaces an operator's rows module by module. The operator
 * functions list, read, save and delete B_Operator rows and keep S_UserRight, which is keyed by
 * operator code, in step with them. The account functions read and write the one S_AccountInfo
 * options row of an account set. Each write of more than one statement runs in one db::Transaction
 * that is committed at its end.
 */
#include "rights_admin.h"

#include "accountregistry.h"
#include "operators.h"
#include "db/connection.h"
#include "framework/rowset.h"

#include <QSqlQuery>

namespace zg::app {

// ---------------------------------------------------------------- rights editor

QList<ModuleGroup> moduleGroups(db::Connection &c)
{
    // The table has no order column; the seed's row order is the menu order.
    QList<ModuleGroup> out;
    QSqlQuery q = c.exec(QStringLiteral("SELECT MGroupCode, MGroupName FROM S_ModuleGroup"));
    while (q.next())
        out << ModuleGroup{q.value(0).toString(), q.value(1).toString()};
    return out;
}

QList<framework::ModuleInfo> groupModules(db::Connection &c, const QString &groupCode)
{
    QList<framework::ModuleInfo> out;
    // Modules that share a MID fall back to ModuleCode order, so each group's list comes out in a
    // fixed order.
    QSqlQuery q = c.exec(QStringLiteral("SELECT ModuleCode, ModuleName, MGroupCode, MID FROM S_Module "
                                        "WHERE MGroupCode = :g ORDER BY MID, ModuleCode"),
                         {{QStringLiteral("g"), groupCode}});
    while (q.next())
        out << framework::ModuleInfo{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                     q.value(3).toInt()};
    return out;
}

QList<GroupRight> groupRights(db::Connection &c, const QString &groupCode)
{
    QList<GroupRight> out;
    // The LEFT JOIN keeps a granted code even when S_Right has no row for it: its name is then
    // empty and IsBase is null, which toInt turns into 0, so it counts as not base.
    QSqlQuery q = c.exec(QStringLiteral("SELECT a.RightCode, b.RightName, b.IsBase FROM S_ModuleGroupRight a "
                                        "LEFT JOIN S_Right b ON a.RightCode = b.RightCode "
                                        "WHERE a.MGroupCode = :g ORDER BY a.RightCode"),
                         {{QStringLiteral("g"), groupCode}});
    while (q.next())
        out << GroupRight{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() == 1};
    return out;
}

QStringList operatorRights(db::Connection &c, const QString &userCode, const QString &moduleCode)
{
    // The lookup itself is done by framework::Dictionary; this only forwards to it.
    return framework::Dictionary(c).grantedRights(userCode, moduleCode);
}

void grantRights(db::Connection &c, const QString &userCode, const QStringList &modules, const QStringList &rights)
{
    // With no modules the function returns before any transaction is opened, so nothing runs even
    // when `rights` is not empty.
    if (modules.isEmpty())
        return;
    db::Transaction tx(c);
    // Both statements are prepared once, outside the loops, and rerun with new bindings for each
    // module and right.
    QSqlQuery del = c.prepare(QStringLiteral("DELETE FROM S_UserRight WHERE UserCode = :UserCode AND ModuleCode = :ModuleCode"));
    QSqlQuery ins = c.prepare(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) "
                                             "VALUES (:UserCode, :ModuleCode, :RightCode)"));
    for (const QString &m : modules) {
        const QVariantMap key{{QStringLiteral("UserCode"), userCode}, {QStringLiteral("ModuleCode"), m}};
        // Deleting the module's rows first leaves it holding exactly `rights`, and an empty
        // `rights` leaves it with none. For example, modules {A, B} with rights {001, 002} give 2
        // deletes and 4 inserts.
        c.run(del, key);
        for (const QString &r : rights) {
            QVariantMap p = key;
            p.insert(QStringLiteral("RightCode"), r);
            c.run(ins, p);
        }
    }
    // Reached only when every statement ran; an exception from c.run leaves the function before
    // the commit.
    tx.commit();
}

RightChecklist::RightChecklist(QList<GroupRight> rights) : m_rights(std::move(rights))
{
    // One flag per right, all unchecked, so m_checked and m_rights share their indexes.
    m_checked.fill(false, m_rights.size());
}

void RightChecklist::load(const QStringList &granted)
{
    // A right is checked exactly when its code is in `granted`; granted codes that are not in this
    // list are ignored.
    for (int i = 0; i < size(); ++i)
        m_checked[i] = granted.contains(m_rights.at(i).code);
    // After a load the list counts as unchanged, so freshly read rights are not reported as
    // unsaved.
    m_changed = false;
}

RightChecklist::ClickResult RightChecklist::click(int i)
{
    // An index out of range does nothing: it returns Done and leaves m_changed as it was.
    if (i < 0 || i >= size())
        return ClickResult::Done;
    m_changed = true;
    const bool wasChecked = m_checked.at(i);
    if (m_rights.at(i).isBase) {
        // An unchecked base right is checked alone. A checked one is cleared together with every
        // other mark.
        if (!wasChecked)
            m_checked[i] = true;
        else
            m_checked.fill(false);
        return ClickResult::Done;
    }
    if (wasChecked) {
        m_checked[i] = false;
        return ClickResult::Done;
    }
    // Example: for rights [001 base, 002, 003] with nothing checked, click(2) checks 003, the loop
    // then checks 001, and the result is Done. Without a base right, 003 stays checked and
    // NoBaseRight is returned.
    m_checked[i] = true;
    bool hasBase = false;
    // Every base right in the list is checked, if there is more than one.
    for (int k = 0; k < size(); ++k) {
        if (m_rights.at(k).isBase) {
            m_checked[k] = true;
            hasBase = true;
        }
    }
    return hasBase ? ClickResult::Done : ClickResult::NoBaseRight;
}

QStringList RightChecklist::checkedCodes() const
{
    QStringList out;
    // The order of m_rights is kept, so the codes come out in the order groupRights returned them.
    for (int i = 0; i < size(); ++i)
        if (m_checked.at(i))
            out << m_rights.at(i).code;
    return out;
}

// ---------------------------------------------------------------- operators

QList<QPair<QString, QString>> operatorList(db::Connection &c, bool sysManagersOnly)
{
    QList<QPair<QString, QString>> out;
    // Both queries return the same two columns in id order; only the SysManager filter differs.
    QSqlQuery q = c.exec(sysManagersOnly
                             ? QStringLiteral("SELECT Code, Name FROM B_Operator WHERE SysManager = 1 ORDER BY OperatorId")
                             : QStringLiteral("SELECT Code, Name FROM B_Operator ORDER BY OperatorId"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

void loadOperators(db::Connection &c, framework::RowSet &rows)
{
    // The RowSet runs the query itself; the column order here is what the list view reads.
    rows.load(c, QStringLiteral("SELECT OperatorId, Code, Name, SysManager FROM B_Operator ORDER BY OperatorId"));
}

framework::FieldList operatorFields(db::Connection &c)
{
    // A non-empty field list from the dictionary takes precedence over the fallback.
    framework::FieldList fields = framework::Dictionary(c).LoadFieldList(QStringLiteral("frmOperator"));
    if (!fields.isEmpty())
        return fields;
    // Each fallback column is read-only and belongs to the view "frmOperator".
    auto field = [](int no, const char *name, const char *caption, int width, bool key) {
        framework::FieldDef f;
        f.viewId = QStringLiteral("frmOperator");
        f.itemNo = no;
        f.fieldName = QLatin1String(name);
        f.cFieldName = QString::fromUtf8(caption);
        f.fWidth = width;
        f.isReadOnly = true;
        f.isKey = key;
        return f;
    };
    // The fallback gives two columns: Code as the key, 120 wide, and Name, 200 wide.
    return {field(1, "Code", "操作员代码", 120, true), field(2, "Name", "操作员名称", 200, false)};
}

std::optional<OperatorRecord> readOperator(db::Connection &c, int id)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT OperatorId, Code, Name, SysManager, Password FROM B_Operator "
                                        "WHERE OperatorId = :id"),
                         {{QStringLiteral("id"), id}});
    // An unknown id gives nullopt.
    if (!q.next())
        return std::nullopt;
    // Only whether the Password column is non-empty is kept; the stored hash is not returned.
    return OperatorRecord{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt() == 1,
                          !q.value(4).toString().isEmpty()};
}

const QStringList &savedPseudoModules()
{
    // A function-local static, built on the first call and returned by reference afterwards.
    static const QStringList m = {QStringLiteral("QueryHisBill"), QStringLiteral("BuyPrice"), QStringLiteral("SalePrice")};
    return m;
}

int saveOperator(db::Connection &c, const OperatorRecord &op, const std::optional<QString> &newPassword)
{
    db::Transaction tx(c);
    int id = op.id;
    const QVariantMap values{{QStringLiteral("c"), op.code.trimmed()}, {QStringLiteral("n"), op.name.trimmed()}};
    // Id 0 marks a new operator, following OperatorRecord.
    if (id == 0) {
        // COALESCE gives 1 on an empty table; with a highest id of 7 the new operator gets 8.
        id = c.scalar(QStringLiteral("SELECT COALESCE(MAX(OperatorId), 0) + 1 FROM B_Operator")).toInt();
        QVariantMap p = values;
        p.insert(QStringLiteral("id"), id);
        // New operators are always stored with SysManager 0.
        c.exec(QStringLiteral("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (:id, :c, :n, 0)"), p);
    } else {
        // The old code is read before the update so that the operator's rights rows can be renamed
        // afterwards.
        const QString oldCode = c.scalar(QStringLiteral("SELECT Code FROM B_Operator WHERE OperatorId = :id"),
                                         {{QStringLiteral("id"), id}})
                                    .toString();
        QVariantMap p = values;
        p.insert(QStringLiteral("id"), id);
        c.exec(QStringLiteral("UPDATE B_Operator SET Code = :c, Name = :n WHERE OperatorId = :id"), p);
        // The rights follow the new code. An empty old code, for example when the row was not
        // found, skips the rename.
        if (!oldCode.isEmpty() && oldCode != op.code.trimmed())
            c.exec(QStringLiteral("UPDATE S_UserRight SET UserCode = :c WHERE UserCode = :o"),
                   {{QStringLiteral("c"), op.code.trimmed()}, {QStringLiteral("o"), oldCode}});
    }
    // The password is set after the insert or update, so it is stored under the trimmed new code.
    if (newPassword)
        setOperatorPassword(c, op.code.trimmed(), *newPassword);

    QSqlQuery del = c.prepare(QStringLiteral("DELETE FROM S_UserRight WHERE UserCode = :UserCode "
                                             "AND ModuleCode = :ModuleCode AND RightCode = :RightCode"));
    QSqlQuery ins = c.prepare(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) "
                                             "VALUES (:UserCode, :ModuleCode, :RightCode)"));
    // Delete then insert for each pseudo-module, so repeated saves leave one "008" row per module
    // instead of duplicates.
    for (const QString &m : savedPseudoModules()) {
        const QVariantMap p{{QStringLiteral("UserCode"), op.code.trimmed()},
                            {QStringLiteral("ModuleCode"), m},
                            {QStringLiteral("RightCode"), QStringLiteral("008")}};
        c.run(del, p);
        c.run(ins, p);
    }
    tx.commit();
    return id;
}

bool deleteOperator(db::Connection &c, int id)
{
    // An operator that is not found counts as deleted: true is returned without opening a
    // transaction.
    const std::optional<OperatorRecord> op = readOperator(c, id);
    if (!op)
        return true;
    // System managers are refused before anything is written.
    if (op->sysManager)
        return false;
    db::Transaction tx(c);
    // A later operator with the same code must not inherit the rights.
    c.exec(QStringLiteral("DELETE FROM S_UserRight WHERE UserCode = :c"), {{QStringLiteral("c"), op->code}});
    c.exec(QStringLiteral("DELETE FROM B_Operator WHERE OperatorId = :id"), {{QStringLiteral("id"), id}});
    tx.commit();
    return true;
}

// ---------------------------------------------------------------- account sets

void setAccountPreview(AccountRegistry &registry, int accSetId, bool preview)
{
    // Preview is stored as 1 or 0 through the registry's own connection.
    registry.connection().exec(QStringLiteral("UPDATE AccountSet SET Preview = :p WHERE AccSetID = :id"),
                               {{QStringLiteral("p"), preview ? 1 : 0}, {QStringLiteral("id"), accSetId}});
}

const QStringList &accountInfoTextColumns()
{
    // The order matters: readAccountInfo reads these columns by position, and writeAccountInfo
    // binds them as parameter names.
    static const QStringList c = {QStringLiteral("CorpName"), QStringLiteral("Address"), QStringLiteral("LawPerson"),
                                  QStringLiteral("Bank"),     QStringLiteral("BankID"),  QStringLiteral("Tel"),
                                  QStringLiteral("TaxNo")};
    return c;
}

AccountInfoRow readAccountInfo(db::Connection &c, int accSetId)
{
    AccountInfoRow r;
    // %1 expands to the seven text columns joined by commas, placed ahead of the seven fixed
    // columns.
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1, TaxRate, Preview, GetPrice, CPriceRate, NegStock, SeleStore, "
                                        "BuyDispCPrice FROM S_AccountInfo WHERE AccountId = :id")
                             .arg(accountInfoTextColumns().join(QStringLiteral(", "))),
                         {{QStringLiteral("id"), accSetId}});
    // Without a row the defaults are returned: no texts, null QVariants for the rates, every flag
    // false and getPrice 0.
    if (!q.next())
        return r;
    int i = 0;
    // i walks the columns in SELECT order: the text columns take 0 to 6, so TaxRate is value 7 and
    // BuyDispCPrice value 13.
    for (const QString &col : accountInfoTextColumns())
        r.texts.insert(col, q.value(i++).toString());
    // TaxRate and CPriceRate are kept as the raw QVariant, without conversion.
    r.taxRate = q.value(i++);
    r.preview = q.value(i++).toInt() == 1;
    r.getPrice = q.value(i++).toInt();
    r.cPriceRate = q.value(i++);
    r.negStock = q.value(i++).toInt() == 1;
    r.seleStore = q.value(i++).toInt() == 1;
    r.buyDispCPrice = q.value(i++).toInt() == 1;
    return r;
}

void writeAccountInfo(db::Connection &c, int accSetId, const AccountInfoRow &r)
{
    db::Transaction tx(c);
    const QVariantMap id{{QStringLiteral("AccountId"), accSetId}};
    // An invalid scalar means there is no row, so one is inserted with Status 1 for the UPDATE
    // below to change.
    if (!c.scalar(QStringLiteral("SELECT 1 FROM S_AccountInfo WHERE AccountId = :AccountId"), id).isValid())
        c.exec(QStringLiteral("INSERT INTO S_AccountInfo (AccountId, Status) VALUES (:AccountId, 1)"), id);
    QVariantMap p = id;
    // Text keys missing from r.texts are bound as empty strings by value().
    for (const QString &col : accountInfoTextColumns())
        p.insert(col, r.texts.value(col));
    p.insert(QStringLiteral("TaxRate"), r.taxRate);
    p.insert(QStringLiteral("Preview"), r.preview ? 1 : 0);
    p.insert(QStringLiteral("GetPrice"), r.getPrice);
    p.insert(QStringLiteral("CPriceRate"), r.cPriceRate);
    p.insert(QStringLiteral("NegStock"), r.negStock ? 1 : 0);
    p.insert(QStringLiteral("SeleStore"), r.seleStore ? 1 : 0);
    p.insert(QStringLiteral("BuyDispCPrice"), r.buyDispCPrice ? 1 : 0);
    // The UPDATE names the text columns literally, so a column added to accountInfoTextColumns
    // also needs a SET entry here.
    c.exec(QStringLiteral("UPDATE S_AccountInfo SET CorpName = :CorpName, Address = :Address, LawPerson = :LawPerson, "
                          "Bank = :Bank, BankID = :BankID, Tel = :Tel, TaxNo = :TaxNo, TaxRate = :TaxRate, "
                          "Preview = :Preview, GetPrice = :GetPrice, CPriceRate = :CPriceRate, NegStock = :NegStock, "
                          "SeleStore = :SeleStore, BuyDispCPrice = :BuyDispCPrice WHERE AccountId = :AccountId"),
           p);
    tx.commit();
}

} // namespace zg::app
