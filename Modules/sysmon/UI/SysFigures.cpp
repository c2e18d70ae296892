/*
 * Turns raw figures into the card's text and colours; its functions are static and keep no state,
 * so equal input gives equal output.
 */
#include "SysFigures.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <cmath>

namespace sysmon {

using zent::ZentTheme;

// 71.9 reads "72%" yet stays primary, because 71.9 is below 72.
const zent::ZentDynamicColor& SysFigures::valueColor(double percent) {
    if (percent >= 88) return ZentTheme::bad();
    if (percent >= 72) return ZentTheme::warn();
    return ZentTheme::primary();
}

const zent::ZentDynamicColor& SysFigures::barColor(double percent) {
    if (percent >= 88) return ZentTheme::bad();
    if (percent >= 72) return ZentTheme::warn();
    return ZentTheme::accent();
}

QString SysFigures::percent(double value) {
    return QString::number(std::llround(value)) + u'%';
}

QString SysFigures::usedOfTotal(std::int64_t used, std::int64_t total) {
    constexpr double gib = 1024.0 * 1024.0 * 1024.0;
    return QString::asprintf("%.1f GB / %.1f GB", static_cast<double>(used) / gib, static_cast<double>(total) / gib);
}

// The index counts from 0, so 2 reads 3.
QString SysFigures::coreHelp(int index, double value) {
    return QStringLiteral("核 %1:%2").arg(index + 1).arg(percent(value));
}

}  // namespace sysmon
