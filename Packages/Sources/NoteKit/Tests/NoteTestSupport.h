#pragma once
// A temporary data folder and a store with a fixed clock, removed after each test.
#include "NoteKit/NoteStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace note::testing {

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void spit(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// 2026-03-01 14:05:09 local time.
inline std::chrono::system_clock::time_point fixedTime(int day = 1) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = day;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// The date part of the names the store gives notes made at fixedTime().
inline const std::string today = "2026-03-01";

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/notekit-XXXXXX";
        root = ::mkdtemp(pattern);
        data = root + "/data";
        notes = data + "/notes";
        ::setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
        store = std::make_unique<NoteStore>(data, "");
        store->setClock([] { return fixedTime(); });
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::string root, data, notes;
    std::unique_ptr<NoteStore> store;
};

}  // namespace note::testing
