/*
 * Parses and evaluates the expressions of print templates. Expression::parse uses a
 * recursive-descent Parser to turn a source string into a tree of shared, immutable Nodes, and it
 * throws ReportError with a msg::badExpression text on any syntax error. evaluate walks that tree
 * against a Context, which supplies field values and the Sum and Count aggregates. TextTemplate
 * splits a text into literal parts and bracketed expressions and joins their formatted values.
 * formatValue and the withheld-figure helpers decide how any value becomes text and how a masked
 * figure passes through arithmetic.
 */
#include "printing/reportexpression.h"

#include "framework/textutils.h"
#include "printing/printmessages.h"
#include "printing/reporttemplate.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace zg::printing {

// The kind decides which fields are used: value for Number and Text, dataset and name for Name,
// name and args for Call, args[0] for Negate, and op with args[0] and args[1] for Binary. Nodes
// are shared as const, so copies of an Expression share one tree.
struct Expression::Node
{
    enum class Kind { Number, Text, Name, Call, Negate, Binary };
    Kind kind = Kind::Number;
    QVariant value;
    QString dataset, name; ///< names and functions
    QString op;            ///< binary operators
    QList<std::shared_ptr<const Node>> args;
    std::shared_ptr<Expression> argExpr; ///< the argument of Sum, evaluated per row
};

namespace {

using NodeP = std::shared_ptr<const Expression::Node>;
using Node = Expression::Node;

// Every non-ASCII character counts as a name character, so Chinese field names need no quotes.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 0x7f; }

// Precedence from lowest to highest: one optional comparison, then left-associative + and -, then
// * and /, then unary minus, then primary. The parser holds a reference to the source string,
// which must outlive it, and a read position m_p.
class Parser
{
public:
    explicit Parser(const QString &s) : m_s(s) {}

