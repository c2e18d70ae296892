/*
 * Builds one date-to-entry map from layers, where a later layer replaces an earlier one's dates:
 * the built-in table, the cached files, then downloads that could not be written. The constructor
 * builds it once; sync fetches new year files and, if any differ, rebuilds the whole map and swaps
 * it in. Two locks divide the work: syncMutex_ covers a whole sync, while mapMutex_ covers only
 * the copy or swap of the map.
 */
#include "calendar/Core/Holidays.h"

#include "calendar/Core/FileBytes.h"

#include "ZentHTTP/HTTPClient.h"
#include "ZentBase/AtomicWrite.h"
#include "ZentProto/JSONValue.h"

#include <chrono>
#include <system_error>

namespace calendar {
namespace {

// The data set's form: {"days": [{"date", "name", "isOffDay"}, ...]}; false when "days" is
// missing, empty or holds anything but objects.
bool hasDays(const zent::JSONValue& json) {
    // The gate for downloads: an error page sent with status 200 must not replace a good cached
    // file. Only the outer form is checked; unfit rows are dropped later by addRows.
    const zent::JSONValue* days = json.get("days");
    if (days == nullptr || days->arrayValue() == nullptr || days->arrayValue()->empty()) return false;
    for (const zent::JSONValue& day : *days->arrayValue())
        if (day.objectValue() == nullptr) return false;
    return true;
}

// Turns a parse failure into an empty optional, so that callers skip damaged text as if it were
// absent.
std::optional<zent::JSONValue> parsed(std::string_view text) {
    try {
        return zent::JSONValue::parse(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The flag's key is a parameter because the built-in table calls it "off" and the data set
// "isOffDay". An unfit row is skipped alone and the others still count.
void addRows(const zent::JSONValue& rows, const char* offKey, HolidayMap& map) {
    if (rows.arrayValue() == nullptr) return;
    for (const zent::JSONValue& row : *rows.arrayValue()) {
        const zent::JSONValue* date = row.get("date");
        const zent::JSONValue* name = row.get("name");
        const zent::JSONValue* off = row.get(offKey);
        if (date == nullptr || name == nullptr || off == nullptr) continue;
        if (!date->stringValue() || !name->stringValue() || off->kind() != zent::JSONValue::Kind::boolean) continue;
        // Assignment, not insert, is what lets a later layer override an earlier one.
        map[*date->stringValue()] = HolidayEntry{*name->stringValue(), *off->boolValue()};
    }
}

bool isUsableBase(const std::string& base) {
    for (std::string_view scheme : {"https://", "http://"}) {
        if (base.rfind(scheme, 0) != 0) continue;
        const std::string_view rest = std::string_view(base).substr(scheme.size());
        // Refuses a base with nothing or a slash right after the scheme, or with white space
        // anywhere in the rest.
        return !rest.empty() && rest.front() != '/' && rest.find_first_of(" \t\r\n") == std::string_view::npos;
    }
    return false;
}

}  // namespace

Holidays::Holidays(std::filesystem::path folder, HolidaySources sources, Log log)
    : folder_(std::move(folder)), sources_(std::move(sources)), log_(std::move(log)) {
    map_ = rebuild();
}

HolidayMap Holidays::map() const {
    std::lock_guard guard(mapMutex_);
    return map_;
}

HolidayMap Holidays::parseEmbedded() {
    HolidayMap map;
    auto table = parsed(builtInHolidayTable);
    if (!table || table->objectValue() == nullptr) return map;
    // The year keys are not used; each row carries its own full date.
    for (const auto& [year, rows] : *table->objectValue()) addRows(rows, "off", map);
    return map;
}

void Holidays::merge(std::string_view data, HolidayMap& map) {
    auto json = parsed(data);
    if (!json) return;
    const zent::JSONValue* days = json->get("days");
    if (days != nullptr) addRows(*days, "isOffDay", map);
}

std::vector<std::string> Holidays::sources(int year) const {
    std::vector<std::string> urls;
    // The year is appended directly, so a base has to bring its own closing slash: one ending in
    // "data/" gives "data/2025.json".
    for (const std::string& base : {sources_.primary, sources_.mirror})
        if (isUsableBase(base)) urls.push_back(base + std::to_string(year) + ".json");
    return urls;
}

HolidayMap Holidays::rebuild() const {
    HolidayMap map = parseEmbedded();
    // A missing folder sets this error instead of throwing; the loop then ends and the built-in
    // table stands.
    std::error_code error;
    // Listing order, as the folder gives it: two files holding one date are a user's mess.
    for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".json") continue;
        if (auto bytes = readFileBytes(it->path())) merge(*bytes, map);
    }
    // Laid on last, so that a fresh download beats the older cached file it could not replace.
    // Only sync changes unwritten_, under syncMutex_, which it still holds when it calls rebuild.
    for (const auto& [year, body] : unwritten_) merge(body, map);
    return map;
}

bool Holidays::sync(const std::vector<int>& years) {
    std::lock_guard serial(syncMutex_);
    std::error_code ignored;
    // A failure here may be ignored: the write below then fails too, and the download is kept in
    // memory.
    std::filesystem::create_directories(folder_, ignored);
    bool changed = false;
    for (int year : years) {
        for (const std::string& url : sources(year)) {
            zent::http::Response response;
            try {
                response = zent::http::perform({.method = "GET", .url = url, .timeout = std::chrono::seconds(15)});
            } catch (const zent::http::TransportError&) {
                // Every refusal moves on to the next address; a usable answer ends the year with a
                // break. If no address gives one, the year's cached file stays as it was.
                continue;
            }
            if (response.status != 200) continue;
            auto body = parsed(response.body);
            if (!body || !hasDays(*body)) continue;

            const std::filesystem::path file = folder_ / (std::to_string(year) + ".json");
            // The same bytes as on disk mean no write and no change to report.
            if (readFileBytes(file) == response.body) break;
            try {
                zent::atomicWrite(response.body, file);
                // Drops a body held from an earlier failed write, which would otherwise be laid
                // over the newer file.
                unwritten_.erase(year);
            } catch (const std::exception& failure) {
                log_("节假日缓存写入失败 " + file.string() + ": " + failure.what());
                unwritten_[year] = response.body;
            }
            changed = true;
            break;
        }
    }
    if (changed) {
        // Built before mapMutex_ is taken, so that readers wait for a move and not for file
        // reading and parsing.
        HolidayMap fresh = rebuild();
        std::lock_guard guard(mapMutex_);
        map_ = std::move(fresh);
    }
    return changed;
}

}  // namespace calendar
