#pragma once
// The bytes of the search mirror's texts, in a mapping of their own. It grows and shrinks in
// place (the kernel moves the pages, nothing is copied), so the load writes each text once and
// faults each page in once, where a string doubling on the heap copied the whole arena at
// every step, briefly held twice its size, and left holes in the heap that the small
// allocations after it kept from going back. Unused capacity is never touched, so it costs
// address space only.
//
// An arena can also start as pages of a file (the search mirror's snapshot): adopt() maps them
// copy-on-write, so that the texts are there without being read or copied, and appends go on
// right after them.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace clipboard {

class TextArena {
public:
    TextArena() = default;
    ~TextArena();
    TextArena(TextArena&& other) noexcept;
    TextArena& operator=(TextArena&& other) noexcept;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    // An arena whose bytes are `bytes` of the file open at `fd` from `offset` (a multiple of
    // pageBytes()), mapped privately: writes into them copy the page written, never reach the
    // file. The mapping stays valid once the descriptor is closed and the file unlinked; only
    // someone cutting the file short in place could break it (a read past its new end faults),
    // and someone writing into it in place would show through pages not yet written here. The
    // snapshot's writer never does either: it writes a new file and renames it over the old one.
    // Throws std::bad_alloc, or std::system_error when the file cannot be mapped.
    static TextArena adopt(int fd, std::uint64_t offset, std::size_t bytes);
    static std::size_t pageBytes();
    // Faults in the whole pages of [begin, begin + bytes) for writing in one call, where writing
    // them faulted a page at a time (other memory a large write is about to fill, say).
    static void populateForWriting(void* begin, std::size_t bytes);
    // The same for reading: pages of a file are mapped in as they are (none is copied).
    static void populateForReading(const void* begin, std::size_t bytes);

    // Never null, so that offsets can always be added to it.
    const char* data() const { return data_ ? data_ : ""; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    std::string_view view() const { return {data(), size_}; }

    // Appends and returns where the text starts. Grows by doubling.
    std::size_t append(std::string_view text);
    void reserve(std::size_t bytes);
    // The same with the pages faulted in now, so that appends filling them later (under a
    // lock, say) only copy.
    void reserveResident(std::size_t bytes);
    // Forgets the bytes but keeps the pages for the next ones.
    void clear() { size_ = 0; }
    // Gives back every page past the last byte; clear() then this gives back all.
    void shrinkToFit();
    // For a fill in bulk (see LargePages.h): a capacity of a large page or more is placed on
    // large pages from now on. Turned off, pages written from then on are small again, so that a
    // few appends later never take a whole large page.
    void useLargePages(bool wanted);

private:
    void resize(std::size_t capacity);
    void moveToFreshPages(std::size_t capacity);
    void moveToLargePages(std::size_t capacity);

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // whole pages, mapped
    std::size_t resident_ = 0;  // the bytes from the start known to be faulted in
    std::size_t filePages_ = 0;  // the bytes from the start mapped from a file (whole pages)
    bool largePages_ = false;
};

}  // namespace clipboard
