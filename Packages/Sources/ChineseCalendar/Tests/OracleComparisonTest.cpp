// Every day of 1900-2100 against the reference implementation's view of it.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ChineseCalendar/Calendar.h"
#include "OracleFixture.h"

namespace chinesecal {
namespace {

// The fixture keeps a list in its order, items separated by spaces.
std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

using Extractor = std::function<std::string(const LunarDate&)>;

const std::map<std::string, Extractor>& extractors() {
  static const std::map<std::string, Extractor> table = {
      {"lunarYear", [](const LunarDate& d) { return std::to_string(d.year()); }},
      {"lunarMonth", [](const LunarDate& d) { return std::to_string(d.month()); }},
      {"lunarDay", [](const LunarDate& d) { return std::to_string(d.day()); }},
      {"monthName", [](const LunarDate& d) { return d.monthName(); }},
      {"dayName", [](const LunarDate& d) { return d.dayName(); }},
      {"yearGanzhi", [](const LunarDate& d) { return d.yearGanzhi(); }},
      {"zodiac", [](const LunarDate& d) { return d.zodiac(); }},
      {"dayGanzhi", [](const LunarDate& d) { return d.dayGanzhi(); }},
      {"nayin", [](const LunarDate& d) { return d.dayNayin(); }},
      {"mansion", [](const LunarDate& d) { return d.mansion(); }},
      {"luminary", [](const LunarDate& d) { return d.mansionLuminary(); }},
      {"animal", [](const LunarDate& d) { return d.mansionAnimal(); }},
      {"officer", [](const LunarDate& d) { return d.dayOfficer(); }},
      {"deity", [](const LunarDate& d) { return d.dayDeity(); }},
      {"deityType", [](const LunarDate& d) { return d.dayDeityType(); }},
      {"clash", [](const LunarDate& d) { return d.clash(); }},
      {"pengZuStem", [](const LunarDate& d) { return d.pengZuStem(); }},
      {"pengZuBranch", [](const LunarDate& d) { return d.pengZuBranch(); }},
      {"term", [](const LunarDate& d) { return d.solarTerm(); }},
      {"yi", [](const LunarDate& d) { return joined(d.suitable()); }},
      {"ji", [](const LunarDate& d) { return joined(d.unsuitable()); }},
  };
  return table;
}

// Days on which we knowingly differ from the reference, each with the reason.
struct AcceptedDifference {
  const char* from;  // first and last date, inclusive, "YYYY-MM-DD"
  const char* to;
  const char* reason;
};

// Before 1929 the official calendar was reckoned in Beijing mean solar time (116°25′E,
// UTC+7:45:40) and the reference follows it; we reckon every year in UTC+8, so a new moon in
// the first quarter hour after midnight UTC+8 opens the month one day later here.
// The 2057 new moon falls within seconds of midnight, well inside the uncertainty of the
// predicted ΔT and of the lunar series, so either day is defensible.
const AcceptedDifference kAccepted[] = {
    {"1914-11-17", "1914-12-16", "new moon 1914-11-18 00:01:43 UTC+8, 23:47 Beijing mean time"},
    {"1916-02-03", "1916-03-03", "new moon 1916-02-04 00:05:16 UTC+8, 23:51 Beijing mean time"},
    {"1920-11-10", "1920-12-09", "new moon 1920-11-11 00:04:50 UTC+8, 23:50 Beijing mean time"},
    {"2057-09-28", "2057-10-27", "new moon 2057-09-28 23:59:58 UTC+8 by our series and ΔT"},
};

// A month opened a day early or late moves only the lunar date; the almanac of the day
// depends on the day itself and must agree even then.
bool isLunarDateColumn(const std::string& column) {
  static const std::set<std::string> kColumns = {"lunarYear", "lunarMonth", "lunarDay", "monthName",
                                                 "dayName",   "yearGanzhi", "zodiac"};
  return kColumns.count(column) > 0;
}

bool isAccepted(const std::string& date, const std::string& column) {
  if (!isLunarDateColumn(column)) return false;
  for (const auto& accepted : kAccepted) {
    if (date >= accepted.from && date <= accepted.to) return true;
  }
  return false;
}

TEST(OracleComparison, EveryDayOf1900To2100MatchesTheReference) {
  const auto fixture = testing::readFixture(ORACLE_FIXTURE);
  ASSERT_EQ(fixture.days.size(), 73414u);  // 201 years of days, none missing
  ASSERT_EQ(fixture.columns.size(), extractors().size() + 1);

  Calendar calendar;
  std::map<std::string, int> differencesByColumn;
  int unexplained = 0;
  for (const auto& day : fixture.days) {
    const LunarDate ours = calendar.lunarDate(day.year, day.month, day.day);
    for (std::size_t c = 1; c < fixture.columns.size(); ++c) {
      const auto& column = fixture.columns[c];
      const std::string value = extractors().at(column)(ours);
      if (value == day.values[c]) continue;
      ++differencesByColumn[column];
      if (isAccepted(day.values[0], column)) continue;
      ++unexplained;
      ADD_FAILURE() << day.values[0] << " " << column << ": ours \"" << value << "\", reference \""
                    << day.values[c] << "\"";
    }
  }
  for (const auto& [column, count] : differencesByColumn) {
    std::printf("%s differs on %d days\n", column.c_str(), count);
  }
  EXPECT_EQ(unexplained, 0);
}

// An accepted range that no longer differs hides nothing and should be dropped.
TEST(OracleComparison, EveryAcceptedDifferenceStillDiffers) {
  const auto fixture = testing::readFixture(ORACLE_FIXTURE);
  Calendar calendar;
  for (const auto& accepted : kAccepted) {
    bool differs = false;
    for (const auto& day : fixture.days) {
      if (day.values[0] < accepted.from || day.values[0] > accepted.to) continue;
      const LunarDate ours = calendar.lunarDate(day.year, day.month, day.day);
      for (std::size_t c = 1; c < fixture.columns.size(); ++c) {
        if (extractors().at(fixture.columns[c])(ours) != day.values[c]) differs = true;
      }
    }
    EXPECT_TRUE(differs) << accepted.from << ".." << accepted.to << " (" << accepted.reason << ")";
  }
}

}  // namespace
}  // namespace chinesecal
