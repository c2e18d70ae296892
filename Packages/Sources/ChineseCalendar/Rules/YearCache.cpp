#include "ChineseCalendar/Rules/YearCache.h"

#include <mutex>

namespace chinesecal {

std::shared_ptr<const YearTable> YearCache::tableFor(int year) {
  {
    std::shared_lock lock(mutex_);
    if (auto found = tables_.find(year); found != tables_.end()) return found->second;
  }
  // Built without the lock so other years stay available meanwhile; if two threads race on
  // the same year, the first to publish wins and the other copy is dropped.
  auto built = std::make_shared<const YearTable>(buildYearTable(year));
  std::unique_lock lock(mutex_);
  return tables_.emplace(year, std::move(built)).first->second;
}

}  // namespace chinesecal
