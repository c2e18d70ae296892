#pragma once
#include <string>
#include <vector>

namespace chinesecal::testing {

// One day of the reference fixture: tab-separated columns named by its header line.
struct FixtureDay {
  int year = 0, month = 0, day = 0;
  std::vector<std::string> values;  // aligned with `columns`
};

struct Fixture {
  std::vector<std::string> columns;
  std::vector<FixtureDay> days;
};

// Reads a gzip-compressed fixture; throws std::runtime_error when it cannot.
Fixture readFixture(const std::string& path);

}  // namespace chinesecal::testing
