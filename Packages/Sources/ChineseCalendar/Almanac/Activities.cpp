#include "ChineseCalendar/Almanac/Activities.h"

#include <array>
#include <stdexcept>

#include "ChineseCalendar/Almanac/Sexagenary.h"

namespace chinesecal {

namespace {

// Each day's two lists as they stand in the constant text (names separated by spaces): a table of
// strings would hold some 600 KiB of heap for the life of the process.
struct ListsText {
  std::string_view suitable, unsuitable;
};
using Table = std::array<std::array<ListsText, 60>, 12>;

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    const auto at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

std::vector<std::string> namesOf(std::string_view list) {
  std::vector<std::string> names;
  for (auto name : split(list, ' ')) names.emplace_back(name);
  return names;
}

int branchNamed(std::string_view name) {
  for (int branch = 0; branch < 12; ++branch) {
    if (branchName(branch) == name) return branch;
  }
  throw std::logic_error("almanac table: unknown branch " + std::string(name));
}

int cycleNamed(std::string_view name) {
  for (int cycle = 0; cycle < 60; ++cycle) {
    if (ganzhiName(cycle) == name) return cycle;
  }
  throw std::logic_error("almanac table: unknown stem-branch " + std::string(name));
}

// A broken table is a build fault, so it fails loudly on first use rather than giving empty
// lists on some days.
Table parseTable(std::string_view text) {
  Table table;
  std::array<std::array<bool, 60>, 12> seen{};
  int rows = 0;
  for (auto line : split(text, '\n')) {
    if (line.empty() || line.front() == '#') continue;
    const auto fields = split(line, '\t');
    if (fields.size() != 4 || fields[2].empty() || fields[3].empty()) {
      throw std::logic_error("almanac table: malformed line " + std::string(line));
    }
    const int branch = branchNamed(fields[0]);
    const int cycle = cycleNamed(fields[1]);
    if (seen[branch][cycle]) throw std::logic_error("almanac table: repeated line " + std::string(line));
    seen[branch][cycle] = true;
    table[branch][cycle] = ListsText{fields[2], fields[3]};
    ++rows;
  }
  if (rows != 12 * 60) throw std::logic_error("almanac table: lines missing");
  return table;
}

}  // namespace

Activities activitiesOf(int monthBranch, int dayCycle) {
  static const Table table = parseTable(dayActivitiesTable);
  const ListsText& lists = table.at(monthBranch).at(dayCycle);
  return Activities{namesOf(lists.suitable), namesOf(lists.unsuitable)};
}

}  // namespace chinesecal
