/*
 * Formats one snapshot's CPU, memory and network figures as tray texts, with both network rates
 * going through the same unit scaling.
 */
#include "sysmon/Core/TrayTexts.h"

#include <cmath>
#include <cstdio>

namespace sysmon {

std::string humanRate(double rate) {
    // The unit is chosen before rounding: 1048575 is still below the M step, so it prints as
    // "1024K", not "1.0M".
    char text[64];
    // snprintf in the C locale: the tray never shows a decimal comma.
    if (rate >= 1048576) std::snprintf(text, sizeof text, "%.1fM", rate / 1048576);
    else if (rate >= 1024) std::snprintf(text, sizeof text, "%.0fK", rate / 1024);
    else std::snprintf(text, sizeof text, "%.0fB", rate);
    return text;
}

std::vector<std::pair<std::string, std::string>> trayTexts(const SysSnapshot& s) {
    return {
        {"cpu", "CPU " + std::to_string(static_cast<long long>(std::round(s.cpu))) + "%"},
        {"mem", "RAM " + std::to_string(s.memPercent) + "%"},
        {"net", "↓" + humanRate(s.netRx) + " ↑" + humanRate(s.netTx)},
    };
}

}  // namespace sysmon
