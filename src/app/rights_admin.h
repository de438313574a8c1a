#pragma once

#include "framework/dictionary.h"
#include "framework/messages.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace zg::db {
class Connection;
}

namespace zg::framework {
class RowSet;
}

namespace zg::app {

class AccountRegistry;

// ---------------------------------------------------------------- rights editor

struct ModuleGroup
{
    QString code;
    QString name;
};

/// A right that may be granted for the modules of a group.
struct GroupRight
{
    QString code;
    QString name;
    bool isBase = false;
};

/// The module groups in the order they were seeded (the menu order).
QList<ModuleGroup> moduleGroups(db::Connection &c);
/// Modules of a group ordered by MID.
QList<framework::ModuleInfo> groupModules(db::Connection &c, const QString &groupCode);
/// Rights grantable in a group, ordered by right code.
QList<GroupRight> groupRights(db::Connection &c, const QString &groupCode);
/// Codes of the rights the operator holds in a module (or pseudo-module).
QStringList operatorRights(db::Connection &c, const QString &userCode, const QString &moduleCode);

/// Gives the operator exactly `rights` in each of `modules`: the module's
/// rows are deleted and one row per right is inserted, all in one
/// transaction with each statement prepared once. No module: nothing is
/// written. Throws db::DbError and then nothing has changed.
void grantRights(db::Connection &c, const QString &userCode, const QStringList &modules, const QStringList &rights);

/// The check marks of the rights editor for one group's rights, with the
/// rules of a click:
/// - base right unchecked: check it;
/// - base right checked: uncheck every right;
/// - other right unchecked: check it and the base right; without a base
///   right in the list the click reports NoBaseRight (the right stays
///   checked);
/// - other right checked: uncheck it.
/// Every click marks the list changed.
class RightChecklist
{
public:
    enum class ClickResult { Done, NoBaseRight };

    explicit RightChecklist(QList<GroupRight> rights = {});

    int size() const { return int(m_rights.size()); }
    const GroupRight &right(int i) const { return m_rights.at(i); }
    bool isChecked(int i) const { return m_checked.at(i); }
    /// Checks exactly the rights whose codes are given; the list counts as
    /// unchanged afterwards.
    void load(const QStringList &granted);
    ClickResult click(int i);
    /// Codes of the checked rights in list order.
    QStringList checkedCodes() const;

    bool changed() const { return m_changed; }
    void setUnchanged() { m_changed = false; }

private:
    QList<GroupRight> m_rights;
    QList<bool> m_checked;
    bool m_changed = false;
};

inline const QString kNoBaseRight = QStringLiteral("未给模块设置基本权限！ ");
inline const QString kRightsChanged = QStringLiteral("权限设置已改变！要保存设置吗？");
inline const QString kGrantFailed = framework::msg::kSaveFailedBlank;

// ---------------------------------------------------------------- operators

/// (code, name) of the operators in the order of their ids; only system
/// managers when `sysManagersOnly`.
QList<QPair<QString, QString>> operatorList(db::Connection &c, bool sysManagersOnly);

/// One operator as the operator list shows and its dialog edits it.
struct OperatorRecord
{
    int id = 0; ///< 0: not stored yet
    QString code;
    QString name;
    bool sysManager = false;
    bool hasPassword = false;
};

/// The operator list (OperatorId, Code, Name, SysManager) in id order.
void loadOperators(db::Connection &c, framework::RowSet &rows);
/// The columns of the list: the field list of the view "frmOperator" when
/// the dictionary has one, otherwise code and name.
framework::FieldList operatorFields(db::Connection &c);
std::optional<OperatorRecord> readOperator(db::Connection &c, int id);

/// Pseudo-modules every operator save grants the right "008" for.
const QStringList &savedPseudoModules();

/// Stores an operator in one transaction: a new one (id 0) gets the highest
/// id + 1, an existing one its new code and name (his rights follow a
/// changed code). `newPassword` set: stored as a hash (empty: no password);
/// unset: the stored password stays. Then the right "008" is granted again
/// for each of savedPseudoModules(). Returns the operator's id. A duplicate
/// code or any other refusal throws db::DbError and writes nothing.
int saveOperator(db::Connection &c, const OperatorRecord &op, const std::optional<QString> &newPassword);
/// Deletes an operator and his rights in one transaction. System managers
/// are refused (nothing happens, false). Throws db::DbError.
bool deleteOperator(db::Connection &c, int id);

inline const QString kOnlySysManager = QStringLiteral("只有系统管理员才能使用该功能！ ");
inline const QString kSysManagerHasAllRights = QStringLiteral("系统管理员拥有全部权限，不需要给他授权。");
inline const QString kCannotEditSysManager = QStringLiteral("不能修改系统管理员资料！");
inline const QString kCannotDeleteSysManager = QStringLiteral("不能删除系统管理员！");
inline const QString kOperatorCodeEmpty = QStringLiteral("操作员代码不能为空！");
inline const QString kOperatorNameEmpty = QStringLiteral("操作员名称不能为空！");
inline const QString kPasswordMismatch = QStringLiteral("您输入的密码与确认密码不一致！");
inline const QString kOperatorSaveFailed = framework::msg::kSameCodeExists;

// ---------------------------------------------------------------- account sets

/// Hides an account set from the chooser (`preview` false) or shows it again.
/// Hidden account sets stay registered. Throws db::DbError.
void setAccountPreview(AccountRegistry &registry, int accSetId, bool preview);

/// The options row S_AccountInfo of an account set as the account
/// information form edits it.
struct AccountInfoRow
{
    QHash<QString, QString> texts; ///< CorpName, Address, LawPerson, Bank, BankID, Tel, TaxNo
    QVariant taxRate;
    bool preview = false;
    int getPrice = 0;
    QVariant cPriceRate;
    bool negStock = false;
    bool seleStore = false;
    bool buyDispCPrice = false;
};

/// The company text columns of AccountInfoRow::texts in form order.
const QStringList &accountInfoTextColumns();
/// The row of the account set; defaults when it has none.
AccountInfoRow readAccountInfo(db::Connection &c, int accSetId);
/// Writes the row in one transaction, creating it when missing. Throws
/// db::DbError.
void writeAccountInfo(db::Connection &c, int accSetId, const AccountInfoRow &r);

} // namespace zg::app
