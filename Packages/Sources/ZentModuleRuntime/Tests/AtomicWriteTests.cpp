/*
 * Runs atomicWrite on real files in a throwaway folder per test: creating and replacing a target,
 * overwriting a read-only one, and failing on a folder. Reading back checks the content; scanning
 * the folder checks for leftover temporaries.
 */
#include "ZentModuleRuntime/AtomicWrite.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the unique name into this array, so it must be writable.
        char pattern[] = "/tmp/zent-atomic-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool leftoverTemporaries(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // rfind limited to position 0 is a prefix test: .a.tmp-1 counts, a.tmp-1 does not.
        if (name.rfind('.', 0) == 0 && name.find(".tmp-") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

TEST(AtomicWrite, CreatesFoldersReplacesAndLeavesNoTemporary) {
    TempDir dir;
    fs::path target = dir.path / "a" / "b" / "shelf.json";
    zent::atomicWrite("first", target);
    EXPECT_EQ(slurp(target), "first");
    zent::atomicWrite("", target);
    EXPECT_EQ(slurp(target), "");
    EXPECT_FALSE(leftoverTemporaries(target.parent_path()));
}

TEST(AtomicWrite, ReadOnlyTargetBecomesOwnerWritable) {
    TempDir dir;
    fs::path target = dir.path / "x.json";
    zent::atomicWrite("1", target);
    ::chmod(target.c_str(), 0444);
    // Pinning the umask keeps the 0644 expected below independent of the environment; the old mask
    // returns before an ASSERT can leave the test.
    mode_t mask = ::umask(0022);
    zent::atomicWrite("2", target);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(slurp(target), "2");
}

TEST(AtomicWrite, FailedRenameLeavesFolderUnchanged) {
    TempDir dir;
    fs::path target = dir.path / "isafolder";
    fs::create_directory(target);
    // A file cannot be renamed over a folder; this inner one shows that the target was not emptied
    // first.
    fs::create_directory(target / "inside");
    EXPECT_THROW(zent::atomicWrite("x", target), std::system_error);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_FALSE(leftoverTemporaries(dir.path));
}
