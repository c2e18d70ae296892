#pragma once
// How the card words and colours its figures.
#include "ZentKit/Theme/ZentTheme.h"

#include <QColor>
#include <QString>

#include <cstdint>

namespace sysmon {

class SysFigures {
public:
    // Bad from 88 %, warn from 72 %; below that the text keeps the primary colour and the bar
    // takes the accent. The test is on the value as given, before any rounding.
    static const zent::ZentDynamicColor& valueColor(double percent);
    static const zent::ZentDynamicColor& barColor(double percent);
    // 37.4 reads "37%"; halves round away from zero.
    static QString percent(double value);
    // "12.0 GB / 16.0 GB" (binary gigabytes).
    static QString usedOfTotal(std::int64_t used, std::int64_t total);
    // "核 3:41%" for the third core at 41.2.
    static QString coreHelp(int index, double value);
};

}  // namespace sysmon
