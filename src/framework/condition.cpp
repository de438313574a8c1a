/*
 * Turns the rows of the condition dialog into a WHERE clause, and supplies the helpers the dialog
 * uses while rows are entered. For each row, BuildCondition calls columnOf to check the dictionary
 * names, writeRow to emit the comparison and captionOf for the readable caption. Each comparison
 * goes through a ConditionWriter, which builds the parameterised SQL and the literal SQL in step.
 * Before that, makeConditionRow validates one operator input and turns it into a row, and
 * missingRequiredMessage checks the required fields. The rType and dType tables map input kinds to
 * editors, pickers, list words and operator words.
 */
#include "framework/condition.h"

#include "framework/lookup.h"
#include "framework/rowset.h"
#include "framework/textutils.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace zg::framework {

namespace {

// Operator words shared by operatorsFor, writeRow and captionOf. A row's op must equal one of them
// exactly, or writeRow and captionOf treat it as unknown.
const QString kEqual = QStringLiteral("等于");
const QString kContains = QStringLiteral("包含");
const QString kBelongs = QStringLiteral("属于");

// The anchored pattern accepts only ASCII letters, digits and underscores, with no leading digit.
// "Qty" passes; "a.b", "x y" and an empty text fail.
bool isIdentifier(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

// The column of a row, or empty when its dictionary names are not plain
// identifiers (they are pasted into the statement).
QString columnOf(const ConditionRow &r)
{
    // Example: eName "Qty" with tableName "g" gives "g.Qty", and with an empty tableName gives
    // "Qty". A tableName of "g-1" gives an empty text, and BuildCondition then writes 1=0 for the
    // row.
    if (!isIdentifier(r.eName))
        return {};
    if (r.tableName.isEmpty())
        return r.eName;
    if (!isIdentifier(r.tableName))
        return {};
    return r.tableName + QLatin1Char('.') + r.eName;
}

// A typed number as the value it stands for: whole numbers as integers, the
// rest as doubles; anything else stays text.
QVariant numberValue(const QString &text)
{
    // Integer parsing is tried first, so "12" binds as 12, while "12.5" fails it and binds as the
    // double 12.5. QString's conversions use the C locale, so "1,5" stays text.
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong i = t.toLongLong(&ok);
    if (ok)
        return i;
    const double d = t.toDouble(&ok);
    if (ok)
        return d;
    return t;
}

// Follows the type that numberValue chose: integers and doubles are written bare, doubles in their
// shortest round-tripping form. Everything else, date texts included, goes through sqlQuote.
QString literalOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return sqlQuote(v.toString());
    }
}

/// Writes a condition twice: with named parameters and with literals.
class ConditionWriter
{
public:
    void text(const QString &s)
    {
        m_sql += s;
        m_literal += s;
    }
    // Each value takes the next name (cond1, cond2, ...) from this writer's own counter. A copy
    // that BuildCondition discards therefore leaves its numbers free for reuse.
    void value(const QVariant &v)
    {
        const QString name = QStringLiteral("cond%1").arg(++m_count);
        m_params.insert(name, v);
        m_sql += QLatin1Char(':') + name;
        m_literal += literalOf(v);
    }
    // Copies the SQL, literal SQL and parameters; BuildCondition fills the caption itself.
    BuiltCondition &finish(BuiltCondition &out) const
    {
        out.sql = m_sql;
        out.literalSql = m_literal;
        out.params = m_params;
        return out;
    }

private:
    QString m_sql, m_literal;
    QVariantMap m_params;
    int m_count = 0;
};

// A date text of a range bound: "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS".
bool hasTime(const QString &v)
{
    // Any trimmed text longer than ten characters counts as having a time, so "YYYY-MM-DD" does
    // not and "YYYY-MM-DD HH:MM:SS" does.
    return v.trimmed().size() > 10;
}

