// The wire records as the bundle and the backend exchange them.
#include "calendar/Shared/CalTypes.h"

#include <gtest/gtest.h>

namespace calendar {
namespace {

using zent::JSONValue;

TEST(CalTypes, ParametersIgnoreUnknownKeysButNeedTheirOwn) {
    EXPECT_EQ(zent::decodeJSON<YearMonth>(R"({"year": 2025, "month": 2, "week": 7})"), (YearMonth{2025, 2}));
    // A missing key and a value of the wrong type both throw: a number in quotes is not converted,
    // and 2025.5 is not cut down to 2025.
    EXPECT_THROW(zent::decodeJSON<YearMonth>(R"({"year": 2025})"), zent::DecodeError);
    EXPECT_THROW(zent::decodeJSON<YearMonth>(R"({"year": "2025", "month": 2})"), zent::DecodeError);
    EXPECT_THROW(zent::decodeJSON<YearMonth>(R"({"year": 2025.5, "month": 2})"), zent::DecodeError);
    EXPECT_THROW(zent::decodeJSON<TodoID>(R"({"id": null})"), zent::DecodeError);
    // Valid JSON that is not an object is refused as well.
    EXPECT_THROW(zent::decodeJSON<DateParam>("[]"), zent::DecodeError);
}

TEST(CalTypes, AbsentAndNullOptionalsReadAsAbsent) {
    auto add = zent::decodeJSON<AddTodo>(R"({"dates": ["2025-03-01"], "title": "买菜", "note": null})");
    // The null note and the two keys that are missing altogether give the same empty optionals.
    EXPECT_EQ(add, (AddTodo{{"2025-03-01"}, "买菜", std::nullopt, std::nullopt, std::nullopt}));
    // The dates key is required, but its list may be empty.
    EXPECT_TRUE(zent::decodeJSON<AddTodo>(R"({"dates": [], "title": "x"})").dates.empty());
}

TEST(CalTypes, AnOrdinaryDayWritesNoNulls) {
    DayInfo plain{3, "初四", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // Empty optionals are left out of the object, so only two of the six fields are written.
    EXPECT_EQ(zent::encode(plain), JSONValue::object({{"day", 3}, {"lunar", "初四"}}));
    DayInfo holiday{1, "初二", "元旦", std::nullopt, true, "元旦"};
    EXPECT_EQ(zent::encode(holiday),
              JSONValue::object({{"day", 1}, {"lunar", "初二"}, {"festival", "元旦"}, {"off", true}, {"holidayName", "元旦"}}));
}

TEST(CalTypes, TodosThatDifferOnlyInCreationAreDifferent) {
    Todo a{1, "2025-03-01", 540, "开会", "", "Ping", false, 1000};
    Todo b = a;
    b.created = 1001;
    EXPECT_NE(a, b);
    // Unequal values may share a hash in general; this pair differs only if the creation stamp is
    // part of it.
    EXPECT_NE(std::hash<Todo>{}(a), std::hash<Todo>{}(b));
    EXPECT_EQ(zent::decode<Todo>(zent::encode(a)), a);
}

}  // namespace
}  // namespace calendar
