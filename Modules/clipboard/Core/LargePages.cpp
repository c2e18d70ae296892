#include "clipboard/Core/LargePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace clipboard {

std::size_t wholeLargePages(std::size_t bytes) {
    return (bytes + largePageBytes - 1) / largePageBytes * largePageBytes;
}

char* reserveOnLargePageBoundary(std::size_t bytes) {
    // A large page's worth more than asked for, so that a boundary lies early enough in it;
    // what lies before and after goes back at once.
    const std::size_t span = bytes + largePageBytes;
    void* raw = ::mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + largePageBytes - 1) / largePageBytes * largePageBytes;
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const std::uintptr_t end = start + span, used = aligned + bytes; end > used)
        ::munmap(reinterpret_cast<void*>(used), end - used);
    return reinterpret_cast<char*>(aligned);
}

void adviseLargePages(void* begin, std::size_t bytes, bool large) {
    // Refused where the kernel has no transparent huge pages: the pages stay small.
    ::madvise(begin, bytes, large ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
}

void* mapOnLargePages(std::size_t bytes) {
    const std::size_t whole = wholeLargePages(bytes);
    char* at = reserveOnLargePageBoundary(whole);
    if (!at) throw std::bad_alloc();
    if (::mmap(at, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
        ::munmap(at, whole);
        throw std::bad_alloc();
    }
    adviseLargePages(at, whole, true);
    return at;
}

void unmapLargePages(void* at, std::size_t bytes) noexcept {
    ::munmap(at, wholeLargePages(bytes));
}

}  // namespace clipboard
