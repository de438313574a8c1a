/*
 * Keeps a process-wide registry of named routines and runs them from statements of the form "exec
 * Name args". run matches the statement against the exec pattern, turns the argument text into
 * QVariants with parseArguments, and passes them to call. call looks the routine up by lower-cased
 * name and invokes it. Every access to the shared registry goes through one mutex, but call
 * releases the mutex before the routine runs.
 */
#include "procedures.h"

#include "dberror.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace zg::db {

namespace {
// Shared by every static method of Procedures; the mutex guards routines, whose key is the
// lower-cased name and whose value keeps the spelling given to add for names().
struct Registry
{
    QMutex mutex;
    QHash<QString, std::pair<QString, Procedures::Routine>> routines; // lower name -> (name, routine)
};
Registry &registry()
{
    // A function-local static, built on first use, so the registry exists before any add, even one
    // made during static initialisation.
    static Registry r;
    return r;
}
const QRegularExpression &execPattern()
{
    // Group 1 is the routine name and group 2 is the raw argument text; "exec" or "execute"
    // matches in any case. DotMatchesEverything lets arguments run over newlines. Example:
    // "EXECUTE GetRows 'a', 3" gives "GetRows" and "'a', 3".
    static const QRegularExpression re(QStringLiteral("^\\s*exec(?:ute)?\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    return re;
}
} // namespace

void Procedures::add(const QString &name, Routine routine)
{
    QMutexLocker lock(&registry().mutex);
    // Keys differ only by case, so adding "Foo" and then "foo" leaves one entry, spelled "foo".
    registry().routines.insert(name.toLower(), {name, std::move(routine)});
}

bool Procedures::contains(const QString &name)
{
    QMutexLocker lock(&registry().mutex);
    return registry().routines.contains(name.toLower());
}

QStringList Procedures::names()
{
    QMutexLocker lock(&registry().mutex);
    QStringList out;
    for (const auto &p : std::as_const(registry().routines))
        out << p.first;
    // QHash iteration order is unspecified, so sorting keeps the returned list stable.
    out.sort(Qt::CaseInsensitive);
    return out;
}

bool Procedures::isExec(const QString &sql)
{
    return execPattern().match(sql).hasMatch();
}

// Example: "'it''s', 12, -3.5, NULL" yields "it's", qlonglong 12, double -3.5 and an invalid
// QVariant. Empty or blank text yields an empty list with ok true; any error clears the list and
// sets ok false.
QVariantList Procedures::parseArguments(const QString &text, bool *ok)
{
    QVariantList out;
    *ok = true;
    int i = 0;
    const int n = text.size();
    auto skipSpace = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    skipSpace();
    if (i >= n)
        return out;
    while (true) {
        skipSpace();
        if (i < n && text[i] == QLatin1Char('\'')) {
            QString v;
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == QLatin1Char('\'')) {
                    // Two quotes in a row inside a text stand for one literal quote.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                v += text[i++];
            }
            // Text that reaches the end without a closing quote makes the whole list invalid.
            if (!closed) {
                *ok = false;
                return {};
            }
            out << v;
        } else {
            // An unquoted token ends at a comma or whitespace. It can be empty, for example with
            // "1,,2" or a trailing comma, and an empty token then fails all three tests below.
            int j = i;
            while (j < n && text[j] != QLatin1Char(',') && !text[j].isSpace())
                ++j;
            const QString tok = text.mid(i, j - i);
            i = j;
            bool isInt = false, isNum = false;
            // Integer is tried before double, so "12" stays integral while "2.5" or "1e3" become
            // double. A value too large for qlonglong falls through to double.
            const qlonglong iv = tok.toLongLong(&isInt);
            const double dv = tok.toDouble(&isNum);
            if (tok.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                out << QVariant();
            else if (isInt)
                out << iv;
            else if (isNum)
                out << dv;
            else {
                *ok = false;
                return {};
            }
        }
        skipSpace();
        if (i >= n)
            break;
        // After each value only a comma or the end may follow, so "1 2" is rejected.
        if (text[i] != QLatin1Char(',')) {
            *ok = false;
            return {};
        }
        ++i;
    }
    return out;
}

ResultSet Procedures::call(Connection &c, const QString &name, const QVariantList &args)
{
    // The routine is copied out under the lock and invoked after the lock is released, so it can
    // call add or call without blocking on the mutex again.
    Routine r;
    {
        QMutexLocker lock(&registry().mutex);
        const auto it = registry().routines.constFind(name.toLower());
        if (it == registry().routines.constEnd())
            throw DbError(QStringLiteral("找不到存储过程 %1").arg(name));
        r = it->second;
    }
    return r(c, args);
}

ResultSet Procedures::run(Connection &c, const QString &sql)
{
    const auto m = execPattern().match(sql);
    if (!m.hasMatch())
        throw DbError(QStringLiteral("不是存储过程调用：%1").arg(sql));
    bool ok = false;
    // Group 2 can be empty ("exec Name"), which gives an empty argument list.
    const QVariantList args = parseArguments(m.captured(2), &ok);
    if (!ok)
        throw DbError(QStringLiteral("存储过程参数有误：%1").arg(m.captured(2)));
    return call(c, m.captured(1), args);
}

} // namespace zg::db
