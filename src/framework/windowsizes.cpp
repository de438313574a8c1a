/*
 * Works out the size a window opens with and keeps per-form sizes in an INI file. fitWindowSize
 * and listWindowSize are pure arithmetic on the sizes passed in; remembered and remember read and
 * write one "Size/<key>" entry through QSettings in file(), which setFile redirects for the whole
 * process.
 */
#include "windowsizes.h"

#include <QSettings>
#include <QStandardPaths>

namespace zg::framework {

QSize fitWindowSize(const QSize &remembered, const QSize &preferred, const QSize &minimum, const QRect &available)
{
    // A null or zero-area remembered size falls back to preferred: remembered 0x0 with preferred
    // 800x600 starts from 800x600.
    QSize s = remembered.isValid() && !remembered.isEmpty() ? remembered : preferred;
    s = s.expandedTo(minimum);
    if (available.isValid())
        s = s.boundedTo(available.size());
    return s;
}

QSize listWindowSize(const QRect &available)
{
    const QSize floor(760, 480);
    if (!available.isValid())
        return floor;
    // Available 1920x1040 gives 1440x780; available 800x500 gives 600x375, raised to 760x480,
    // which fits.
    const QSize share(available.width() * 3 / 4, available.height() * 3 / 4);
    return share.expandedTo(floor).boundedTo(available.size());
}

namespace windowsizes {

namespace {

QString &overridePath()
{
    static QString path;
    return path;
}

QString keyOf(const QString &formKey)
{
    // QSettings treats '/' as a group separator; form keys keep their text.
    QString k = formKey;
    // Keys "a/b" and "a.b" therefore map to the same entry.
    k.replace(QLatin1Char('/'), QLatin1Char('.'));
    return QStringLiteral("Size/") + k;
}

} // namespace

QString file()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Zhanggui/Windows.ini");
}

void setFile(const QString &path)
{
    overridePath() = path;
}

QSize remembered(const QString &formKey)
{
    if (formKey.isEmpty())
        return {};
    const QSettings s(file(), QSettings::IniFormat);
    // A missing entry converts to an invalid QSize, which fitWindowSize treats as none.
    return s.value(keyOf(formKey)).toSize();
}

void remember(const QString &formKey, const QSize &size)
{
    if (formKey.isEmpty() || !size.isValid() || size.isEmpty())
        return;
    QSettings s(file(), QSettings::IniFormat);
    s.setValue(keyOf(formKey), size);
}

} // namespace windowsizes

} // namespace zg::framework
