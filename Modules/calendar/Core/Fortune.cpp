/*
 * Picks a weighted random stick for a local date and remembers its position in a JSON file. The
 * file is the only state between calls: draw, todayResult and marks each read it afresh, and only
 * draw writes it. Saved positions index the built-in list, so reordering that list would change
 * the sticks of days already drawn.
 */
#include "calendar/Core/Fortune.h"

#include "calendar/Core/CivilCalendar.h"
#include "calendar/Core/FileBytes.h"

#include "ZentBase/AtomicWrite.h"

#include <charconv>
#include <cstdio>
#include <random>

namespace calendar {

Fortune::Fortune(std::filesystem::path dataDir, const zent::Clock& clock, Log log)
    : file_(std::move(dataDir) / "fortune.json"), clock_(clock), log_(std::move(log)) {}

const std::vector<FortuneEntry>& Fortune::entries() {
    // The initialiser of a static local runs once even when threads arrive together. A failed
    // decode is kept as an empty list for the rest of the process.
    static const std::vector<FortuneEntry> list = [] {
        try {
            return zent::decodeJSON<std::vector<FortuneEntry>>(fortuneSticksJSON);
        } catch (const std::exception&) {
            return std::vector<FortuneEntry>();
        }
    }();
    return list;
}

std::string Fortune::level(std::string_view jiXiong) {
    static constexpr std::string_view bracket = "【";
    while (jiXiong.starts_with(bracket)) jiXiong.remove_prefix(bracket.size());
    while (jiXiong.ends_with(bracket)) jiXiong.remove_suffix(bracket.size());
    // Keeps what stands before "签": "【上上签】" has lost its opening bracket by now and leaves "上上".
    // Without that character the whole text is the grade.
    const std::string_view grade = jiXiong.substr(0, jiXiong.find("签"));
    if (grade == "上上") return "上上";
    if (grade == "上" || grade == "中上") return "中上";
    if (grade == "中下" || grade == "下") return "中下";
    if (grade == "下下") return "下下";
    // Any heading not matched above, an unknown one included, counts as the middle level.
    return "中";
}

std::int64_t Fortune::weight(const FortuneEntry& entry) {
    const std::string grade = level(entry.jiXiong);
    // A stick of the two poor levels is ten times less likely than any other single stick.
    return grade == "中下" || grade == "下下" ? 1 : 10;
}

std::int64_t Fortune::totalWeight() {
    std::int64_t sum = 0;
    for (const FortuneEntry& entry : entries()) sum += weight(entry);
    return sum;
}

std::size_t Fortune::indexForRoll(std::int64_t roll) {
    const auto& list = entries();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int64_t w = weight(list[i]);
        // Walks the weights as adjoining ranges. With weights 10, 1, 10 the rolls 0 to 9 give
        // position 0, roll 10 gives 1, and 11 to 20 give 2.
        if (roll < w) return i;
        roll -= w;
    }
    return 0;
}

std::size_t Fortune::randomIndex() {
    const std::int64_t sum = totalWeight();
    // An empty list would make the range 0 to -1, which the distribution does not allow.
    if (sum <= 0) return 0;
    // One generator per thread, seeded on first use, needs no lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return indexForRoll(std::uniform_int_distribution<std::int64_t>(0, sum - 1)(generator));
}

std::string Fortune::today() const {
    return todayText(clock_);
}

Fortune::Record Fortune::readRecord() const {
    auto bytes = readFileBytes(file_);
    if (!bytes) return {};
    try {
        return zent::decodeJSON<Record>(*bytes);
    } catch (const std::exception&) {
        return {};  // damaged: the next draw starts the record afresh
    }
}

std::optional<FortuneResult> Fortune::resultAt(const std::string& date, std::int64_t position) const {
    const auto& list = entries();
    // The position comes from a file and may not fit the list. It is checked while still signed,
    // as a negative one would turn into a huge index.
    if (position < 0 || position >= static_cast<std::int64_t>(list.size())) return std::nullopt;
    const FortuneEntry& entry = list[static_cast<std::size_t>(position)];
    return FortuneResult{date, entry.jiXiong, entry.qianWen, level(entry.jiXiong)};
}

std::optional<FortuneResult> Fortune::draw() {
    // Held from the read to the write, so that an overlapping draw finds the stick recorded here.
    // The const readers do not take it.
    std::lock_guard guard(drawMutex_);
    const std::string date = today();
    Record record = readRecord();
    if (auto found = record.find(date); found != record.end()) return resultAt(date, found->second);
    const auto position = static_cast<std::int64_t>(randomIndex());
    // The record still holds the earlier days, and the whole of it is written back.
    record[date] = position;
    try {
        zent::atomicWrite(zent::encodeJSON(record), file_);
    } catch (const std::exception& failure) {
        // The stick is still answered; a later draw today may roll again.
        log_(std::string("fortune.json 写入失败: ") + failure.what());
    }
    return resultAt(date, position);
}

std::optional<FortuneResult> Fortune::todayResult() const {
    const std::string date = today();
    const Record record = readRecord();
    auto found = record.find(date);
    if (found == record.end()) return std::nullopt;
    return resultAt(date, found->second);
}

std::map<std::string, std::string> Fortune::marks(std::int64_t year, std::int64_t month) const {
    char prefix[64];
    // Year 2025 and month 3 give "2025-03-". A month such as 13 is no error; it just matches no
    // sensible date.
    std::snprintf(prefix, sizeof prefix, "%04lld-%02lld-", static_cast<long long>(year), static_cast<long long>(month));
    const std::string_view wanted = prefix;
    std::map<std::string, std::string> out;
    for (const auto& [date, position] : readRecord()) {
        if (!std::string_view(date).starts_with(wanted)) continue;
        auto result = resultAt(date, position);
        if (!result) continue;
        const std::string_view rest = std::string_view(date).substr(wanted.size());
        long long day = 0;
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), day);
        // The rest of the key must be a number to its end: "07" becomes the key "7", while "7x" or
        // nothing is skipped.
        if (error != std::errc() || end != rest.data() + rest.size()) continue;
        out[std::to_string(day)] = result->level;
    }
    return out;
}

}  // namespace calendar