    // Anything left after the top-level comparison is an error, so "a = b = c" fails on the
    // trailing "= c" instead of being chained.
    NodeP parseAll()
    {
        NodeP n = comparison();
        skip();
        if (m_p < m_s.size())
            fail(QStringLiteral("多余的“%1”").arg(m_s.mid(m_p)));
        return n;
    }

private:
    [[noreturn]] void fail(const QString &why) const { throw ReportError(msg::badExpression(m_s, why)); }
    void skip()
    {
        while (m_p < m_s.size() && m_s[m_p].isSpace())
            ++m_p;
    }
    // Skips white space, then consumes t only on an exact match; on no match only the skipped
    // spaces are consumed.
    bool eat(const QString &t)
    {
        skip();
        if (m_s.mid(m_p, t.size()) == t) {
            m_p += t.size();
            return true;
        }
        return false;
    }
    static NodeP binary(const QString &op, NodeP a, NodeP b)
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Binary;
        n->op = op;
        n->args = {a, b};
        return n;
    }
    NodeP comparison()
    {
        NodeP a = additive();
        // The two-character operators are tried first; otherwise "<=" would be read as "<"
        // followed by a primary starting with "=", which fails.
        for (const char *op : {"<>", "<=", ">=", "=", "<", ">"})
            if (eat(QLatin1String(op)))
                return binary(QLatin1String(op), a, additive());
        return a;
    }
    // Loops instead of recursing, so 10 - 3 - 2 groups as (10 - 3) - 2 and gives 5.
    NodeP additive()
    {
        NodeP a = multiplicative();
        for (;;) {
            if (eat(QStringLiteral("+")))
                a = binary(QStringLiteral("+"), a, multiplicative());
            else if (eat(QStringLiteral("-")))
                a = binary(QStringLiteral("-"), a, multiplicative());
            else
                return a;
        }
    }
    NodeP multiplicative()
    {
        NodeP a = unary();
        for (;;) {
            if (eat(QStringLiteral("*")))
                a = binary(QStringLiteral("*"), a, unary());
            else if (eat(QStringLiteral("/")))
                a = binary(QStringLiteral("/"), a, unary());
            else
                return a;
        }
    }
    // Negation nests, so "--5" becomes Negate(Negate(5)); it binds tighter than *, so -2*3 is read
    // as (-2)*3.
    NodeP unary()
    {
        if (eat(QStringLiteral("-"))) {
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Negate;
            n->args = {unary()};
            return n;
        }
        return primary();
    }
    QString name()
    {
        skip();
        // A double-quoted name may hold any character but a double quote, such as spaces or dots;
        // there is no escape.
        if (m_p < m_s.size() && m_s[m_p] == QLatin1Char('"')) {
            const qsizetype end = m_s.indexOf(QLatin1Char('"'), m_p + 1);
            if (end < 0)
                fail(QStringLiteral("引号没有结束"));
            const QString n = m_s.mid(m_p + 1, end - m_p - 1);
            m_p = end + 1;
            return n;
        }
        const qsizetype start = m_p;
        while (m_p < m_s.size() && isNameChar(m_s[m_p]))
            ++m_p;
        // When no name character is found, the message quotes the character at that position, or
        // says the expression is incomplete if the input has ended.
        if (start == m_p)
            fail(m_p < m_s.size() ? QStringLiteral("不认识的“%1”").arg(m_s[m_p]) : QStringLiteral("表达式不完整"));
        return m_s.mid(start, m_p - start);
    }
    NodeP primary()
    {
        skip();
        if (m_p >= m_s.size())
            fail(QStringLiteral("表达式不完整"));
        const QChar c = m_s[m_p];
        auto n = std::make_shared<Node>();
        // Parentheses only group; no node is made for them.
        if (c == QLatin1Char('(')) {
            ++m_p;
            NodeP inner = comparison();
            if (!eat(QStringLiteral(")")))
                fail(QStringLiteral("缺少“)”"));
            return inner;
        }
        if (c == QLatin1Char('\'')) {
            QString text;
            ++m_p;
            for (;;) {
                if (m_p >= m_s.size())
                    fail(QStringLiteral("文字的引号没有结束"));
                // Two single quotes inside a text stand for one, so 'it''s' yields it's.
                if (m_s[m_p] == QLatin1Char('\'')) {
                    if (m_p + 1 < m_s.size() && m_s[m_p + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        m_p += 2;
                        continue;
                    }
                    ++m_p;
                    break;
                }
                text += m_s[m_p++];
            }
            n->kind = Node::Kind::Text;
            n->value = text;
            return n;
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            const qsizetype start = m_p;
            while (m_p < m_s.size() && (m_s[m_p].isDigit() || m_s[m_p] == QLatin1Char('.')))
                ++m_p;
            bool ok = false;
            const double d = m_s.mid(start, m_p - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("数字“%1”无效").arg(m_s.mid(start, m_p - start)));
            n->kind = Node::Kind::Number;
            n->value = d;
            return n;
        }
        QString first = name();
        if (eat(QStringLiteral("("))) {
            n->kind = Node::Kind::Call;
            n->name = first;
            const QString f = first.toLower();
            static const QStringList known{QStringLiteral("dtocc"), QStringLiteral("formatfloat"),
                                           QStringLiteral("formatdatetime"), QStringLiteral("sum"),
                                           QStringLiteral("count"), QStringLiteral("iif")};
            if (!known.contains(f))
                fail(QStringLiteral("没有函数“%1”").arg(first));
            // The Sum argument is parsed once here only to find where it ends. That text is then
            // parsed again on its own into argExpr, which the Context can evaluate row by row;
            // args stays empty.
            if (f == QLatin1String("sum")) {
                // The argument is evaluated once per row of the scope.
                const qsizetype argStart = m_p;
                comparison();
                n->argExpr = std::make_shared<Expression>(Expression::parse(m_s.mid(argStart, m_p - argStart)));
                if (!eat(QStringLiteral(")")))
                    fail(QStringLiteral("函数“%1”缺少“)”").arg(first));
            } else if (!eat(QStringLiteral(")"))) {
                do
                    n->args << comparison();
                while (eat(QStringLiteral(",")));
                if (!eat(QStringLiteral(")")))
                    fail(QStringLiteral("函数“%1”缺少“)”").arg(first));
            }
            // Required counts in args: dtocc 1, iif 3, count and sum 0 (sum keeps its argument in
            // argExpr), formatfloat and formatdatetime 2. For example, Count(x) fails here because
            // x lands in args.
            const qsizetype want = f == QLatin1String("dtocc") ? 1 : f == QLatin1String("count") ? 0
                                 : f == QLatin1String("iif")   ? 3 : f == QLatin1String("sum") ? 0 : 2;
            if (n->args.size() != want)
                fail(QStringLiteral("函数“%1”的参数个数不对").arg(first));
            return n;
        }
        // A name is either bare or dataset.name with one dot; for a bare name the dataset stays
        // empty.
        n->kind = Node::Kind::Name;
        if (eat(QStringLiteral("."))) {
            n->dataset = first;
            n->name = name();
        } else {
            n->name = first;
        }
        return n;
    }

    const QString &m_s;
    qsizetype m_p = 0;
};

// Bool counts as a number, with true as 1. A string counts only when its trimmed text parses as a
// double, so " 12 " gives 12, while "" and "abc" give false. Dates, null and other types are not
// numeric.
bool numeric(const QVariant &v, double *out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        *out = v.toDouble();
        return true;
    case QMetaType::QString: {
        bool ok = false;
        *out = v.toString().trimmed().toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

QVariant eval(const Node &n, const Expression::Context &c);

// Compares as numbers when both sides are numeric, otherwise as formatted text: '10' against 9
// gives 1, while 'abc' against 9 compares the strings "abc" and "9".
int compare(const QVariant &a, const QVariant &b)
{
    double x, y;
    if (numeric(a, &x) && numeric(b, &y))
        return x < y ? -1 : x > y ? 1 : 0;
    return QString::compare(formatValue(a), formatValue(b));
}

QVariant binaryValue(const Node &n, const Expression::Context &c)
{
    // Both operands are always evaluated, even for comparisons.
    const QVariant a = eval(*n.args[0], c);
    const QVariant b = eval(*n.args[1], c);
    const QString &op = n.op;
    double x = 0, y = 0;
    const bool nums = numeric(a, &x) && numeric(b, &y);
    const bool arithmetic = op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*")
                         || op == QLatin1String("/");
    // If either side of arithmetic is withheld, the result is the withheld figure, so a masked
    // price times a quantity stays masked; comparisons treat it as plain text.
    if (arithmetic && (isWithheld(a) || isWithheld(b)))
        return withheldFigure();
    if (op == QLatin1String("+"))
        return nums ? QVariant(x + y) : QVariant(formatValue(a) + formatValue(b));
    if (op == QLatin1String("-") || op == QLatin1String("*") || op == QLatin1String("/")) {
        // The other arithmetic forces numbers, and a non-numeric side counts as 0.
        x = toNumber(a);
        y = toNumber(b);
        if (op == QLatin1String("-"))
            return x - y;
        if (op == QLatin1String("*"))
            return x * y;
        return y == 0 ? QVariant(0.0) : QVariant(x / y); // no error on a zero total
    }
    const int r = compare(a, b);
    if (op == QLatin1String("="))
        return r == 0;
    if (op == QLatin1String("<>"))
        return r != 0;
    if (op == QLatin1String("<"))
        return r < 0;
    if (op == QLatin1String(">"))
        return r > 0;
    if (op == QLatin1String("<="))
        return r <= 0;
    return r >= 0;
}

QVariant eval(const Node &n, const Expression::Context &c)
{
    switch (n.kind) {
    case Node::Kind::Number:
    case Node::Kind::Text:
        return n.value;
    case Node::Kind::Name:
        return c.value(n.dataset, n.name);
    case Node::Kind::Negate: {
        const QVariant v = eval(*n.args[0], c);
        return isWithheld(v) ? QVariant(withheldFigure()) : QVariant(-toNumber(v));
    }
    case Node::Kind::Binary:
        return binaryValue(n, c);
    case Node::Kind::Call: {
        const QString f = n.name.toLower();
        // Sum and Count are handed to the Context, which decides the rows; Count passes no
        // expression.
        if (f == QLatin1String("sum"))
            return c.aggregate(QStringLiteral("Sum"), n.argExpr.get());
        if (f == QLatin1String("count"))
            return c.aggregate(QStringLiteral("Count"), nullptr);
        if (f == QLatin1String("dtocc")) {
            const QVariant v = eval(*n.args[0], c);
            return isWithheld(v) ? withheldFigure() : framework::DToCC(toNumber(v));
        }
        if (f == QLatin1String("iif")) {
            // Only the chosen branch is evaluated. The condition goes through QVariant::toBool, so
            // a non-zero number is true.
            const QVariant cond = eval(*n.args[0], c);
            return eval(*n.args[cond.toBool() ? 1 : 2], c);
        }
        // Only formatfloat and formatdatetime remain here; both format their second argument with
        // the first as the format text.
        const QString fmt = eval(*n.args[0], c).toString();
        const QVariant v = eval(*n.args[1], c);
        return isWithheld(v) ? QVariant(withheldFigure()) : QVariant(formatValue(v, fmt));
    }
    }
    return QVariant();
}

// Names come out in tree order as "name" or "dataset.name", including those inside a Sum argument;
// duplicates are kept.
void collectNames(const Node &n, QStringList &out)
{
    if (n.kind == Node::Kind::Name)
        out << (n.dataset.isEmpty() ? n.name : n.dataset + QLatin1Char('.') + n.name);
    for (const auto &a : n.args)
        collectNames(*a, out);
    if (n.argExpr)
        out << n.argExpr->names();
}

// Formats with six decimals, then trims trailing zeros and the point: 2.5 gives "2.5" and 3 gives
// "3". -0.0000001 rounds to "-0.000000", is trimmed to "-0" and shown as "0". Digits past the
// sixth decimal are rounded away.
QString plainNumber(double d)
{
    QString s = QString::number(d, 'f', 6);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

} // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(const Expression &) = default;
Expression &Expression::operator=(const Expression &) = default;

Expression Expression::parse(const QString &source)
{
    Expression e;
    // m_source is set before parsing because the Parser keeps a reference to it; a blank source
    // throws before the parser runs.
    e.m_source = source;
    if (source.trimmed().isEmpty())
        throw ReportError(msg::badExpression(source, QStringLiteral("表达式为空")));
    e.m_root = Parser(e.m_source).parseAll();
    return e;
}

QStringList Expression::names() const
{
    QStringList out;
    if (m_root)
        collectNames(*m_root, out);
    return out;
}

// A default-constructed Expression has no root and yields an invalid QVariant.
QVariant Expression::evaluate(const Context &c) const { return m_root ? eval(*m_root, c) : QVariant(); }

// Text outside brackets becomes literal parts, and each [...] becomes an Expression part: "No.
// [Code]" gives the literal "No. " and the expression Code. A literal "[" cannot be escaped.
TextTemplate TextTemplate::parse(const QString &text)
{
    TextTemplate t;
    qsizetype p = 0;
    while (p < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), p);
        if (open < 0) {
            t.m_parts.append({text.mid(p), nullptr});
            break;
        }
        if (open > p)
            t.m_parts.append({text.mid(p, open - p), nullptr});
        // The closing bracket outside 'texts' and "names".
        qsizetype q = open + 1;
        QChar quote;
        for (; q < text.size(); ++q) {
            const QChar ch = text[q];
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
            } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
                quote = ch;
            } else if (ch == QLatin1Char(']')) {
                break;
            }
        }
        // An unclosed bracket, or a quote left open inside one, throws here; an empty "[]" throws
        // from Expression::parse.
        if (q >= text.size())
            throw ReportError(msg::badExpression(text.mid(open + 1), QStringLiteral("缺少“]”")));
        t.m_parts.append({QString(), std::make_shared<Expression>(Expression::parse(text.mid(open + 1, q - open - 1)))});
        p = q + 1;
    }
    return t;
}

