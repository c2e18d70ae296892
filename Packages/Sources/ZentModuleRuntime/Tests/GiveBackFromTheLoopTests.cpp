// A thread that asks for memory to go back and then ends: what its own end brings back goes
// too, since the release runs on the loop after it.
#include "ZentModuleRuntime/GiveBackFromTheLoop.h"
#include "ZentProto/MemoryRelease.h"
#include "ZentTesting/SymbolTablePages.h"
#include "ZentTesting/TempFolder.h"
#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// Pages of a file mapped read-only, as a library's code is.
class FileMapping {
public:
    explicit FileMapping(const zent::testing::TempFolder& folder) {
        pageSize_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const int fd = ::open(folder.put("pages", std::string(pages * pageSize_, 'p')).c_str(), O_RDONLY | O_CLOEXEC);
        data_ = static_cast<const char*>(::mmap(nullptr, pages * pageSize_, PROT_READ, MAP_PRIVATE, fd, 0));
        ::close(fd);
    }
    ~FileMapping() { ::munmap(const_cast<char*>(data_), pages * pageSize_); }
    bool valid() const { return data_ != MAP_FAILED; }
    void touch() const {
        volatile char sum = 0;
        for (std::size_t i = 0; i < pages; ++i) sum = sum + data_[i * pageSize_];
    }
    bool anyInMemory() const {
        const auto start = reinterpret_cast<std::uintptr_t>(data_);
        return zent::testing::anyPagePresent(start, start + pages * pageSize_);
    }

private:
    static constexpr std::size_t pages = 8;
    std::size_t pageSize_ = 0;
    const char* data_ = nullptr;
};

TEST(GiveBackFromTheLoop, WhatTheAskingThreadReadsAfterwardsGoesBackToo) {
    zent::testing::TempFolder folder;
    FileMapping mapping(folder);
    ASSERT_TRUE(mapping.valid());
    zent::setQuietReleasesFilePages(true);
    for (int round = 0; round < 2; ++round) {
        std::thread([&mapping] {
            mapping.touch();
            zent::giveBackFromTheLoop();
            zent::giveBackFromTheLoop();  // one release serves both
            mapping.touch();  // as a thread's own end reads code after its last job
        }).join();
        EXPECT_TRUE(zent::testing::waitUntil([&] { return !mapping.anyInMemory(); }, std::chrono::seconds(30)))
            << "round " << round;
    }
}

}  // namespace
