#pragma once
#include <array>
#include <cstdint>

namespace chinesecal {

// The UTC+8 days of the 24 solar terms of one Gregorian year, solved only when first asked:
// a year without a leap month never needs most of its principal terms.
class TermDays {
 public:
  explicit TermDays(int year);
  std::int64_t day(int index);
  std::array<std::int64_t, 24> all();

 private:
  int year_;
  std::array<std::int64_t, 24> days_{};
  std::array<bool, 24> known_{};
};

}  // namespace chinesecal
