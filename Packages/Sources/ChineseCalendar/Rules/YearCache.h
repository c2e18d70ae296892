#pragma once
#include <memory>
#include <shared_mutex>
#include <unordered_map>

#include "ChineseCalendar/Rules/YearTable.h"

namespace chinesecal {

// Year tables built once and shared; safe to use from concurrent requests. Tables are
// immutable once published, so readers keep them without holding the lock.
class YearCache {
 public:
  std::shared_ptr<const YearTable> tableFor(int year);

 private:
  std::shared_mutex mutex_;
  std::unordered_map<int, std::shared_ptr<const YearTable>> tables_;
};

}  // namespace chinesecal
