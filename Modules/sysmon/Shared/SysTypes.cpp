/*
 * Builds a row key that entries differing only in address or family share.
 */
#include "sysmon/Shared/SysTypes.h"

namespace sysmon {

std::string PortEntry::identity() const {
    return std::to_string(pid) + "-" + std::to_string(port);
}

}  // namespace sysmon
