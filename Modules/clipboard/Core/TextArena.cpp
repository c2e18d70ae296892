#include "clipboard/Core/TextArena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace clipboard {
namespace {

std::size_t wholePages(std::size_t bytes) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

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
    if (!text.empty()) std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
    return at;
}

void TextArena::shrinkToFit() {
    resize(size_);
}

}  // namespace clipboard
