/*
 * Supplies the parsers of the kernel's text files with a root folder, the text of a file and its
 * fields.
 */
#include "sysmon/Core/SystemFiles.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sysmon {

std::optional<std::string> readSystemFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    // An empty file sets the fail bit of `out`, not of `in`, so it gives an empty string rather
    // than none.
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return out.str();
}

// The pieces are views into the caller's text, which must outlive them.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t start = line.find_first_not_of(" \t\r\n", at);
        if (start == std::string_view::npos) break;
        std::size_t end = line.find_first_of(" \t\r\n", start);
        if (end == std::string_view::npos) end = line.size();
        pieces.push_back(line.substr(start, end - start));
        at = end;
    }
    return pieces;
}

std::filesystem::path systemRoot() {
    const char* root = std::getenv("ZENT_SYSTEM_ROOT");
    // A variable set to the empty string counts as unset.
    return root && *root ? std::filesystem::path(root) : std::filesystem::path("/");
}

}  // namespace sysmon
