#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace zg::db {

class Connection;

/// Rows returned by a routine of the procedure registry.
struct ResultSet
{
    QStringList columns;
    QList<QVariantList> rows;
};

/// The "stored procedures" of an account database. SQLite has none, so every
/// routine the dictionary calls with `exec <Name> <args>` is a C++ function
/// registered here under its name; both backends run the same code.
class Procedures
{
public:
    using Routine = std::function<ResultSet(Connection &, const QVariantList &args)>;

    /// Registers (or replaces) a routine; names are matched case-insensitively.
    static void add(const QString &name, Routine routine);
    static bool contains(const QString &name);
    static QStringList names();

    /// True when `sql` has the form "exec <Name> [args]".
    static bool isExec(const QString &sql);
    /// Parses "exec Name 'text', 12, -3.5, NULL" and runs the routine.
    /// Text arguments are single-quoted with doubled quotes inside.
    /// Throws DbError for an unknown routine or malformed arguments.
    static ResultSet run(Connection &c, const QString &sql);
    static ResultSet call(Connection &c, const QString &name, const QVariantList &args);

    /// Splits the argument text of an exec statement (exposed for tests).
    static QVariantList parseArguments(const QString &text, bool *ok);
};

} // namespace zg::db