QString TextTemplate::evaluate(const Expression::Context &c, const QString &format) const
{
    // The format is applied only when the whole template is one bracketed expression: "[Price]"
    // with "0.00" gives "18.75". In mixed text each value is formatted with no format, and the
    // format is ignored.
    if (m_parts.size() == 1 && m_parts[0].expression)
        return formatValue(m_parts[0].expression->evaluate(c), format);
    QString out;
    for (const Part &p : m_parts)
        out += p.expression ? formatValue(p.expression->evaluate(c)) : p.literal;
    return out;
}

QStringList TextTemplate::names() const
{
    QStringList out;
    for (const Part &p : m_parts)
        if (p.expression)
            out << p.expression->names();
    return out;
}

// Also true for an empty template, which has no parts.
bool TextTemplate::isConstant() const
{
    for (const Part &p : m_parts)
        if (p.expression)
            return false;
    return true;
}

QString withheldFigure() { return QStringLiteral("******"); }

bool isWithheld(const QVariant &v)
{
    // Only a string equal to the withheld figure counts; a field whose stored text is those same
    // characters is treated the same way.
    return v.typeId() == QMetaType::QString && v.toString() == withheldFigure();
}

// Non-numeric values, such as null, dates or 'abc', give 0.
double toNumber(const QVariant &v)
{
    double d = 0;
    return numeric(v, &d) ? d : 0.0;
}

