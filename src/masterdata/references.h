#pragma once

#include "framework/masterlist.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace zg::db {
class Connection;
class DbError;
} // namespace zg::db

namespace zg::masterdata {

// The small reference tables bills point to: stores and their types,
// employees and departments, cash and bank accounts, payment methods, the
// kinds of other stock in/out bills and the income and expense types.

/// Texts the reference forms show.
namespace refmsg {
QString saved();               ///< "保存数据成功！ "
QString storeNameEmpty();      ///< "仓库名称不能为空！"
QString employNameEmpty();     ///< "员工名称不能为空！"
QString nameEmpty();           ///< "名称不能为空！"
QString sameCodeExists();      ///< "保存数据失败！已存在相同的代码！" (stores, employees)
QString codeExists();          ///< "保存数据失败！代码已经存在。" (departments, banks, payment methods)
QString saveFailed();          ///< "保存数据失败！" (in/out types)
QString chooseSIOKind();       ///< "请选择出入库类型！"
QString cancelPosQuestion();   ///< the question before the POS mark of the POS store is cleared
QString otherPosStore();       ///< another store is the POS store already (three lines)
} // namespace refmsg

/// The reference tables edited by a list and an edit dialog.
enum class Reference { Store, Employ, Department, Bank, PayType, SIOType };

/// What the forms of one reference table share: its table, key, the width of
/// proposed codes and the messages of its dialog.
struct ReferenceDef
{
    Reference kind;
    QString table;
    QString keyField;
    int codeWidth;           ///< NextCode width: 5 for employees, 2 for the others
    QString nameEmpty;       ///< shown when the trimmed name is empty
    QString duplicateCode;   ///< shown when the database refuses a code that exists
};
const ReferenceDef &referenceDef(Reference kind);

/// The code proposed for a new record of the table (NextCode with the
/// table's width: the first store 01, the first employee 00001). Throws
/// db::DbError.
QString proposeReferenceCode(db::Connection &c, Reference kind);

/// True when the database refused a write because the code (or another
/// unique value) exists already.
bool isDuplicateRefusal(db::Connection &c, const db::DbError &e);

// ------------------------------------------------------------------ stores

/// Whether the store dialog shows "该仓库为POS销售仓库" (and the list the
/// IsPos column): the account set serves tills that do not choose their
/// store.
bool posMarkShown(bool accountIsPos, bool tillsChooseStore);

enum class PosMarkCheck {
    Save,             ///< nothing stands in the way
    AskBeforeCancel,  ///< the POS store loses its mark: ask cancelPosQuestion() first
    OtherPosStore,    ///< another store is the POS store: refuse with otherPosStore()
};

/// The check before a store is saved. `wasPos`: the store was the POS store
/// when the dialog showed it; `isPos`: the mark now. Only one store may be
/// the POS store; the other POS store is looked up (by a code other than
/// `code`) only when the mark is set. Throws db::DbError.
PosMarkCheck checkPosMark(db::Connection &c, const QString &code, bool wasPos, bool isPos);

/// The store type tree: a type that a store uses cannot be deleted.
QList<framework::TypeUsage> storeTypeUsages();
bool storeTypeInUse(db::Connection &c, const QString &typeCode);

// ------------------------------------------------------------------ staff

/// The education levels of the employee dialog, lowest first.
QStringList educationLevels();
/// "男", "女".
QStringList sexes();

struct DepartmentChoice
{
    int id;
    QString name;
};
/// The departments an employee can belong to, by code. Throws db::DbError.
QList<DepartmentChoice> departmentChoices(db::Connection &c);

// ------------------------------------------------------------------ banks

/// An amount column's value: NULL, empty or unreadable counts as 0.
double amountValue(const QVariant &v);

/// The balance of an account after its opening balance changed from
/// `oldFirst` to `newFirst`: balance + new − old, empty values as 0, exact
/// to the four decimals the columns keep. 800 with 500 → 600 gives 900.
double bankAmountAfterEdit(const QVariant &amount, const QVariant &newFirst, const QVariant &oldFirst);

/// The balance an account must be written with: a new account starts with
/// its opening balance; an existing one moves by the change of its opening
/// balance, both read again from the database (bills may have moved the
/// balance since the dialog opened). An account no longer there keeps
/// `currentAmount`. Throws db::DbError.
double bankAmountForSave(db::Connection &c, bool isNew, const QVariant &bankId, const QVariant &newFirst,
                         const QVariant &currentAmount);

// ------------------------------------------------------------------ income and expense types

/// The Flag of a new income/expense type: 0, expense.
inline constexpr int kNewIETypeFlag = 0;

} // namespace zg::masterdata
