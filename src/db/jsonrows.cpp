/*
 * Builds the text of a JSON array of flat objects one field at a time. m_text holds only the
 * objects' insides joined by "},{", and text() adds the outer "[{" and "}]"; newRow must come
 * before a row's first field.
 */
#include "jsonrows.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace zg::db {

namespace {

QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (ch.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace

void JsonRows::newRow()
{
    if (m_rows == 0)
        m_text.reserve(256);
    // Two rows with a=1 and b=2 leave m_text as "a":1},{"b":2, which text() turns into
    // [{"a":1},{"b":2}]; a row without fields yields {}.
    if (m_rows > 0)
        m_text += QLatin1String("},{");
    ++m_rows;
    m_firstField = true;
}

void JsonRows::addRaw(const char *key, const QString &json)
{
    if (!m_firstField)
        m_text += QLatin1Char(',');
    m_firstField = false;
    // Appended piece by piece: no temporary string per field.
    m_text += QLatin1Char('"');
    m_text += QLatin1String(key);
    m_text += QLatin1String("\":");
    m_text += json;
}

void JsonRows::add(const char *key, qint64 v)
{
    addRaw(key, QString::number(v));
}

void JsonRows::add(const char *key, const QString &text)
{
    addRaw(key, quoted(text));
}

void JsonRows::addValue(const char *key, const QVariant &v)
{
    // A null variant of any type, a null QString included, is written as JSON null before its type
    // is looked at.
    if (v.isNull() || !v.isValid()) {
        addRaw(key, QStringLiteral("null"));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        addRaw(key, v.toString());
        return;
    case QMetaType::Bool:
        // Booleans go as 1 and 0, not true and false.
        addRaw(key, v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Infinity and NaN have no JSON form and become null; finite values use the shortest
        // digits that read back to the same double.
        addRaw(key, std::isfinite(d) ? QString::number(d, 'g', QLocale::FloatingPointShortest) : QStringLiteral("null"));
        return;
    }
    case QMetaType::QDate:
        add(key, v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
        return;
    case QMetaType::QDateTime:
        add(key, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return;
    default:
        add(key, v.toString());
    }
}

QString JsonRows::text() const
{
    return m_rows == 0 ? QStringLiteral("[]") : QLatin1String("[{") + m_text + QLatin1String("}]");
}

} // namespace zg::db
