#pragma once
#include <map>
#include <string>

namespace calendar {

// One day of the official schedule: a day off, or a make-up working day.
struct HolidayEntry {
    std::string name;
    bool off = false;
    bool operator==(const HolidayEntry&) const = default;
};

// Keyed by "YYYY-MM-DD".
using HolidayMap = std::map<std::string, HolidayEntry>;

}  // namespace calendar
