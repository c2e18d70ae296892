/*
 * Plain records that each list their members once, in a fields() template that hands names and
 * references to a visitor. The codec works through that list, and so does the record hash at the
 * end, while the defaulted == compares the members themselves. A new member therefore needs its
 * line in fields() as well, or it takes part in comparison but is missing from the wire and the
 * hash. Some callers fill records by position in braces, so the order of the members matters too.
 */
#pragma once
// The calendar module's wire records, shared by the backend and the bundle. Keys are the
// field names; absent optionals are left out, never written as null.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace calendar {

// "YYYY-MM-DD", the one date form of the wire and of the module's files.
std::string formatDate(int year, int month, int day);

struct DayInfo {
    std::int64_t day = 0;
    std::string lunar;
    std::optional<std::string> festival;
    std::optional<std::string> term;
    // Absent when the holiday map has no entry for the day; false is a statement of its own.
    std::optional<bool> off;
    std::optional<std::string> holidayName;

    // An absent optional and one holding false or "" compare as different.
    bool operator==(const DayInfo&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("day", day);
        v.required("lunar", lunar);
        v.optional("festival", festival);
        v.optional("term", term);
        v.optional("off", off);
        v.optional("holidayName", holidayName);
    }
};

struct MonthInfo {
    std::int64_t year = 0;
    std::int64_t month = 0;
    // Tells how many cells stay empty before day 1 in a week that starts on Sunday: 2025-03-01 is
    // a Saturday, so 6.
    std::int64_t firstWeekday = 0;  // 0 = Sunday
    // In day order without gaps, so day n stands at index n - 1.
    std::vector<DayInfo> days;

    bool operator==(const MonthInfo&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("year", year);
        v.required("month", month);
        v.required("firstWeekday", firstWeekday);
        v.required("days", days);
    }
};

struct TodayInfo {
    std::string date;
    // Month and day name together, unlike DayInfo::lunar, which holds just one of them.
    std::string lunar;
    // The year's pair, ending in 年.
    std::string ganzhi;
    std::string zodiac;
    std::optional<std::string> festival;
    std::optional<std::string> term;

    bool operator==(const TodayInfo&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("date", date);
        v.required("lunar", lunar);
        v.required("ganzhi", ganzhi);
        v.required("zodiac", zodiac);
        v.optional("festival", festival);
        v.optional("term", term);
    }
};

struct AlmanacFull {
    // The day's pair, not the year's as in TodayInfo.
    std::string ganzhi;
    std::string nayin;
    std::string zhixing;
    std::string tianshen;
    std::string tianshenType;
    std::string chong;
    // Three names run together without a separator: the mansion, its luminary and its animal.
    std::string xiu;
    std::vector<std::string> yi;
    std::vector<std::string> ji;
    // Two entries, the stem's saying first and then the branch's.
    std::vector<std::string> pengzu;

    bool operator==(const AlmanacFull&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("ganzhi", ganzhi);
        v.required("nayin", nayin);
        v.required("zhixing", zhixing);
        v.required("tianshen", tianshen);
        v.required("tianshenType", tianshenType);
        v.required("chong", chong);
        v.required("xiu", xiu);
        v.required("yi", yi);
        v.required("ji", ji);
        v.required("pengzu", pengzu);
    }
};

struct Todo {
    std::int64_t id = 0;
    std::string date;
    // From 0 to 1439, so 540 is 09:00. The value for none cannot be 0, which is midnight.
    std::int64_t remindMin = -1;  // minute of the local day; -1 for none
    std::string title;
    std::string note;
    std::string sound;
    // Set by the user, and also by the agenda when it hands the reminder out.
    bool done = false;
    std::int64_t created = 0;  // ms since 1970

    bool operator==(const Todo&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("id", id);
        v.required("date", date);
        v.required("remindMin", remindMin);
        v.required("title", title);
        v.required("note", note);
        v.required("sound", sound);
        v.required("done", done);
        v.required("created", created);
    }
};

// With kind and mood both empty there is no mark, and the agenda deletes the row.
struct DayMark {
    std::string date;
    std::string kind;  // "rest", "work" or ""
    std::string mood;  // an emoji or ""

    bool operator==(const DayMark&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("date", date);
        v.required("kind", kind);
        v.required("mood", mood);
    }
};

struct FortuneResult {
    std::string date;
    std::string jiXiong;
    std::string qianWen;
    std::string level;

    bool operator==(const FortuneResult&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("date", date);
        v.required("jiXiong", jiXiong);
        v.required("qianWen", qianWen);
        v.required("level", level);
    }
};

// Held in 64 bits as they arrive; LunarCalc::monthInfo() brings them down to int and has the range
// checked.
struct YearMonth {
    std::int64_t year = 0;
    std::int64_t month = 0;

    bool operator==(const YearMonth&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("year", year);
        v.required("month", month);
    }
};

// Carries the text as it came; the record does not check its form.
struct DateParam {
    std::string date;

    bool operator==(const DateParam&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("date", date);
    }
};

// One request makes a to-do for each date, all with the same text, minute and sound. An empty list
// of dates adds nothing.
struct AddTodo {
    std::vector<std::string> dates;
    std::string title;
    // The agenda stores absent values as "" for note and sound, and as -1 for remindMin.
    std::optional<std::string> note;
    std::optional<std::int64_t> remindMin;
    std::optional<std::string> sound;

    bool operator==(const AddTodo&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("dates", dates);
        v.required("title", title);
        v.optional("note", note);
        v.optional("remindMin", remindMin);
        v.optional("sound", sound);
    }
};

// The wanted state is sent, not a toggle, so sending it twice does no harm. The agenda ignores an
// id it does not have.
struct TodoDone {
    std::int64_t id = 0;
    bool done = false;

    bool operator==(const TodoDone&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("id", id);
        v.required("done", done);
    }
};

struct TodoID {
    std::int64_t id = 0;

    bool operator==(const TodoID&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("id", id);
    }
};

// Here kind and mood may be left out, while a DayMark carries both and uses "" for nothing.
struct SetMark {
    std::string date;
    std::optional<std::string> kind;
    std::optional<std::string> mood;

    bool operator==(const SetMark&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("date", date);
        v.optional("kind", kind);
        v.optional("mood", mood);
    }
};

struct SoundName {
    std::string name;

    bool operator==(const SoundName&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("name", name);
    }
};

}  // namespace calendar

// Hashable records: the one codec hash covers every field.
template <>
struct std::hash<calendar::DayInfo> {
    // Equal records must hash alike in unordered containers. Other records of this header need a
    // specialization like this one before they can be keys there.
    std::size_t operator()(const calendar::DayInfo& value) const { return zent::recordHash(value); }
};
template <>
struct std::hash<calendar::Todo> {
    std::size_t operator()(const calendar::Todo& value) const { return zent::recordHash(value); }
};
template <>
struct std::hash<calendar::DayMark> {
    std::size_t operator()(const calendar::DayMark& value) const { return zent::recordHash(value); }
};
