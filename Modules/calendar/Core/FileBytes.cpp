/*
 * Reads a file as raw bytes without newline translation; an empty file gives an empty string,
 * which callers can tell from the empty optional of a file that cannot be read.
 */
#include "calendar/Core/FileBytes.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace calendar {

std::optional<std::string> readFileBytes(const std::filesystem::path& file) {
    std::error_code error;
    // With the error code a failed lookup answers false instead of throwing.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace calendar
