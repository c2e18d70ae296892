/*
 * Turns numbers into short display texts by picking a unit from the size of the value. Fractions
 * are cut off where a value is shown whole through an integer cast, and rounded where
 * QString::number formats a double.
 */
#include "ZentKit/Theme/ZentFormat.h"

#include <cmath>
#include <cstdint>

namespace zent {

QString ZentFormat::bytes(double value) {
    if (value < 1024) return QString::number(static_cast<std::int64_t>(value)) + QStringLiteral(" B");
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double scaled = value * (1.0 / 1024);
    int unit = 1;
    // Stopping at unit 4 keeps the index inside the table, so 2048 TB stays "2048 TB". From 100 up
    // the decimal is dropped: 1536 gives "1.5 KB", 153600 gives "150 KB".
    while (scaled >= 1024 && unit < 4) {
        scaled *= 1.0 / 1024;
        ++unit;
    }
    // QString::number ignores the locale, so the decimal point is always a full stop.
    return QString::number(scaled, 'f', scaled >= 100 ? 0 : 1) + u' ' + QLatin1String(units[unit]);
}

QString ZentFormat::rate(double value) {
    return bytes(value) + QStringLiteral("/s");
}

QString ZentFormat::duration(double seconds) {
    if (!(seconds >= 0)) seconds = 0;  // negative and NaN alike
    std::int64_t s = static_cast<std::int64_t>(seconds);
    if (s < 60) return QString::number(s) + QStringLiteral("秒");
    if (s < 3600) return QString::number(s / 60) + QStringLiteral("分钟");
    // Only the two largest units are shown and the rest is cut off: 3725 s is 1 hour and 125 s
    // over, which gives "1小时2分".
    if (s < 86400) return QString::number(s / 3600) + QStringLiteral("小时") + QString::number(s % 3600 / 60) + QStringLiteral("分");
    return QString::number(s / 86400) + QStringLiteral("天") + QString::number(s % 86400 / 3600) + QStringLiteral("小时");
}

// Thresholds run from the largest down, so the first match is the right unit; below 1000 the
// fraction is cut, and 999.9 gives "999".
QString ZentFormat::compact(double value) {
    if (value >= 1e9) return QString::number(value / 1e9, 'f', 1) + u'B';
    if (value >= 1e6) return QString::number(value / 1e6, 'f', 1) + u'M';
    if (value >= 1000) return QString::number(value / 1000, 'f', 1) + u'K';
    return QString::number(static_cast<std::int64_t>(value));
}

}  // namespace zent
