/*
 * Derives a file's ETag and modification date from its stat data and compares them with the
 * conditions a request carries. Validators::of fills the three fields from one stat result, so
 * they describe the same version of the file. notModified and rangeStillValid then read the
 * request headers against these fields, with httpDate and parseHTTPDate converting dates in the
 * two directions.
 */
#include "lanshare/Core/Validators.h"

#include <cstdio>
#include <ctime>

namespace lanshare {
namespace {

// Fixed English names, as HTTP demands, where strftime would follow the locale. The order matches
// tm_wday and tm_mon; parseHTTPDate uses the month index as well.
constexpr const char* dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view withoutWeakness(std::string_view tag) { return tag.starts_with("W/") ? tag.substr(2) : tag; }

// Weak comparison: W/"x" in the list matches "x". Splitting at commas suits the tags made here,
// which hold hex digits, "-" and "." between the quotes.
bool listNames(std::string_view list, std::string_view etag) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = trimBlanks(list.substr(0, comma));
        if (item == "*" || withoutWeakness(item) == etag) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

std::string httpDate(std::int64_t secondsSinceEpoch) {
    const std::time_t seconds = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", dayNames[utc.tm_wday], utc.tm_mday,
                  monthNames[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::optional<std::int64_t> parseHTTPDate(std::string_view text) {
    text = trimBlanks(text);
    // The length is tested first; the fixed offsets used from here on rely on it.
    if (text.size() != 29 || text.substr(3, 2) != ", " || text.substr(25) != " GMT") return std::nullopt;
    // Accepts digits alone, so a sign or a blank as in " 6" is refused.
    auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        for (char c : text.substr(at, length)) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    std::tm utc{};
    int month = -1;
    for (int i = 0; i < 12; ++i)
        if (text.substr(8, 3) == monthNames[i]) month = i;
    const auto day = number(5, 2), year = number(12, 4), hour = number(17, 2), minute = number(20, 2),
               second = number(23, 2);
    // The weekday is not compared with the date. Second 60 is let through for leap seconds.
    if (month < 0 || !day || !year || !hour || !minute || !second || text[7] != ' ' || text[11] != ' ' ||
        text[16] != ' ' || text[19] != ':' || text[22] != ':' || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
        *second > 60)
        return std::nullopt;
    utc.tm_year = *year - 1900;
    utc.tm_mon = month;
    utc.tm_mday = *day;
    utc.tm_hour = *hour;
    utc.tm_min = *minute;
    utc.tm_sec = *second;
    // timegm reads the fields as UTC whatever the server's time zone, the reverse of gmtime_r in
    // httpDate; mktime would shift the result.
    return static_cast<std::int64_t>(::timegm(&utc));
}

Validators Validators::of(const struct stat& info) {
    char tag[96];
    // The nanoseconds tell apart two writes within one second. The longest tag is 61 characters:
    // three numbers of 16 hex digits, 8 for the nanoseconds and 5 marks.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx-%llx.%lx\"", static_cast<unsigned long long>(info.st_ino),
                  static_cast<unsigned long long>(info.st_size), static_cast<unsigned long long>(info.st_mtim.tv_sec),
                  static_cast<unsigned long>(info.st_mtim.tv_nsec));
    Validators out;
    out.etag = tag;
    // Whole seconds, because an HTTP date carries no more; the comparisons below depend on that.
    out.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    out.lastModified = httpDate(out.modified);
    return out;
}

bool Validators::notModified(const RequestHead& request) const {
    if (const std::string* tags = request.header("if-none-match")) return listNames(*tags, etag);
    // A copy dated at or after the modification is still current. An unreadable date falls through
    // to false, and the file is sent again.
    if (const std::string* since = request.header("if-modified-since"))
        if (auto date = parseHTTPDate(*since)) return modified <= *date;
    return false;
}

bool Validators::rangeStillValid(const RequestHead& request) const {
    const std::string* condition = request.header("if-range");
    if (!condition) return true;
    const std::string_view value = trimBlanks(*condition);
    // A weak tag never validates a range: the bytes might differ.
    if (value.starts_with('"')) return value == etag;
    if (value.starts_with("W/")) return false;
    const auto date = parseHTTPDate(value);
    // Equality, not "at or after" as in notModified: the client joins the range to bytes it
    // already has, so they must come from this very version.
    return date && *date == modified;
}

}  // namespace lanshare
