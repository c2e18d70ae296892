#pragma once
// Unguessable text from the kernel's random source: tokens and temporary names.
#include <cstddef>
#include <string>

namespace lanshare {

// `bytes` random bytes as lower-case hex. Throws std::runtime_error when none can be had.
std::string randomHex(std::size_t bytes);

}  // namespace lanshare
