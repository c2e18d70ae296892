// What giving back the pages of read-only files drops and what it must keep: a page whose bytes
// are no longer the file's (written before the mapping was made read-only, as the dynamic
// linker does with relocated data) stays, and every mapping reads the same after.
#include "ZentProto/FilePages.h"
#include "ZentProto/MemoryRelease.h"
#include "ZentTesting/SymbolTablePages.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each mapping spans this many pages; with 4096-byte pages that is 128 kB, the resident size the
// tests expect of a fully loaded mapping.
constexpr std::size_t pages = 32;
const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// The resident kilobytes of the mapping that starts at `start`, as /proc/self/smaps says.
long residentKB(const void* start) {
    char head[32];
    // A mapping's header line in smaps opens with its start address in hex and a dash, so this
    // prefix finds only a mapping that begins exactly at `start`.
    std::snprintf(head, sizeof head, "%lx-", reinterpret_cast<unsigned long>(start));
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        // The first `Rss:` line after the matching header belongs to that mapping. `std::stol`
        // skips the blanks before the number and stops at the unit.
        if (line.rfind(head, 0) == 0) inside = true;
        else if (inside && line.rfind("Rss:", 0) == 0) return std::stol(line.substr(4));
    }
    // No mapping starts there, which can't be confused with 0 for a mapping with nothing resident.
    return -1;
}

class TempFile {
public:
    TempFile() {
        char name[] = "/tmp/zent-file-pages-XXXXXX";
        fd_ = ::mkstemp(name);
        path_ = name;
        std::vector<unsigned char> bytes(pages * pageSize);
        // Adding the page number makes neighbouring pages differ. With 4096-byte pages, `i * 7`
        // alone repeats on every page, whereas byte 0 of page 1 is 28673 cut to 8 bits, which is
        // 1. A page restored from the wrong offset would therefore show.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / pageSize);
        EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    ~TempFile() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    // Must stay the same formula as in the constructor, since the tests compare mapped bytes with
    // it.
    static unsigned char byteAt(std::size_t i) { return static_cast<unsigned char>(i * 7 + i / pageSize); }

private:
    int fd_ = -1;
    std::string path_;
};

struct MappingCase {
    const char* name;
    int protection;  // as mapped
    int flags;
    bool writeFirstPage;  // then made read-only
    // The expected outcome for the whole mapping: true means nothing stays resident, false means
    // every page does, not just a written one.
    bool dropped;
};

TEST(FilePages, ReadOnlyPagesOfFilesGoBackAndEveryMappingReadsTheSame) {
    const MappingCase cases[] = {
        {"read-only private (code, constant data, fonts)", PROT_READ, MAP_PRIVATE, false, true},
        {"written, then read-only (relocated data)", PROT_READ | PROT_WRITE, MAP_PRIVATE, true, false},
        {"writable private", PROT_READ | PROT_WRITE, MAP_PRIVATE, false, false},
        {"shared read-only", PROT_READ, MAP_SHARED, false, false},
    };
    // Sized up front so that the files are built in place. A copied `TempFile` would share its
    // descriptor and path with the original, and the first destructor would close and unlink both.
    std::vector<TempFile> files(std::size(cases));
    std::vector<unsigned char*> maps;
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        auto* map = static_cast<unsigned char*>(::mmap(nullptr, pages * pageSize, cases[c].protection, cases[c].flags, files[c].fd(), 0));
        ASSERT_NE(map, MAP_FAILED);
        if (cases[c].writeFirstPage) {
            // Writing to a private mapping gives the process its own copy of the page. The file
            // holds 0 at this offset, so reading 0xAB later proves that the copy was kept.
            map[0] = 0xAB;
            ASSERT_EQ(::mprotect(map, pages * pageSize, PROT_READ), 0);
        }
        // One read per page brings it into memory; the volatile sink keeps the compiler from
        // removing the loop.
        volatile unsigned char sink = 0;
        for (std::size_t i = 0; i < pages; ++i) sink = sink + map[i * pageSize];
        ASSERT_EQ(residentKB(map), static_cast<long>(pages * pageSize / 1024)) << cases[c].name;
        maps.push_back(map);
    }
    // A lower bound only, because the test process has read-only file mappings of its own, such as
    // its code.
    EXPECT_GE(zent::readOnlyFileBytes(), pages * pageSize);

    EXPECT_GE(zent::releaseReadOnlyFilePages(), pages * pageSize);
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        // Measured before any byte is compared, since reading the mapping loads dropped pages
        // again.
        long resident = residentKB(maps[c]);
        if (cases[c].dropped) EXPECT_EQ(resident, 0) << cases[c].name;
        else EXPECT_EQ(resident, static_cast<long>(pages * pageSize / 1024)) << cases[c].name;
        EXPECT_EQ(maps[c][0], cases[c].writeFirstPage ? 0xAB : TempFile::byteAt(0)) << cases[c].name;
        bool same = true;
        // Starts at 1 because byte 0 may have been overwritten and is checked on its own above.
        for (std::size_t i = 1; i < pages * pageSize; ++i) same = same && maps[c][i] == TempFile::byteAt(i);
        EXPECT_TRUE(same) << cases[c].name;
        ::munmap(maps[c], pages * pageSize);
    }
}

TEST(FilePages, AQuietSpellGivesThemBackUnlessTurnedOff) {
    TempFile file;
    auto* map = static_cast<unsigned char*>(::mmap(nullptr, pages * pageSize, PROT_READ, MAP_PRIVATE, file.fd(), 0));
    ASSERT_NE(map, MAP_FAILED);
    // Reloads every page before each round, as a round with the setting on leaves none resident.
    auto touch = [&] {
        volatile unsigned char sink = 0;
        for (std::size_t i = 0; i < pages; ++i) sink = sink + map[i * pageSize];
    };
    // After a reader's quiet spell, and after a background pass that no request follows.
    const std::pair<const char*, void (*)()> releases[] = {
        {"quiet spell",
         [] {
             zent::QuietRelease release;
             release.traffic();
             release.quiet();
         }},
        {"background pass", zent::giveBackAfterBackgroundWork},
    };
    for (const auto& [name, giveBack] : releases) {
        // Off comes first to show that the same call keeps the pages until the setting allows
        // their release.
        for (bool on : {false, true}) {
            touch();
            zent::setQuietReleasesFilePages(on);
            giveBack();
            EXPECT_EQ(residentKB(map), on ? 0 : static_cast<long>(pages * pageSize / 1024)) << name << (on ? " on" : " off");
        }
    }
    ::munmap(map, pages * pageSize);
}

TEST(FilePagesDeathTest, AFirstReleaseLeavesTheSymbolTablesOut) {
    const auto [start, end] = zent::testing::symbolTablesOfLibc();
    // An empty range means that no symbol tables were found, so there is nothing to check.
    if (start == end) GTEST_SKIP() << "no libc.so.6 mapped: another C library";
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process of its own: nothing looked up yet
    // The check runs in the child process, so its verdict comes back as the exit code, with 0 for
    // success.
    EXPECT_EXIT(zent::testing::releaseOnceThenCheckTheSymbolTables(zent::giveBackAfterBackgroundWork),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
