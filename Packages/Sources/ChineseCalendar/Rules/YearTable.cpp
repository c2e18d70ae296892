#include "ChineseCalendar/Rules/YearTable.h"

#include <algorithm>

#include "ChineseCalendar/Rules/Sui.h"

namespace chinesecal {

YearTable buildYearTable(int year) {
  // 1 January to 31 December spans the sui that ends at this year's winter solstice month
  // and the start of the next one.
  TermDays previous(year - 1), current(year), following(year + 1);
  Sui early = buildSui(year, previous, current);
  Sui late = buildSui(year + 1, current, following);

  YearTable table{year, std::move(early.months), late.endDay, current.all()};
  table.months.insert(table.months.end(), late.months.begin(), late.months.end());
  return table;
}

const LunarMonth& YearTable::monthHolding(std::int64_t day) const {
  auto after = std::upper_bound(months.begin(), months.end(), day,
                                [](std::int64_t d, const LunarMonth& m) { return d < m.firstDay; });
  return *std::prev(after);
}

std::int64_t YearTable::nextMonthStart(const LunarMonth& month) const {
  const auto index = static_cast<std::size_t>(&month - months.data());
  return index + 1 < months.size() ? months[index + 1].firstDay : monthsEnd;
}

}  // namespace chinesecal
