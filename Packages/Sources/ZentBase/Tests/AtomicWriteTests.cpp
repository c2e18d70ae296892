/*
 * Exercises atomicWrite and the clearing of stale temporaries on real files in throwaway folders
 * under /tmp. The tests check the contents and mode of the target, that planted links are not
 * written through, and that a failed write leaves no temporary behind. The cleanup tests build
 * names of the form ".<target>.tmp-<pid>-<hex>" with the pid of a dead or a living process, then
 * check which files survive. The names are spelled out here, so a change to the naming scheme must
 * be made in these tests too.
 */
#include "ZentBase/AtomicWrite.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh folder made by mkdtemp, which fills in the X's of the pattern in place; the folder is
// removed with its contents when the test ends, failed expectations included.
struct TempDir {
    fs::path path;
    TempDir() {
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
        // Matches on the leading dot and the ".tmp-" marker alone, so a temporary of any target in
        // the folder is noticed.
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

mode_t modeOf(const fs::path& file) {
    struct stat info {};
    // lstat reports on the entry itself, so a link would show its own mode rather than its
    // target's. The mask 07777 keeps the permission bits and drops the file type.
    EXPECT_EQ(::lstat(file.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(AtomicWrite, NewFilesArePrivateAndReplacedFilesKeepTheirModeOwnerWritable) {
    TempDir dir;
    // With a mask of 0 nothing is stripped, so the 0600 below must come from the writer. The mask
    // belongs to the whole process and is put back before the test ends.
    mode_t mask = ::umask(0);  // the mode must not depend on the creation mask
    fs::path fresh = dir.path / "fresh.json";
    zent::atomicWrite("1", fresh);
    EXPECT_EQ(modeOf(fresh), 0600u);
    fs::path shared = dir.path / "shared.json";
    zent::atomicWrite("1", shared);
    ::chmod(shared.c_str(), 0640);
    zent::atomicWrite("2", shared);
    EXPECT_EQ(modeOf(shared), 0640u);
    ::chmod(shared.c_str(), 0444);
    zent::atomicWrite("3", shared);
    ::umask(mask);
    // The read-only 0444 gains the owner's write bit 0200 and becomes 0644; the other bits are
    // kept.
    EXPECT_EQ(modeOf(shared), 0644u);
    EXPECT_EQ(slurp(shared), "3");
}

// Someone who can write the folder plants symbolic links where the temporary will be: under
// the name of the process id alone, and under the exact name the next write picks.
TEST(AtomicWrite, APlantedLinkAtTheTemporaryNameIsNeverFollowed) {
    TempDir dir;
    fs::path victim = dir.path / "victim";
    { std::ofstream(victim) << "precious"; }
    fs::path target = dir.path / "shelf.json";
    std::string pid = std::to_string(::getpid());
    fs::create_symlink(victim, dir.path / (".shelf.json.tmp-" + pid));
    fs::create_symlink(victim, dir.path / (".shelf.json.tmp-" + pid + "-planted"));
    int calls = 0;
    // The name source gives the planted suffix first and a free one second, so the writer has to
    // ask twice.
    zent::detail::atomicWrite("new", target, [&] { return ++calls == 1 ? std::string("planted") : std::string("fresh"); });
    EXPECT_EQ(slurp(victim), "precious");
    EXPECT_EQ(slurp(target), "new");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(calls, 2) << "the taken name is passed over, not reused";
    EXPECT_TRUE(fs::is_symlink(dir.path / (".shelf.json.tmp-" + pid + "-planted")));

    // A name that stays taken ends in an error, still without writing through the link.
    EXPECT_THROW(zent::detail::atomicWrite("x", target, [] { return std::string("planted"); }), std::system_error);
    EXPECT_EQ(slurp(victim), "precious");
    EXPECT_EQ(slurp(target), "new");
}

TEST(AtomicWrite, StaleTemporariesAreKnownByNameAndOnlyDeadWritersAreCleared) {
    TempDir dir;
    fs::path target = dir.path / "settings.json";
    // A child that exits at once and is reaped leaves a pid that no running process holds. Without
    // the waitpid it would remain a zombie and still occupy the pid. _exit keeps the child from
    // running the parent's exit handlers.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    std::string stale = ".settings.json.tmp-" + std::to_string(gone) + "-0123abcd";
    std::string live = ".settings.json.tmp-" + std::to_string(::getpid()) + "-0123abcd";
    for (const std::string& name : {stale, live, std::string(".other.json.tmp-1-ab"), std::string("settings.json.tmp-1-ab")})
        std::ofstream(dir.path / name) << "x";
    EXPECT_TRUE(zent::isAtomicWriteTemporary(stale, "settings.json"));
    // Each name breaks one part of the form: no pid, no suffix separator, an empty suffix, a pid
    // that is not a number, a suffix that is not hex, no leading dot, or another target's name.
    for (const char* name : {".settings.json.tmp-", ".settings.json.tmp-12", ".settings.json.tmp-12-", ".settings.json.tmp-x-ab",
                             ".settings.json.tmp-12-zz", "settings.json.tmp-1-ab", ".other.json.tmp-1-ab"})
        EXPECT_FALSE(zent::isAtomicWriteTemporary(name, "settings.json")) << name;
    // Of the four files only the dead writer's counts: one writer is alive, one file belongs to
    // another target and one has no leading dot.
    EXPECT_EQ(zent::removeStaleTemporaries(target), 1u);
    EXPECT_FALSE(fs::exists(dir.path / stale));
    EXPECT_TRUE(fs::exists(dir.path / live)) << "a writer that still runs may be mid-write";
}

TEST(AtomicWrite, StaleTemporariesAreClearedThroughoutAFolderTreeButNotThroughLinks) {
    TempDir dir;
    TempDir elsewhere;
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    std::string dead = std::to_string(gone);
    std::string alive = std::to_string(::getpid());
    fs::create_directories(dir.path / "a/b");
    // The second name holds ".tmp-" twice, as the temporary of a file itself called "x.tmp-y"
    // would; the pid must be read after the last marker.
    std::vector<fs::path> cleared = {dir.path / (".n.md.tmp-" + dead + "-1f"), dir.path / ("a/b/.x.tmp-y.tmp-" + dead + "-00")};
    // Kept in turn for a living writer, no target name before the marker, no leading dot, a suffix
    // that is not hex, and a place reachable only through the link made below.
    std::vector<fs::path> kept = {dir.path / ("a/.n.md.tmp-" + alive + "-1f"), dir.path / (".tmp-" + dead + "-1f"),
                                  dir.path / ("n.md.tmp-" + dead + "-1f"), dir.path / ("a/.n.md.tmp-" + dead + "-zz"),
                                  elsewhere.path / (".n.md.tmp-" + dead + "-1f")};
    for (const fs::path& file : cleared) std::ofstream(file) << "x";
    for (const fs::path& file : kept) std::ofstream(file) << "x";
    fs::create_directory_symlink(elsewhere.path, dir.path / "a/link");
    EXPECT_EQ(zent::removeStaleTemporariesUnder(dir.path), cleared.size());
    for (const fs::path& file : cleared) EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
    // A missing folder counts as nothing to clear, not as an error.
    EXPECT_EQ(zent::removeStaleTemporariesUnder(dir.path / "missing"), 0u);
}

TEST(AtomicWrite, FailedRenameLeavesFolderUnchanged) {
    TempDir dir;
    fs::path target = dir.path / "isafolder";
    // A file cannot be renamed over a directory, so the write fails at its last step, when the
    // temporary already exists and has to be removed.
    fs::create_directory(target);
    fs::create_directory(target / "inside");
    EXPECT_THROW(zent::atomicWrite("x", target), std::system_error);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_FALSE(leftoverTemporaries(dir.path));
}