QString formatValue(const QVariant &v, const QString &format)
{
    // A null or invalid value gives an empty string, whatever the format.
    if (!v.isValid() || v.isNull())
        return QString();
    const bool dateLike = v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
    // A format containing 'y' or 'H' is taken as a date format. A value that is not a date is read
    // from its text: the first 19 characters as "yyyy-MM-dd HH:mm:ss", otherwise the first 10 as
    // "yyyy-MM-dd" at midnight. If neither parses, the raw text is returned.
    if (!format.isEmpty() && (format.contains(QLatin1Char('y')) || format.contains(QLatin1Char('H')))) {
        QDateTime dt = v.toDateTime();
        if (!dt.isValid()) {
            const QString s = v.toString();
            dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        }
        return dt.isValid() ? dt.toString(format) : v.toString();
    }
    if (dateLike)
        return v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                              : v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    double d = 0;
    // Strings are tested as numbers only when a format is given, so unformatted text such as "007"
    // is not turned into 7.
    const bool isNum = v.typeId() != QMetaType::QString ? numeric(v, &d) : false;
    if (!format.isEmpty()) {
        if (!isNum && !numeric(v, &d))
            return v.toString();
        const qsizetype dot = format.indexOf(QLatin1Char('.'));
        // The decimal places are the characters after the first dot: "0.00" gives 2, "#,##0.000"
        // gives 3, and "0" gives 0.
        const int places = dot < 0 ? 0 : int(format.size() - dot - 1);
        // A comma in the format asks for group separators; the C locale with default options
        // groups thousands with ",", so 1234.5 with "#,##0.00" gives "1,234.50".
        if (format.contains(QLatin1Char(','))) {
            QLocale l(QLocale::C);
            l.setNumberOptions(QLocale::DefaultNumberOptions);
            return l.toString(d, 'f', places);
        }
        return QString::number(d, 'f', places);
    }
    if (isNum)
        return plainNumber(d);
    // Exact decimals arrive as text ("18.7500"); codes such as "007" have
    // no point and stay as they are.
    const QString text = v.toString();
    static const QRegularExpression decimalText(QStringLiteral("^-?\\d+\\.\\d+$"));
    if (decimalText.match(text).hasMatch())
        return plainNumber(text.toDouble());
    return text;
}

} // namespace zg::printing
