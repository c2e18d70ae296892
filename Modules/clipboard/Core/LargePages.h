#pragma once
// Memory filled in bulk at start (the search mirror's texts and items read from the history, a
// snapshot's copy) in 2 MiB pages where the kernel offers them: one fault in place of 512. Each
// small page's first write is a fault, 5-9 µs on the virtual machines measured, so an 8 MiB
// arena cost 12-19 ms of faults and 1.6 MB of items several more, under the store's lock, while
// the first searches waited. Without transparent huge pages the advice is refused and the pages
// come in small, as before.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace clipboard {

inline constexpr std::size_t largePageBytes = std::size_t(2) << 20;

// `bytes` rounded up to whole large pages.
std::size_t wholeLargePages(std::size_t bytes);
// Address space for `bytes` (whole large pages) starting on a large page boundary, reserved
// without access, for a mapping to be placed or moved there (MAP_FIXED, MREMAP_FIXED).
// nullptr when the address space is short.
char* reserveOnLargePageBoundary(std::size_t bytes);
// Asks for large pages over [begin, begin + bytes), or for small ones from now on (pages
// already large stay so).
void adviseLargePages(void* begin, std::size_t bytes, bool large);
// A mapping of its own for `bytes`, in large pages; throws std::bad_alloc.
void* mapOnLargePages(std::size_t bytes);
void unmapLargePages(void* at, std::size_t bytes) noexcept;

// Arrays of 1 MiB and more on a mapping of their own in large pages, smaller ones on the heap.
// A large page is taken whole once written: that adds at most the array's size again, and less
// as it grows. For the mirror's items, an array the size of the history.
template <class T>
struct BulkAllocator {
    using value_type = T;
    static constexpr std::size_t largeFrom = std::size_t(1) << 20;

    BulkAllocator() = default;
    template <class U>
    BulkAllocator(const BulkAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        if (count * sizeof(T) < largeFrom) return std::allocator<T>().allocate(count);
        return static_cast<T*>(mapOnLargePages(count * sizeof(T)));
    }
    void deallocate(T* at, std::size_t count) noexcept {
        if (count * sizeof(T) < largeFrom) return std::allocator<T>().deallocate(at, count);
        unmapLargePages(at, count * sizeof(T));
    }
    template <class U>
    bool operator==(const BulkAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace clipboard
