// The Trash of each disk: which folder an item goes to, and the folders never to be used.
#include "ZentBase/Trash.h"

#include "ZentBase/PinnedItem.h"

#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace zent {
namespace {

using zent::testing::TempFolder;
namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(DiskTrash, ChoosesTheSharedStickyFolderElseThePerUserOne) {
    const uid_t uid = ::geteuid();
    const std::string id = std::to_string(uid);
    struct Case {
        const char* name;
        void (*prepare)(const TempFolder& top);
        const char* expected;  // relative to the top folder
    };
    const Case cases[] = {
        {"nothing there", [](const TempFolder&) {}, ".Trash-UID"},
        {"sticky .Trash",
         [](const TempFolder& top) {
             top.folder(".Trash");
             fs::permissions(top / ".Trash", fs::perms::all | fs::perms::sticky_bit);
         },
         ".Trash/UID"},
        {"not sticky", [](const TempFolder& top) { top.folder(".Trash"); }, ".Trash-UID"},
        {"a link to a sticky folder",
         [](const TempFolder& top) {
             top.folder("elsewhere");
             fs::permissions(top / "elsewhere", fs::perms::all | fs::perms::sticky_bit);
             top.link(".Trash", top / "elsewhere");
         },
         ".Trash-UID"},
    };
    for (const Case& c : cases) {
        TempFolder top;
        c.prepare(top);
        const std::string folder = diskTrashFolder(top.path().string(), uid);
        std::string expected = c.expected;
        expected.replace(expected.find("UID"), 3, id);
        EXPECT_EQ(folder, top.str(expected)) << c.name;
        EXPECT_EQ(modeOf(folder), 0700u) << c.name;
        EXPECT_FALSE(fs::exists(top / "elsewhere" / id)) << c.name;
        if (std::string(c.expected) != ".Trash/UID") {
            EXPECT_FALSE(fs::exists(top / ".Trash" / id)) << c.name;
        }
    }
}

TEST(DiskTrash, RefusesAPerUserFolderThatIsALinkOrSomeoneElses) {
    const uid_t uid = ::geteuid();
    const std::string own = ".Trash-" + std::to_string(uid);
    TempFolder linked;
    linked.folder("target");
    linked.link(own, linked / "target");
    EXPECT_THROW(diskTrashFolder(linked.path().string(), uid), TrashError);

    TempFolder foreign;
    foreign.folder(own);
    EXPECT_THROW(diskTrashFolder(foreign.path().string(), uid + 1), TrashError);  // a folder of uid, asked for uid+1
}

TEST(Trash, AnItemOnTheHomeDiskGoesToTheHomeTrash) {
    TempFolder home, files;
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    files.put("a.txt", "A");
    trashItem(files.str("a.txt"), std::chrono::system_clock::now());
    EXPECT_EQ(home.read("Trash/files/a.txt"), "A");
    EXPECT_NE(home.read("Trash/info/a.txt.trashinfo").find("Path=" + files.str("a.txt") + "\n"), std::string::npos);
    EXPECT_THROW(trashItem(files.str("a.txt"), std::chrono::system_clock::now()), TrashError);  // gone
    EXPECT_FALSE(moveToTrash(files.str("a.txt"), std::chrono::system_clock::now()));
}

// The kernel reads "<link>/.." as the folder above the link's target; the text without the ".."
// would name another item, which must stay where it is.
TEST(Trash, MovesTheItemThePathLeadsToWhateverItsTextSays) {
    TempFolder home, files;
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    files.put("A/f.txt", "A's, never asked for");
    files.put("B/f.txt", "B's");
    files.folder("B/sub");
    files.link("A/toB", files / "B/sub");
    trashItem(files.str("A/toB/../f.txt"), std::chrono::system_clock::now());
    EXPECT_EQ(files.read("A/f.txt"), "A's, never asked for");
    EXPECT_FALSE(files.has("B/f.txt"));
    EXPECT_EQ(home.read("Trash/files/f.txt"), "B's");
    EXPECT_NE(home.read("Trash/info/f.txt.trashinfo").find("Path=" + files.str("B/f.txt") + "\n"), std::string::npos);

    // A final ".." names the folder above the target, never the folder holding the link.
    files.folder("home/out");
    files.put("home/keep.txt", "mine");
    files.put("far/deep/x", "");
    std::filesystem::remove(files / "home/out");
    files.link("home/out", files / "far/deep");
    trashItem(files.str("home/out/.."), std::chrono::system_clock::now());
    EXPECT_EQ(files.read("home/keep.txt"), "mine");
    EXPECT_FALSE(files.has("far"));
    EXPECT_TRUE(home.has("Trash/files/far/deep/x"));
}

// Should another item take the name between the look and the move, that item goes back where it
// was and nothing is reported moved.
TEST(Trash, AnItemSwappedInAfterTheLookIsPutBack) {
    TempFolder home, files;
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    files.put("doc.txt", "looked at");
    files.put("other.txt", "swapped in");
    const PinnedItem item(files.str("doc.txt"));
    fs::rename(files / "doc.txt", files / "aside.txt");
    fs::rename(files / "other.txt", files / "doc.txt");
    EXPECT_THROW(trashItem(item, std::chrono::system_clock::now()), TrashError);
    EXPECT_EQ(files.read("doc.txt"), "swapped in");
    EXPECT_EQ(files.read("aside.txt"), "looked at");
    EXPECT_TRUE(fs::is_empty(home / "Trash/files"));
    EXPECT_TRUE(fs::is_empty(home / "Trash/info"));
}

// /dev/shm is a disk of its own on most machines: an item there goes to /dev/shm's Trash with a
// relative origin, never copied to the home disk.
TEST(Trash, AnItemOnAnotherDiskGoesToThatDisksTrash) {
    struct stat shm {}, tmp {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(fs::temp_directory_path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no separate writable /dev/shm";
    TempFolder home;
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    char pattern[] = "/dev/shm/trash-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern, name = fs::path(folder).filename().string();
    std::ofstream(folder + "/b.txt") << "B";

    EXPECT_EQ(diskTopOf(folder + "/b.txt"), "/dev/shm");
    trashItem(folder + "/b.txt", std::chrono::system_clock::now());
    const std::string trash = diskTrashFolder("/dev/shm", ::geteuid());
    EXPECT_FALSE(fs::exists(home / "Trash/files/b.txt"));
    EXPECT_EQ(TempFolder::readFile(trash + "/files/b.txt"), "B");
    EXPECT_NE(TempFolder::readFile(trash + "/info/b.txt.trashinfo").find("Path=" + name + "/b.txt\n"), std::string::npos);
    fs::remove(trash + "/files/b.txt");
    fs::remove(trash + "/info/b.txt.trashinfo");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace zent
