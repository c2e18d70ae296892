#include "clipboard/Core/TextArena.h"

#include "clipboard/Core/LargePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

namespace clipboard {
namespace {

const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

std::size_t wholePages(std::size_t bytes) {
    return (bytes + pageSize - 1) / pageSize * pageSize;
}

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Maps in the fresh pages a large append is about to write, in one call: a fault per page
// cost the load of the search mirror a fifth of its time. Older kernels refuse; the pages then
// fault in as they are written.
// Both hold the process's memory map lock while they work, and other threads' mappings (a large
// malloc, say) wait for it: a megabyte at a time, none waits long.
constexpr std::size_t stepBytes = std::size_t(1) << 20;

void populate(char* data, std::size_t from, std::size_t to) {
    std::size_t first = wholePages(from);
    std::size_t end = wholePages(to);
    for (std::size_t at = first; at < end; at += stepBytes)
        ::madvise(data + at, std::min(stepBytes, end - at), MADV_POPULATE_WRITE);
}

void unmap(char* data, std::size_t capacity) {
    if (!data) return;
    for (std::size_t at = stepBytes; at < capacity; at += stepBytes)
        ::madvise(data + at, std::min(stepBytes, capacity - at), MADV_DONTNEED);
    ::munmap(data, capacity);
}

constexpr std::size_t populatedAppend = 64 * 1024;

}  // namespace

TextArena::~TextArena() {
    unmap(data_, capacity_);
}

TextArena::TextArena(TextArena&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      resident_(std::exchange(other.resident_, 0)),
      filePages_(std::exchange(other.filePages_, 0)),
      largePages_(std::exchange(other.largePages_, false)) {}

TextArena& TextArena::operator=(TextArena&& other) noexcept {
    if (this != &other) {
        unmap(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        resident_ = std::exchange(other.resident_, 0);
        filePages_ = std::exchange(other.filePages_, 0);
        largePages_ = std::exchange(other.largePages_, false);
    }
    return *this;
}

std::size_t TextArena::pageBytes() {
    return pageSize;
}

void TextArena::populateForWriting(void* begin, std::size_t bytes) {
    // The pages wholly inside: those at either end are partly other memory's.
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + pageSize - 1) / pageSize * pageSize, end = (start + bytes) / pageSize * pageSize;
    if (end > first) populate(reinterpret_cast<char*>(first), 0, end - first);
}

void TextArena::populateForReading(const void* begin, std::size_t bytes) {
    const auto start = reinterpret_cast<std::uintptr_t>(begin) / pageSize * pageSize;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(begin) + bytes;
    for (std::uintptr_t at = start; at < end; at += stepBytes)
        ::madvise(reinterpret_cast<void*>(at), std::min<std::uintptr_t>(stepBytes, end - at), MADV_POPULATE_READ);
}

TextArena TextArena::adopt(int fd, std::uint64_t offset, std::size_t bytes) {
    TextArena arena;
    if (bytes == 0) return arena;
    const std::size_t filePages = wholePages(bytes);
    // Room to grow as much again before the bytes have to move.
    arena.resize(2 * filePages);
    void* at = ::mmap(arena.data_, filePages, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE, fd, static_cast<off_t>(offset));
    if (at == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
    arena.filePages_ = filePages;
    // The pages come in as they are first read (the snapshot's read sums them all, on a thread
    // of its own): mapping them all in here first held up that read by most of a millisecond.
    arena.size_ = bytes;
    arena.resident_ = filePages;  // never populated for writing: that would copy them all
    return arena;
}

void TextArena::resize(std::size_t capacity) {
    capacity = wholePages(capacity);
    if (capacity == capacity_) return;
    // Pages of a file cannot grow in place: the file ends where they do (a page past its end
    // faults when read), and mremap refuses a range that spans the file's pages and the
    // anonymous ones after them. The bytes move to fresh pages instead, once.
    if (capacity > capacity_ && filePages_ != 0) return moveToFreshPages(capacity);
    if (capacity > capacity_ && largePages_ && capacity >= largePageBytes) return moveToLargePages(wholeLargePages(capacity));
    void* moved;
    if (capacity == 0) {
        ::munmap(data_, capacity_);
        moved = nullptr;
    } else if (!data_) {
        moved = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else {
        // Shrinking unmaps the tail, whatever mappings it spans.
        moved = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    }
    if (moved == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(moved);
    capacity_ = capacity;
    resident_ = std::min(resident_, capacity_);
    filePages_ = std::min(filePages_, capacity_);
}

void TextArena::moveToLargePages(std::size_t capacity) {
    if (!data_) {
        data_ = static_cast<char*>(mapOnLargePages(capacity));
        capacity_ = capacity;
        return;
    }
    char* at = reserveOnLargePageBoundary(capacity);
    if (!at) throw std::bad_alloc();
    // The pages written so far move with their mapping (whole large pages among them stay so).
    void* moved = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE | MREMAP_FIXED, at);
    if (moved == MAP_FAILED) {
        ::munmap(at, capacity);
        throw std::bad_alloc();
    }
    adviseLargePages(moved, capacity, true);
    data_ = static_cast<char*>(moved);
    capacity_ = capacity;
}

void TextArena::useLargePages(bool wanted) {
    if (!wanted && largePages_ && data_) adviseLargePages(data_, capacity_, false);
    largePages_ = wanted;
}

void TextArena::moveToFreshPages(std::size_t capacity) {
    void* fresh = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) throw std::bad_alloc();
    char* to = static_cast<char*>(fresh);
    populate(to, 0, size_);
    std::memcpy(to, data_, size_);
    unmap(data_, capacity_);
    data_ = to;
    capacity_ = capacity;
    resident_ = wholePages(size_);
    filePages_ = 0;
}

void TextArena::reserve(std::size_t bytes) {
    if (bytes > capacity_) resize(bytes);
}

void TextArena::reserveResident(std::size_t bytes) {
    reserve(bytes);
    if (bytes <= resident_) return;
    populate(data_, resident_, bytes);
    resident_ = bytes;
}

std::size_t TextArena::append(std::string_view text) {
    if (text.size() > capacity_ - size_) reserve(std::max(size_ + text.size(), 2 * capacity_));
    std::size_t at = size_;
    if (text.size() >= populatedAppend && size_ + text.size() > resident_) populate(data_, std::max(size_, resident_), size_ + text.size());
    if (!text.empty()) std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
    return at;
}

void TextArena::shrinkToFit() {
    resize(size_);
}

}  // namespace clipboard
