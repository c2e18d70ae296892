#pragma once
#include <stdexcept>

namespace chinesecal {

// A Gregorian date the calendar does not cover: a year outside 1-9999, a month outside 1-12
// or a day the month does not have. The message is user-facing Chinese text.
class InvalidDate : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

}  // namespace chinesecal
