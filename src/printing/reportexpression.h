#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace zg::printing {

/// One parsed expression of a template: numbers, 'texts', names of fields
/// and variables (also "quoted names" and dataset.field), + - * /, brackets
/// and the report functions DToCC, FormatFloat, FormatDateTime, Sum, Count
/// and IIF with comparisons. Nothing in an expression can reach the
/// database, files or the program: it only reads the values it is given.
class Expression
{
public:
    struct Node;

    /// Parses `source`; throws ReportError (msg::badExpression) on a syntax error.
    static Expression parse(const QString &source);

    QString source() const { return m_source; }
    /// Every name the expression reads, as "name" or "dataset.name".
    QStringList names() const;

    /// How an expression finds what it reads.
    class Context
    {
    public:
        virtual ~Context() = default;
        /// The value of a name (dataset empty for a bare name); throws
        /// ReportError for a name it does not know.
        virtual QVariant value(const QString &dataset, const QString &name) const = 0;
        /// Sum or Count of `arg` over the rows of the current scope (group,
        /// page or report); `arg` is null for Count().
        virtual QVariant aggregate(const QString &function, const Expression *arg) const = 0;
    };

    QVariant evaluate(const Context &c) const;

    Expression();
    ~Expression();
    Expression(const Expression &);
    Expression &operator=(const Expression &);

private:
    QString m_source;
    std::shared_ptr<const Node> m_root;
};

/// A text of a template object: literal text with [expression] parts.
class TextTemplate
{
public:
    /// Throws ReportError for an unclosed bracket or a bad expression.
    static TextTemplate parse(const QString &text);
    /// The text with every expression replaced by its value, formatted by
    /// `format` when the text is one expression alone.
    QString evaluate(const Expression::Context &c, const QString &format = QString()) const;
    QStringList names() const;
    bool isConstant() const;

private:
    struct Part
    {
        QString literal;
        std::shared_ptr<Expression> expression;
    };
    QList<Part> m_parts;
};

/// A value as a template shows it: numbers without trailing zeros, dates as
/// yyyy-MM-dd; with a format, numbers by "0.00"/"#,##0.00" and dates and
/// times by a Qt date pattern.
QString formatValue(const QVariant &v, const QString &format = QString());
/// The number in a value (a number or a numeric text), 0 for anything else.
double toNumber(const QVariant &v);
/// The text a figure the operator may not see prints as ("******"). It
/// spreads: arithmetic, Sum(), FormatFloat() and DToCC() of a withheld
/// figure give the withheld text, never a total of the figures shown.
QString withheldFigure();
bool isWithheld(const QVariant &v);

} // namespace zg::printing
