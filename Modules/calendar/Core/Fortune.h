#pragma once
// One fortune stick a day from the built-in list of 384, drawn with weights that favour the
// better sticks and kept in "fortune.json" (date -> position in the list), so that a day's
// stick never changes.
#include "calendar/Shared/CalTypes.h"

#include "ZentBase/Clock.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calendar {

struct FortuneEntry {
    std::string jiXiong;
    std::string qianWen;

    bool operator==(const FortuneEntry&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("jiXiong", jiXiong);
        v.required("qianWen", qianWen);
    }
};

class Fortune {
public:
    using Log = std::function<void(std::string_view line)>;

    Fortune(std::filesystem::path dataDir, const zent::Clock& clock, Log log);

    // The built-in list, decoded once; empty when it does not decode.
    static const std::vector<FortuneEntry>& entries();
    // "上上", "中上", "中", "中下" or "下下" from a stick's heading.
    static std::string level(std::string_view jiXiong);
    static std::int64_t weight(const FortuneEntry& entry);
    static std::int64_t totalWeight();
    // The position that a roll r in [0, totalWeight()) lands on; 0 for an empty list.
    static std::size_t indexForRoll(std::int64_t roll);
    static std::size_t randomIndex();

    std::string today() const;
    // Today's stick, drawn and recorded when today has none yet.
    std::optional<FortuneResult> draw();
    // Today's stick when one was drawn; never draws.
    std::optional<FortuneResult> todayResult() const;
    // Day of the month without leading zero -> level, for the month's recorded draws.
    std::map<std::string, std::string> marks(std::int64_t year, std::int64_t month) const;

private:
    using Record = std::map<std::string, std::int64_t>;
    Record readRecord() const;
    std::optional<FortuneResult> resultAt(const std::string& date, std::int64_t position) const;

    std::filesystem::path file_;
    const zent::Clock& clock_;
    Log log_;
    // Two draws of one day that overlap would otherwise each roll and answer different sticks.
    std::mutex drawMutex_;
};

// The 384 sticks as JSON text.
extern const std::string_view fortuneSticksJSON;

}  // namespace calendar
