/*
 * Reads the line-based .schema texts into table and view definitions and checks them. parse walks
 * each file line by line: a "table" line opens a table that the following pk, index, unique and
 * column lines fill, and a "view" line collects raw lines up to "end". finish then fixes the
 * spelling of key and index columns, checks references, adds indexes for reference columns,
 * computes each table's reference level and reorders the tables by it. account and msdb parse the
 * embedded ":/schema" resources once and cache the result. Errors throw std::runtime_error.
 */
#include "schema.h"

#include "decimal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

namespace zg::db {

bool ColumnDef::isNumeric() const
{
    // Identity and Bit count as numeric; Text, Memo, Date, DateTime and Blob do not.
    switch (type) {
    case ColType::Int:
    case ColType::BigInt:
    case ColType::Identity:
    case ColType::Money:
    case ColType::Qty:
    case ColType::Price:
    case ColType::Rate:
    case ColType::Float:
    case ColType::Bit:
        return true;
    default:
        return false;
    }
}

int ColumnDef::scale() const
{
    // A result of -1 marks a non-decimal column, and stored relies on it to leave the value alone.
    switch (type) {
    case ColType::Money:
    case ColType::Qty:
        return Money::scale;
    case ColType::Price:
    case ColType::Rate:
        return Price::scale;
    default:
        return -1;
    }
}

int ColumnDef::precision() const
{
    switch (type) {
    case ColType::Money:
    case ColType::Qty:
    case ColType::Price:
        return 19;
    case ColType::Rate:
        return 12;
    default:
        return -1;
    }
}

QVariant ColumnDef::stored(const QVariant &v) const
{
    // Only Money, Qty, Price and Rate columns reach toStoredValue; every other value comes back
    // unchanged.
    const int s = scale();
    return s < 0 ? v : toStoredValue(v, s);
}

const ColumnDef *TableDef::column(const QString &n) const
{
    // A linear, case-insensitive scan; the returned pointer points into columns and goes stale if
    // that list is changed.
    for (const ColumnDef &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList TableDef::columnNames() const
{
    QStringList out;
    for (const ColumnDef &c : columns)
        out << c.name;
    return out;
}

const TableDef *Schema::table(const QString &name) const
{
    // m_tableIndex holds positions in m_tables, so it must be rebuilt whenever the tables are
    // reordered, as finish does at its end.
    const auto it = m_tableIndex.constFind(name.toLower());
    return it == m_tableIndex.constEnd() ? nullptr : &m_tables[*it];
}

const ViewDef *Schema::view(const QString &name) const
{
    // Views are scanned in declaration order, and the first name that matches wins.
    for (const ViewDef &v : m_views)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

namespace {

[[noreturn]] void syntaxError(const QString &file, int line, const QString &what)
{
    throw std::runtime_error(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what).toStdString());
}

// The word is lower-cased first, so "MONEY" and "Text(40)" are accepted. Plain "text" with no
// length, or "text(x)", returns false.
bool parseType(const QString &word, ColumnDef &c)
{
    static const QHash<QString, ColType> plain = {
        {QStringLiteral("int"), ColType::Int},       {QStringLiteral("bigint"), ColType::BigInt},
        {QStringLiteral("identity"), ColType::Identity}, {QStringLiteral("memo"), ColType::Memo},
        {QStringLiteral("money"), ColType::Money},   {QStringLiteral("qty"), ColType::Qty},
        {QStringLiteral("price"), ColType::Price},   {QStringLiteral("rate"), ColType::Rate},
        {QStringLiteral("float"), ColType::Float},   {QStringLiteral("bit"), ColType::Bit},
        {QStringLiteral("date"), ColType::Date},     {QStringLiteral("datetime"), ColType::DateTime},
        {QStringLiteral("blob"), ColType::Blob},
    };
    const QString w = word.toLower();
    if (plain.contains(w)) {
        c.type = plain.value(w);
        return true;
    }
    static const QRegularExpression text(QStringLiteral("^text\\((\\d+)\\)$"));
    const auto m = text.match(w);
    if (m.hasMatch()) {
        c.type = ColType::Text;
        c.length = m.captured(1).toInt();
        return true;
    }
    return false;
}

QStringList splitColumns(const QString &rest)
{
    // Example: " Id, Code,,Kind" gives ["Id", "Code", "Kind"]. Names keep the case written here;
    // finish later replaces them with the declared spelling.
    QStringList out;
    for (const QString &p : rest.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << p.trimmed();
    return out;
}

// Splits a column line into words, keeping a quoted default text whole.
QStringList words(const QString &line)
{
    QStringList out;
    QString cur;
    bool inQuote = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        // Inside quotes, spaces are kept and a doubled quote is copied as two characters. "default
        // 'a b''c'" therefore gives the word "'a b''c'" with its quotes, ready to be used as a SQL
        // literal.
        if (inQuote) {
            cur += ch;
            if (ch == QLatin1Char('\'')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('\'')) {
                    cur += line[++i];
                } else {
                    inQuote = false;
                }
            }
        } else if (ch == QLatin1Char('\'')) {
            inQuote = true;
            cur += ch;
        } else if (ch.isSpace()) {
            if (!cur.isEmpty())
                out << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.isEmpty())
        out << cur;
    return out;
}

QString stripComment(const QString &line)
{
    bool inQuote = false;
    for (int i = 0; i < line.size(); ++i) {
        // Each quote flips the state, so a doubled quote flips twice and stays inside. In "x
        // text(5) default '#1' # note" only the text from the second '#' onwards is dropped.
        if (line[i] == QLatin1Char('\''))
            inQuote = !inQuote;
        else if (line[i] == QLatin1Char('#') && !inQuote)
            return line.left(i);
    }
    return line;
}

} // namespace

Schema Schema::parse(const QList<QPair<QString, QString>> &files)
{
    Schema s;
    for (const auto &[file, text] : files) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        // cur and view are reset for each file, so a table or view cannot go on into the next
        // file. The duplicate check still spans all files.
        TableDef *cur = nullptr;
        ViewDef *view = nullptr;
        for (int i = 0; i < lines.size(); ++i) {
            const int lineNo = i + 1;
            // Inside a view, lines are kept raw, with no comment stripping and no trimming. Only a
            // line that trims to "end" closes the view.
            if (view) {
                if (lines[i].trimmed().compare(QLatin1String("end"), Qt::CaseInsensitive) == 0) {
                    view->sql = view->sql.trimmed();
                    view = nullptr;
                } else {
                    view->sql += lines[i] + QLatin1Char('\n');
                }
                continue;
            }
            const QString line = stripComment(lines[i]).trimmed();
            if (line.isEmpty())
                continue;
            const QStringList w = words(line);
            // The line is trimmed and not empty, so words() returns at least one word here.
            const QString head = w[0].toLower();
            if (head == QLatin1String("table")) {
                if (w.size() < 2)
                    syntaxError(file, lineNo, QStringLiteral("table without a name"));
                // table() compares case-insensitively, so "Orders" and "ORDERS" count as the same
                // table.
                if (s.table(w[1]))
                    syntaxError(file, lineNo, QStringLiteral("table %1 declared twice").arg(w[1]));
                TableDef t;
                t.name = w[1];
                for (int k = 2; k < w.size(); ++k) {
                    if (w[k].startsWith(QLatin1String("type=")))
                        t.tableType = w[k].mid(5).toInt();
                    else
                        syntaxError(file, lineNo, QStringLiteral("unknown table option %1").arg(w[k]));
                }
                // The position is taken before the append, so it is the index of the new table.
                s.m_tableIndex.insert(t.name.toLower(), s.m_tables.size());
                s.m_tables.append(t);
                // cur stays valid because m_tables only grows on a later "table" line, which also
                // replaces cur.
                cur = &s.m_tables.last();
                continue;
            }
            if (head == QLatin1String("view")) {
                if (w.size() != 2)
                    syntaxError(file, lineNo, QStringLiteral("view needs one name"));
                // Clearing cur means column lines after the view's "end" fail as outside a table
                // until the next "table" line.
                s.m_views.append(ViewDef{w[1], {}});
                view = &s.m_views.last();
                cur = nullptr;
                continue;
            }
            if (!cur)
                syntaxError(file, lineNo, QStringLiteral("line outside a table"));
            // The text after the first word, for example "pk Id, Code" gives "Id, Code".
            const QString rest = line.mid(w[0].size()).trimmed();
            if (head == QLatin1String("pk")) {
                // A later pk line or pk option replaces this key instead of extending it.
                cur->primaryKey = splitColumns(rest);
                continue;
            }
            if (head == QLatin1String("index") || head == QLatin1String("unique")) {
                cur->indexes.append(IndexDef{splitColumns(rest), head == QLatin1String("unique")});
                continue;
            }
            if (w.size() < 2)
                syntaxError(file, lineNo, QStringLiteral("column %1 without a type").arg(w[0]));
            ColumnDef c;
            c.name = w[0];
            if (!parseType(w[1], c))
                syntaxError(file, lineNo, QStringLiteral("unknown type %1").arg(w[1]));
            if (cur->column(c.name))
                syntaxError(file, lineNo, QStringLiteral("column %1 declared twice").arg(c.name));
            // When "default" or "ref" is the last word, it has no operand and falls through to the
            // unknown-option error.
            for (int k = 2; k < w.size(); ++k) {
                const QString opt = w[k].toLower();
                if (opt == QLatin1String("pk")) {
                    cur->primaryKey = {c.name};
                } else if (opt == QLatin1String("notnull")) {
                    c.notNull = true;
                } else if (opt == QLatin1String("default") && k + 1 < w.size()) {
                    c.defaultValue = w[++k];
                } else if (opt == QLatin1String("ref") && k + 1 < w.size()) {
                    const QStringList target = w[++k].split(QLatin1Char('.'));
                    if (target.size() != 2)
                        syntaxError(file, lineNo, QStringLiteral("ref needs TABLE.COLUMN"));
                    c.refTable = target[0];
                    c.refColumn = target[1];
                } else if (opt == QLatin1String("cascade")) {
                    c.cascade = true;
                } else {
                    syntaxError(file, lineNo, QStringLiteral("unknown column option %1").arg(w[k]));
                }
            }
            // When a table has more than one identity column, the last one declared is kept.
            if (c.type == ColType::Identity)
                cur->identityColumn = c.name;
            cur->columns.append(c);
        }
        // An unclosed view is reported at the file's last line number.
        if (view)
            syntaxError(file, lines.size(), QStringLiteral("view %1 without end").arg(view->name));
    }
    // finish runs once after every file is read, so references may point at tables in other files.
    s.finish();
    return s;
}

void Schema::finish()
{
    // Check key columns first, then the references that point at them.
    for (TableDef &t : m_tables) {
        // A table whose only key source is an identity column gets that column as its
        // single-column key.
        if (!t.identityColumn.isEmpty() && t.primaryKey.isEmpty())
            t.primaryKey = {t.identityColumn};
        if (t.columns.isEmpty())
            throw std::runtime_error(QStringLiteral("table %1 has no columns").arg(t.name).toStdString());
        // Key and index lines may spell a column in another case: keep the
        // declared spelling everywhere.
        for (QString &k : t.primaryKey) {
            if (!t.column(k))
                throw std::runtime_error(
                    QStringLiteral("%1: key column %2 not declared").arg(t.name, k).toStdString());
            // Replaces the written spelling with the declared one, for example "pk id" with column
            // "Id" becomes "Id".
            k = t.column(k)->name;
        }
        for (IndexDef &ix : t.indexes)
            for (QString &k : ix.columns) {
                if (!t.column(k))
                    throw std::runtime_error(
                        QStringLiteral("%1: index column %2 not declared").arg(t.name, k).toStdString());
                k = t.column(k)->name;
            }
    }
    for (TableDef &t : m_tables) {
        for (const ColumnDef &c : t.columns) {
            if (c.refTable.isEmpty())
                continue;
            const TableDef *target = table(c.refTable);
            if (!target || !target->column(c.refColumn))
                throw std::runtime_error(QStringLiteral("%1.%2 refers to unknown %3.%4")
                                             .arg(t.name, c.name, c.refTable, c.refColumn)
                                             .toStdString());
            const QString refName = target->column(c.refColumn)->name;
            // A reference must name the whole single-column key or a single-column unique index.
            // QStringList comparison is case-sensitive, so it relies on the spellings fixed in the
            // first loop.
            bool keyed = target->primaryKey == QStringList{refName};
            for (const IndexDef &ix : target->indexes)
                keyed = keyed || (ix.unique && ix.columns == QStringList{refName});
            if (!keyed)
                throw std::runtime_error(QStringLiteral("%1.%2 refers to %3.%4, which is not a key")
                                             .arg(t.name, c.name, c.refTable, c.refColumn)
                                             .toStdString());
        }
    }

    // One index per reference column, unless an index or the key already
    // starts with it: deleting a parent row must not scan the child table.
    for (TableDef &t : m_tables) {
        for (const ColumnDef &c : t.columns) {
            if (c.refTable.isEmpty())
                continue;
            // A reference column counts as covered when it is the first column of the key or of an
            // index.
            bool covered = !t.primaryKey.isEmpty()
                           && t.primaryKey[0].compare(c.name, Qt::CaseInsensitive) == 0;
            for (const IndexDef &ix : t.indexes)
                covered = covered || ix.columns[0].compare(c.name, Qt::CaseInsensitive) == 0;
            if (!covered)
                t.indexes.append(IndexDef{{c.name}, false});
        }
    }

    // Dependency level: a table that refers to others sits one level above
    // the highest of them, so that clearing from level 8 down never deletes a
    // referenced row before the rows that refer to it.
    QHash<QString, int> level;
    // Memoised in level; path holds the tables on the current recursion and catches cycles. A
    // self-reference is skipped. Example: A refers to nothing and gets 0, B refers to A and gets
    // 1, C refers to A and B and gets 2.
    std::function<int(const TableDef &, QSet<QString> &)> depth = [&](const TableDef &t, QSet<QString> &path) {
        const QString key = t.name.toLower();
        if (level.contains(key))
            return level.value(key);
        if (path.contains(key))
            throw std::runtime_error(QStringLiteral("reference cycle through %1").arg(t.name).toStdString());
        path.insert(key);
        int d = 0;
        for (const ColumnDef &c : t.columns) {
            if (c.refTable.isEmpty() || c.refTable.compare(t.name, Qt::CaseInsensitive) == 0)
                continue;
            // table() cannot return null here because every reference was resolved in the second
            // loop.
            d = std::max(d, depth(*table(c.refTable), path) + 1);
        }
        path.remove(key);
        level.insert(key, d);
        return d;
    };
    for (TableDef &t : m_tables) {
        QSet<QString> path;
        t.rlevel = depth(t, path);
        // Levels 0 to 8 are accepted.
        if (t.rlevel > 8)
            throw std::runtime_error(QStringLiteral("%1: references nest deeper than 8 levels").arg(t.name).toStdString());
    }
    // The sort is stable, so tables keep their file order within a level. Each table lands after
    // the tables it refers to, because their levels are strictly lower.
    std::stable_sort(m_tables.begin(), m_tables.end(),
                     [](const TableDef &a, const TableDef &b) { return a.rlevel < b.rlevel; });
    // Positions changed with the sort, so the name index is rebuilt from scratch.
    m_tableIndex.clear();
    for (int i = 0; i < m_tables.size(); ++i)
        m_tableIndex.insert(m_tables[i].name.toLower(), i);
}

namespace {
QList<QPair<QString, QString>> resourceFiles(bool wantMsdb)
{
    QList<QPair<QString, QString>> out;
    QDir dir(QStringLiteral(":/schema"));
    // The entries are sorted by name, which fixes the order in which files are parsed and tables
    // are declared.
    const QStringList names = dir.entryList({QStringLiteral("*.schema")}, QDir::Files, QDir::Name);
    for (const QString &n : names) {
        // With wantMsdb true only msdb.schema is read; otherwise every other schema file is read.
        if ((n == QLatin1String("msdb.schema")) != wantMsdb)
            continue;
        QFile f(dir.filePath(n));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("cannot read schema %1").arg(n).toStdString());
        out.append({n, QString::fromUtf8(f.readAll())});
    }
    return out;
}
} // namespace

const Schema &Schema::account()
{
    // Parsed once on first call. If parse throws, the static stays uninitialised and the next call
    // tries again.
    static const Schema s = parse(resourceFiles(false));
    return s;
}

const Schema &Schema::msdb()
{
    static const Schema s = parse(resourceFiles(true));
    return s;
}

} // namespace zg::db
