/*
 * Turns Chinese characters into upper-case pinyin initials using a table of code-point runs read
 * from a text file. The table is parsed once and cached behind a mutex, together with the path it
 * comes from. setPinyinTablePath drops the cache, so the next lookup reads the new file.
 * pinyinInitial and MakeFindCode both get the cached table and find each code point's run by
 * binary search. A table that cannot be read gives no letters, and MakeFindCode also reports it to
 * the operator.
 */
#include "pinyin.h"

#include "db/showmsg.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringView>

#include <algorithm>
#include <memory>
#include <vector>

namespace zg::framework {

namespace {

/// A run of consecutive code points and their initials ('.' for none).
struct Run
{
    // First code point of the run; letters[i] belongs to start + i.
    char32_t start;
    // One character per code point; after parsing, only upper-case letters or '.'.
    QByteArray letters;
};

using Table = std::vector<Run>;

/// Parses the table file; returns null when the file cannot be read or any
/// line is malformed, so a damaged table is never half used.
std::shared_ptr<const Table> readTable(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    auto table = std::make_shared<Table>();
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // A data line is "<hex start> <letters>"; a line without a blank, or one that starts with
        // a blank, is malformed.
        const qsizetype sp = line.indexOf(' ');
        if (sp <= 0)
            return nullptr;
        bool ok = false;
        const uint start = line.left(sp).toUInt(&ok, 16);
        const QByteArray letters = line.mid(sp + 1);
        // A run must end inside the Unicode range, e.g. start 0x10FFFF with two letters reaches
        // 0x110001 and rejects the whole file.
        if (!ok || letters.isEmpty() || start + letters.size() > 0x110000)
            return nullptr;
        for (char ch : letters)
            if (ch != '.' && !((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')))
                return nullptr;
        table->push_back({char32_t(start), letters.toUpper()});
    }
    if (table->empty())
        return nullptr;
    // letterOf binary-searches by start, so the runs must be in order whatever order the file
    // lists them in.
    std::sort(table->begin(), table->end(), [](const Run &a, const Run &b) { return a.start < b.start; });
    for (size_t i = 1; i < table->size(); ++i) {
        const Run &prev = (*table)[i - 1];
        // Example: a run at 0x100 with three letters covers up to 0x102, so a next run starting at
        // 0x102 overlaps and the file is rejected.
        if (prev.start + prev.letters.size() > (*table)[i].start)
            return nullptr; // overlapping runs: the file is not one we wrote
    }
    return table;
}

struct State
{
    // Guards both path and table; every access goes through a QMutexLocker.
    QMutex mutex;
    QString path = QString::fromLatin1(kPinyinTableResource);
    // Null until first read, after a failed read, or after setPinyinTablePath; shared so a caller
    // keeps a table it already holds even if the path changes meanwhile.
    std::shared_ptr<const Table> table;
};

State &state()
{
    static State s;
    return s;
}

std::shared_ptr<const Table> currentTable()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // A failed read leaves the table null, so every later call tries the file again.
    if (!s.table)
        s.table = readTable(s.path);
    return s.table;
}

char letterOf(const Table &table, char32_t cp)
{
    // Finds the first run starting after cp; the run before it is the only one that can hold cp.
    // Example with one run at 0x100 with letters "AB.": 0x101 gives 'B', 0x102 gives '.' and so 0,
    // 0x103 is past the run and gives 0, and 0xFF has no run before it.
    auto it = std::upper_bound(table.begin(), table.end(), cp,
                               [](char32_t v, const Run &r) { return v < r.start; });
    if (it == table.begin())
        return 0;
    --it;
    const char32_t offset = cp - it->start;
    if (offset >= char32_t(it->letters.size()))
        return 0;
    const char ch = it->letters.at(qsizetype(offset));
    return ch == '.' ? 0 : ch;
}

} // namespace

QString pinyinTableMissingMessage()
{
    return QStringLiteral("拼音字典文件<Ime.Dic>没有找到！");
}

bool pinyinTableAvailable(QString *error)
{
    if (currentTable())
        return true;
    if (error)
        *error = pinyinTableMissingMessage();
    return false;
}

void setPinyinTablePath(const QString &path)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // Setting the path drops the cached table even when the path is unchanged, forcing a fresh
    // read.
    s.path = path.isEmpty() ? QString::fromLatin1(kPinyinTableResource) : path;
    s.table.reset();
}

QString pinyinTablePath()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.path;
}

QChar pinyinInitial(char32_t codePoint)
{
    const auto table = currentTable();
    if (!table)
        return {};
    const char ch = letterOf(*table, codePoint);
    return ch ? QChar::fromLatin1(ch) : QChar();
}

QString MakeFindCode(const QString &text)
{
    const auto table = currentTable();
    if (!table) {
        ShowMsgCaption(pinyinTableMissingMessage(), MsgKind::Error, QString());
        return {};
    }
    QString code;
    // Converted to UCS-4 so that a character outside the BMP counts as one code point, not two
    // surrogates.
    for (char32_t cp : QStringView(text).toUcs4()) {
        // Letters, digits and punctuation of the basic Latin range never
        // contribute, even if a table were to list them.
        if (cp < 0x80)
            continue;
        if (const char ch = letterOf(*table, cp))
            code += QLatin1Char(ch);
    }
    return code;
}

} // namespace zg::framework
