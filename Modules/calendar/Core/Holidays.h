#pragma once
// The official schedule of days off and make-up working days: the built-in table, overlaid
// with the per-year files of the public holiday data set cached in the "holidays" folder, and
// refreshed from the network once per start.
#include "calendar/Core/HolidayMap.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace calendar {

// Base addresses of the data set; "<year>.json" is appended. Tried in this order.
struct HolidaySources {
    static constexpr const char* defaultPrimary = "https://raw.githubusercontent.com/NateScarlet/holiday-cn/master/";
    static constexpr const char* defaultMirror = "https://cdn.jsdelivr.net/gh/NateScarlet/holiday-cn@master/";
    std::string primary = defaultPrimary;
    std::string mirror = defaultMirror;
};

class Holidays {
public:
    using Log = std::function<void(std::string_view line)>;

    // Reads the built-in table and whatever the folder holds; creates nothing.
    Holidays(std::filesystem::path folder, HolidaySources sources, Log log);

    // A copy: a sync that ends meanwhile affects later readers only.
    HolidayMap map() const;
    // Refreshes the cached files of the years in order; true when any of them changed.
    bool sync(const std::vector<int>& years);

    static HolidayMap parseEmbedded();
    // Lays one data set file over the map; anything not of the data set's form adds nothing.
    static void merge(std::string_view data, HolidayMap& map);
    // The addresses to try for a year, primary first; malformed ones are left out.
    std::vector<std::string> sources(int year) const;

private:
    HolidayMap rebuild() const;

    std::filesystem::path folder_;
    HolidaySources sources_;
    Log log_;
    mutable std::mutex mapMutex_;
    HolidayMap map_;
    // Serialises whole syncs; map readers never wait on a download.
    std::mutex syncMutex_;
    // Downloads that could not be cached still count for this run.
    std::map<int, std::string> unwritten_;
};

// The built-in schedule, as JSON text.
extern const std::string_view builtInHolidayTable;

}  // namespace calendar