// Only the first ten characters are parsed. A text that is not a date yields an invalid QDate,
// which writeRow turns into 1=0.
QDate dateOf(const QString &v)
{
    return QDate::fromString(v.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
}

// Writes the row's comparison; returns false when the row adds nothing.
bool writeRow(ConditionWriter &w, const ConditionRow &r, const QString &col)
{
    // Word and symbol pairs searched in order. A Number row whose op is not listed adds nothing.
    static const QList<QPair<QString, QString>> numberOps = {
        {kEqual, QStringLiteral("=")},         {QStringLiteral("大于"), QStringLiteral(">")},
        {QStringLiteral("大于等于"), QStringLiteral(">=")}, {QStringLiteral("小于"), QStringLiteral("<")},
        {QStringLiteral("小于等于"), QStringLiteral("<=")}, {QStringLiteral("不等于"), QStringLiteral("<>")},
    };
    switch (r.dType) {
    case dtype::Text:
        // Equality binds the value untrimmed. Contains lower-cases both sides and wraps the
        // escaped value in '%', with the same '\' escape that escapeLike uses; for example "50%"
        // becomes the pattern "%50\%%".
        if (r.op == kEqual) {
            w.text(col + QStringLiteral(" = "));
            w.value(r.cValue1);
        } else if (r.op == kContains) {
            w.text(QStringLiteral("lower(%1) LIKE lower(").arg(col));
            w.value(QLatin1Char('%') + escapeLike(r.cValue1) + QLatin1Char('%'));
            w.text(QStringLiteral(") ESCAPE '\\'"));
        } else {
            return false;
        }
        return true;
    case dtype::Number:
        for (const auto &[word, sym] : numberOps) {
            if (r.op == word) {
                w.text(col + QLatin1Char(' ') + sym + QLatin1Char(' '));
                w.value(numberValue(r.cValue1));
                return true;
            }
        }
        return false;
    case dtype::DateRange: {
        // Both bounds need a time for an exact comparison. If only one has a time, both are cut to
        // days by dateOf.
        if (hasTime(r.cValue1) && hasTime(r.cValue2)) {
            w.text(col + QStringLiteral(" >= "));
            w.value(r.cValue1.trimmed());
            w.text(QStringLiteral(" AND ") + col + QStringLiteral(" <= "));
            w.value(r.cValue2.trimmed());
            return true;
        }
        // Whole days: from the start day's midnight up to, not including,
        // the midnight after the end day; the same rows as comparing day
        // differences, but the column stays bare for its index.
        const QDate from = dateOf(r.cValue1), to = dateOf(r.cValue2);
        // An unreadable bound makes the row match nothing instead of being dropped, so a bad range
        // never widens the result.
        if (!from.isValid() || !to.isValid()) {
            w.text(QStringLiteral("1=0"));
            return true;
        }
        w.text(col + QStringLiteral(" >= "));
        w.value(from.toString(QStringLiteral("yyyy-MM-dd")));
        w.text(QStringLiteral(" AND ") + col + QStringLiteral(" < "));
        // The upper bound is the day after the end day, compared with '<', so any time on the end
        // day is still inside the range.
        w.value(to.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
        return true;
    }
    case dtype::CodePrefix:
        // Prefix match: the escaped code followed by '%', case-insensitive. Code "01" matches "01"
        // and "0102" but not "1001".
        w.text(QStringLiteral("lower(%1) LIKE lower(").arg(col));
        w.value(escapeLike(r.cValue1) + QLatin1Char('%'));
        w.text(QStringLiteral(") ESCAPE '\\'"));
        return true;
    // QuotedEqual always binds the text; UnquotedEqual binds through numberValue, so a numeric
    // text compares as a number.
    case dtype::QuotedEqual:
        w.text(col + QStringLiteral(" = "));
        w.value(r.cValue1);
        return true;
    case dtype::UnquotedEqual:
        w.text(col + QStringLiteral(" = "));
        w.value(numberValue(r.cValue1));
        return true;
    default:
        return false;
    }
}

// Uses cValue, the shown text, so a picked row shows its name rather than its id. An empty result
// leaves the row out of the caption even though its SQL still counts.
QString captionOf(const ConditionRow &r)
{
    switch (r.dType) {
    case dtype::Text:
        if (r.op == kEqual)
            return r.cName + QStringLiteral("：") + r.cValue;
        if (r.op == kContains)
            return r.cName + QStringLiteral(" 包含 ") + r.cValue;
        return {};
    case dtype::Number: {
        // The same words as numberOps, with spaces around the symbol for display.
        static const QHash<QString, QString> syms = {
            {kEqual, QStringLiteral(" = ")},        {QStringLiteral("大于"), QStringLiteral(" > ")},
            {QStringLiteral("大于等于"), QStringLiteral(" >= ")}, {QStringLiteral("小于"), QStringLiteral(" < ")},
            {QStringLiteral("小于等于"), QStringLiteral(" <= ")}, {QStringLiteral("不等于"), QStringLiteral(" <> ")},
        };
        const auto it = syms.constFind(r.op);
        return it == syms.constEnd() ? QString() : r.cName + *it + r.cValue;
    }
    case dtype::DateRange:
        return QStringLiteral("时间段：") + r.cValue;
    case dtype::CodePrefix:
        return r.cName + QStringLiteral(" 属于 ") + r.cValue;
    case dtype::QuotedEqual:
    case dtype::UnquotedEqual:
        return r.cName + QStringLiteral("：") + r.cValue;
    default:
        return {};
    }
}

} // namespace

// Example: it's becomes 'it''s'.
QString sqlQuote(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Every backslash, percent sign and underscore gets a backslash in front: "a_b%" becomes "a\_b\%".
// Text that is already escaped is escaped again.
QString escapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

// Kind 1, and any kind outside the listed ranges, falls back to free text.
ValueInput valueInputOf(int rType)
{
    if (rType == 2)
        return ValueInput::DateRange;
    if ((rType >= 11 && rType <= 15) || rType == 25)
        return ValueInput::Picker;
    if (rType >= 21 && rType <= 24)
        return ValueInput::TypeTree;
    if (rType >= 31 && rType <= 33)
        return ValueInput::List;
    return ValueInput::Edit;
}

PickKind pickKindOf(int rType)
{
    switch (rType) {
    case 11: return PickKind::Client;
    case 12: return PickKind::Supplier;
    case 13: return PickKind::Store;
    case 14: return PickKind::ExeMan;
    case 15: return PickKind::Employ;
    case 21: return PickKind::GoodsType;
    case 22: return PickKind::ClientType;
    case 23: return PickKind::StoreType;
    case 24: return PickKind::Area;
    case 25: return PickKind::SIOType;
    default: return PickKind::None;
    }
}

// DateRange offers only kBelongs; writeRow never reads the op of date ranges.
QStringList operatorsFor(int dType)
{
    switch (dType) {
    case dtype::Text:
        return {kEqual, kContains};
    case dtype::Number:
        return {kEqual, QStringLiteral("大于"), QStringLiteral("大于等于"), QStringLiteral("小于"),
                QStringLiteral("小于等于"), QStringLiteral("不等于")};
    case dtype::DateRange:
        return {kBelongs};
    case dtype::CodePrefix:
    case dtype::QuotedEqual:
    case dtype::UnquotedEqual:
        return {kEqual};
    default:
        return {};
    }
}

// Text preselects index 1, the contains word. Other known kinds preselect their first word, and
// unknown kinds get -1 because their list is empty.
int defaultOperatorIndex(int dType)
{
    if (dType == dtype::Text)
        return 1; // 包含
    return operatorsFor(dType).isEmpty() ? -1 : 0;
}

// makeConditionRow stores the chosen word as both the compared value and the shown value.
QStringList listItemsFor(int rType)
{
    switch (rType) {
    case 31:
        return {QStringLiteral("进货开单"), QStringLiteral("进货退货")};
    case 32:
        return {QStringLiteral("销售开单"), QStringLiteral("现款销售"), QStringLiteral("销售退货")};
    case 33:
        return {QStringLiteral("进货订单"), QStringLiteral("进货单"),     QStringLiteral("进货退货单"),
                QStringLiteral("付款单"),   QStringLiteral("销售订单"),   QStringLiteral("销售单"),
                QStringLiteral("现款销售单"), QStringLiteral("销售退货单"), QStringLiteral("收款单"),
                QStringLiteral("仓库盘点单"), QStringLiteral("仓库调拨单"), QStringLiteral("组装/拆卸单"),
                QStringLiteral("其他出入库"), QStringLiteral("费用单"),     QStringLiteral("其他收入单"),
                QStringLiteral("银行存取款")};
    default:
        return {};
    }
}

// rs is shared by both lambdas. Each Find* look-up fills it and reports whether something was
// found, and fromRow reads the first row's id column and Name. Type trees go through
// chooseFromList, which returns only a code, so the name is loaded back by that code.
std::optional<PickedValue> pickConditionValue(db::Connection &c, PickKind kind)
{
    RowSet rs;
    const QString code = QStringLiteral("Code");
    // Yields nothing when the look-up found nothing or left no row.
    auto fromRow = [&](bool found, const char *idColumn) -> std::optional<PickedValue> {
        if (!found || rs.rowCount() == 0)
            return std::nullopt;
        return PickedValue{rs.value(0, QLatin1String(idColumn)).toString(), rs.value(0, QStringLiteral("Name")).toString()};
    };
    auto fromList = [&](SelectKind k) -> std::optional<PickedValue> {
        const SelectRequest req = selectRequestFor(k);
        const std::optional<QString> chosen = chooseFromList(c, req);
        if (!chosen)
            return std::nullopt;
        // The list statement is "SELECT Code, Name FROM <table>": read the
        // chosen row's name back from it by code.
        rs.load(c, req.listSql + QStringLiteral(" WHERE Code = :Code"), {{QStringLiteral("Code"), *chosen}});
        return fromRow(true, "Code");
    };
    switch (kind) {
    case PickKind::Client: return fromRow(FindClient(c, {}, rs), "ClientId");
    case PickKind::Supplier: return fromRow(FindSupplier(c, code, {}, rs), "SupplierId");
    case PickKind::Store: return fromRow(FindStore(c, code, {}, rs), "StoreId");
    case PickKind::ExeMan: return fromRow(FindExeMan(c, code, {}, rs), "EmployId");
    case PickKind::Employ: return fromRow(FindEmploy(c, code, {}, rs), "EmployId");
    case PickKind::SIOType: return fromRow(FindSIOType(c, code, {}, rs), "TypeId");
    case PickKind::GoodsType: return fromList(SelectKind::GoodsType);
    case PickKind::ClientType: return fromList(SelectKind::ClientType);
    case PickKind::StoreType: return fromList(SelectKind::StoreType);
    case PickKind::Area: return fromList(SelectKind::Area);
    // None, and kinds without a look-up, yield nothing.
    case PickKind::None: break;
    }
    return std::nullopt;
}

// timeOf is everything after the first ten characters. Example: "YYYY-MM-DD  9:05" gives the time
// " 9:05", which becomes "YYYY-MM-DD 09:05:00". If either text lacks a full time, both are cut to
// dates, so the range counts whole days.
DateRangeValues dateRangeValues(const QString &startText, const QString &endText)
{
    // The hour part is filled when hours and minutes are both typed; a mask
    // leaves blanks or nothing where they were not.
    static const QRegularExpression timePart(QStringLiteral("^\\s*\\d{1,2}\\s*:\\s*\\d{2}\\s*$"));
    auto timeOf = [](const QString &t) { return t.mid(10); };
    auto timeFilled = [&](const QString &t) { return timePart.match(timeOf(t)).hasMatch(); };
    if (timeFilled(startText) && timeFilled(endText)) {
        auto full = [&](const QString &t) {
            // Removing all spaces turns " 9 : 05" into "9:05". The regex guarantees a colon, so
            // left(colon) is the hour.
            const QString time = timeOf(t).simplified().remove(QLatin1Char(' '));
            const int colon = time.indexOf(QLatin1Char(':'));
            return t.left(10) + QLatin1Char(' ') + time.left(colon).rightJustified(2, QLatin1Char('0')) +
                   time.mid(colon) + QStringLiteral(":00");
        };
        return {full(startText), full(endText)};
    }
    return {startText.left(10), endText.left(10)};
}

// refuse records the message and focus and returns a result without a row. Checks run in the
// dialog's order, so the first bad input takes the focus.
ConditionAddResult makeConditionRow(const ConditionInput &in)
{
    ConditionAddResult out;
    auto refuse = [&](const QString &msg, ConditionFocus f) {
        out.message = msg;
        out.focus = f;
        return out;
    };
    if (!in.field)
        return refuse(conditionmsg::chooseField(), ConditionFocus::Field);
    if (in.op.isEmpty())
        return refuse(conditionmsg::chooseOperator(), ConditionFocus::Operator);

    const QueryField &f = *in.field;
    // The row carries the field's dictionary data; the values are filled per input kind below.
    ConditionRow row{f.eName, f.cName, f.tableName, f.dType, f.rType, in.op, {}, {}, {}};
    switch (valueInputOf(f.rType)) {
    case ValueInput::Edit:
        // A text that is blank after trimming is refused, but the stored value keeps its spaces.
        // Number kinds must also pass IsNumber.
        if (in.text.trimmed().isEmpty())
            return refuse(conditionmsg::enterValue(), ConditionFocus::Value);
        if (f.dType == dtype::Number && !IsNumber(in.text))
            return refuse(conditionmsg::notANumber(), ConditionFocus::Value);
        row.cValue1 = in.text;
        row.cValue = in.text;
        break;
    case ValueInput::List:
        // List words are not trimmed; only an empty choice is refused.
        if (in.text.isEmpty())
            return refuse(conditionmsg::enterValue(), ConditionFocus::Value);
        row.cValue1 = in.text;
        row.cValue = in.text;
        break;
    case ValueInput::Picker:
    case ValueInput::TypeTree:
        // Both the shown name and the id are required. The condition compares the id (cValue1) and
        // displays the name (cValue).
        if (in.text.trimmed().isEmpty() || in.pickedId.isEmpty())
            return refuse(conditionmsg::enterValue(), ConditionFocus::Value);
        row.cValue1 = in.pickedId;
        row.cValue = in.text;
        break;
    case ValueInput::DateRange: {
        const DateRangeValues v = dateRangeValues(in.dateStart, in.dateEnd);
        // The start is checked first, so when both are bad the focus goes to the start.
        if (!IsDateTime(v.start))
            return refuse(conditionmsg::enterDates(), ConditionFocus::DateStart);
        if (!IsDateTime(v.end))
            return refuse(conditionmsg::enterDates(), ConditionFocus::DateEnd);
        row.cValue1 = v.start;
        row.cValue2 = v.end;
        row.cValue = v.start + QStringLiteral("至") + v.end;
        break;
    }
    }
    out.row = row;
    return out;
}

// Rows match fields by eName, ignoring case, whatever their operator. The message names the first
// required field, in the fields' order, that has no row.
QString missingRequiredMessage(const QList<QueryField> &fields, const ConditionRows &rows)
{
    for (const QueryField &f : fields) {
        if (!f.isBase)
            continue;
        const bool present = std::any_of(rows.begin(), rows.end(), [&](const ConditionRow &r) {
            return r.eName.compare(f.eName, Qt::CaseInsensitive) == 0;
        });
        if (!present)
            return conditionmsg::requiredField(f.cName);
    }
    return {};
}

// Each row is written into a copy of the writer that is kept only if the row contributes, so a
// skipped row leaves neither its " AND " nor a parameter behind. Example: if the first row has an
// unknown text operator, the second row's clause starts without " AND " because first is still
// true.
BuiltCondition BuildCondition(const ConditionRows &rows)
{
    BuiltCondition out;
    ConditionWriter w;
    QString caption = QStringLiteral("[ ");
    bool first = true;
    for (const ConditionRow &r : rows) {
        const QString col = columnOf(r);
        ConditionWriter part = w; // so a row that adds nothing leaves no trace
        if (!first)
            part.text(QStringLiteral(" AND "));
        // A rejected column still counts as a part: it is joined by " AND " and its caption is
        // kept, so the whole condition matches nothing.
        if (col.isEmpty()) {
            part.text(QStringLiteral("1=0"));
        } else if (!writeRow(part, r, col)) {
            continue;
        }
        w = part;
        first = false;
        const QString cap = captionOf(r);
        if (!cap.isEmpty())
            caption += cap + QStringLiteral("  ");
    }
    // With no parts the caption is "[ ]".
    caption += QLatin1Char(']');
    w.finish(out);
    out.caption = caption;
    return out;
}

namespace conditionmsg {
QString chooseField() { return QStringLiteral("请选择条件名！ "); }
QString chooseOperator() { return QStringLiteral("请选择比较符！ "); }
QString enterValue() { return QStringLiteral("请输入条件值！ "); }
QString notANumber() { return QStringLiteral("你输入的不是数值,请输入数值！ "); }
QString enterDates() { return QStringLiteral("请输入起止日期！ "); }
QString requiredField(const QString &cName)
{
    // "\r" is passed as %2, between the two sentences of the message.
    return QStringLiteral("查询条件 [%1] 为必须添加的条件！%2请将它添加到查询条件中。").arg(cName, QStringLiteral("\r"));
}
} // namespace conditionmsg

} // namespace zg::framework
