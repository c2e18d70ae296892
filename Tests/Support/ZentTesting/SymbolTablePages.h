#pragma once
// Whether the pages the dynamic linker reads to look a name up are in memory. With lazy binding,
// the first call of a library function reads the symbol tables of every library loaded: a memory
// release whose own last step is such a first call brings those pages straight back.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace zent::testing {

// The first mapping of the C library: its ELF header and the symbol, hash and name tables the
// dynamic linker reads to look a name up. Zero-sized when it is not found.
inline std::pair<std::uintptr_t, std::uintptr_t> symbolTablesOfLibc() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms, offset;
        fields >> range >> perms >> offset;
        const std::size_t slash = line.rfind('/');
        if (slash == std::string::npos || line.compare(slash, std::string::npos, "/libc.so.6") != 0) continue;
        if (perms != "r--p" || std::stoul(offset, nullptr, 16) != 0) continue;
        const std::size_t dash = range.find('-');
        return {std::stoul(range.substr(0, dash), nullptr, 16), std::stoul(range.substr(dash + 1), nullptr, 16)};
    }
    return {0, 0};
}

// Whether any page of [start, end) is in this process's page table (/proc/self/pagemap, bit 63),
// read with plain system calls: the check must not look names up itself.
inline bool anyPagePresent(std::uintptr_t start, std::uintptr_t end) {
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) return true;
    bool present = false;
    for (std::uintptr_t page = start; page < end && !present; page += pageSize) {
        std::uint64_t entry = 0;
        const off_t at = static_cast<off_t>(page / pageSize * sizeof entry);
        present = ::pread(pagemap, &entry, sizeof entry, at) != static_cast<ssize_t>(sizeof entry) || (entry >> 63) != 0;
    }
    ::close(pagemap);
    return present;
}

// Runs `release` once, in a process that has not looked anything up since it started (a death
// test's own), and ends it: 0 when the release left libc's symbol tables out of memory, 1 when they
// came back, 2 when they were not in memory beforehand (nothing to see).
template <typename Release>
[[noreturn]] void releaseOnceThenCheckTheSymbolTables(Release release) {
    const auto [start, end] = symbolTablesOfLibc();
    if (!anyPagePresent(start, end)) std::_Exit(2);  // the check binds its own calls too
    release();
    std::_Exit(anyPagePresent(start, end) ? 1 : 0);
}

}  // namespace zent::testing
