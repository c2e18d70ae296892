/*
 * Loads a gzip-compressed, tab-separated table into a Fixture. The whole file is unpacked into
 * memory, then read line by line, and the header line must come before the days because each row
 * is checked against its columns.
 */
#include "OracleFixture.h"

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace chinesecal::testing {

namespace {

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    // On the last field `tab` is npos, and substr cuts the oversized count at the end of the line.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::string readAll(const std::string& path) {
  std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
  if (!file) throw std::runtime_error("cannot open fixture " + path);
  std::string text;
  char buffer[1 << 16];
  int got;
  while ((got = gzread(file.get(), buffer, sizeof buffer)) > 0) text.append(buffer, got);
  // gzread gives 0 at the end of the data and a negative number on error.
  if (got < 0) throw std::runtime_error("corrupt fixture " + path);
  return text;
}

}  // namespace

Fixture readFixture(const std::string& path) {
  std::istringstream text(readAll(path));
  Fixture fixture;
  std::string line;
  while (std::getline(text, line)) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      fixture.columns = splitTabs(line.substr(1));
      continue;
    }
    FixtureDay day;
    day.values = splitTabs(line);
    // A row before any header fails here too, since it has at least one field against zero
    // columns.
    if (day.values.size() != fixture.columns.size() ||
        std::sscanf(day.values[0].c_str(), "%d-%d-%d", &day.year, &day.month, &day.day) != 3) {
      throw std::runtime_error("malformed fixture line: " + line);
    }
    fixture.days.push_back(std::move(day));
  }
  return fixture;
}

}  // namespace chinesecal::testing
