/*
 * Reads the memory map the kernel lists for a process and stops at the first mapping whose path
 * contains the name.
 */
#include "MappedFiles.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace zent::ocr::testing {

bool mapsFile(pid_t pid, std::string_view name) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    if (!maps) throw std::runtime_error("cannot read the maps of process " + std::to_string(pid));
    for (std::string line; std::getline(maps, line);) {
        // The path is the last field, after the inode.
        const std::size_t slash = line.find('/');
        // Mappings without a slash, such as the heap, are skipped.
        if (slash != std::string::npos && std::string_view(line).substr(slash).find(name) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace zent::ocr::testing
