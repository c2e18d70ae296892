/*
 * Hashes an access log entry as a whole through zent::recordHash.
 */
#include "lanshare/Shared/LanTypes.h"

namespace lanshare {

std::size_t LanLog::hash() const { return zent::recordHash(*this); }

}  // namespace lanshare
