#pragma once
// The whole contents of a file someone else named (a backend, the clipboard): only a regular
// file is read, opened without blocking (a FIFO would wait for a writer forever) and without
// following a last link, and only up to the caller's cap (a device such as /dev/zero never ends).
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace zent {

class RegularFileRefused : public std::runtime_error {
public:
    enum class Why { notRegular, tooLarge };
    RegularFileRefused(Why why, const std::string& what) : std::runtime_error(what), why(why) {}
    Why why;
};

// None for a file that is missing or cannot be read. Throws RegularFileRefused for anything but
// a regular file (a link included) and for a file larger than maxBytes.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace zent
