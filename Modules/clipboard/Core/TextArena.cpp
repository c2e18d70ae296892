#include "clipboard/Core/TextArena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace clipboard {
namespace {

const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

std::size_t wholePages(std::size_t bytes) {
    return (bytes + pageSize - 1) / pageSize * pageSize;
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Maps in the fresh pages a large append is about to write, in one call: a fault per page
// cost the load of the search mirror a fifth of its time. Older kernels refuse; the pages then
// fault in as they are written.
void populate(char* data, std::size_t from, std::size_t to) {
    std::size_t first = wholePages(from);
    std::size_t end = wholePages(to);
    if (end > first) ::madvise(data + first, end - first, MADV_POPULATE_WRITE);
}

constexpr std::size_t populatedAppend = 64 * 1024;

}  // namespace

TextArena::~TextArena() {
    if (data_) ::munmap(data_, capacity_);
}

TextArena::TextArena(TextArena&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)), capacity_(std::exchange(other.capacity_, 0)) {}

TextArena& TextArena::operator=(TextArena&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void TextArena::resize(std::size_t capacity) {
    capacity = wholePages(capacity);
    if (capacity == capacity_) return;
    void* moved;
    if (capacity == 0) {
        ::munmap(data_, capacity_);
        moved = nullptr;
    } else if (!data_) {
        moved = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else {
        moved = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    }
    if (moved == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(moved);
    capacity_ = capacity;
}

void TextArena::reserve(std::size_t bytes) {
    if (bytes > capacity_) resize(bytes);
}

std::size_t TextArena::append(std::string_view text) {
    if (text.size() > capacity_ - size_) reserve(std::max(size_ + text.size(), 2 * capacity_));
    std::size_t at = size_;
    if (text.size() >= populatedAppend) populate(data_, size_, size_ + text.size());
    if (!text.empty()) std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
    return at;
}

void TextArena::shrinkToFit() {
    resize(size_);
}

}  // namespace clipboard
