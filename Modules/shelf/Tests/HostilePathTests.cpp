// Paths built to make the shelf trash something the user never shelved, against the real Trash
// in a home of the test's own: whatever the text of a path says, the item the kernel found when
// it was added is the only one that may move, and a device, pipe or socket never gets listed.
#include "shelf/Core/ShelfStore.h"

#include "TempFolder.h"

#include "ZentBase/Trash.h"
#include "ZentProto/RPC.h"
#include "ZentTesting/ScopedVariable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace shelf {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;
namespace fs = std::filesystem;

using zent::testing::ScopedVariable;

// Keeps the list in one temporary folder and the items, home and Trash in another, so a test can
// wipe the second without touching shelf.json.
class HostilePaths : public ::testing::Test {
protected:
    // Made on the first call and then reused, so the steps of a test share one store and its id
    // counter.
    ShelfStore& store() {
        if (!store_)
            store_ = std::make_unique<ShelfStore>(
                data / "shelf.json", clock,
                [](const zent::PinnedItem& item) { zent::trashItem(item, std::chrono::system_clock::now()); },
                [](std::string_view) {}, files.str("home"));
        return *store_;
    }
    std::string trashed(const std::string& name) const { return TempFolder::readFile(files / "xdg/Trash/files" / name); }

    TempFolder data, files;
    // Both variables are built from files, so they must be declared after it.
    ScopedVariable homeVariable{"HOME", files.str("home")};
    ScopedVariable dataVariable{"XDG_DATA_HOME", files.str("xdg")};
    // The store keeps a reference to this clock, so the clock is declared first and destroyed
    // after it. Its time is set by hand, so ids made at one setting differ only by the counter.
    zent::ManualClock clock{1733030400123};
    std::unique_ptr<ShelfStore> store_;
};

// Runs each case through add and then a deleting clear. The listed path must be the resolved one,
// that item must be in the Trash, and the item the text suggests must still be in place.
TEST_F(HostilePaths, TheItemTheKernelFoundIsListedAndTrashedNeverTheOneTheTextNames) {
    struct Case {
        const char* name;
        void (*prepare)(const TempFolder& files);
        const char* given;     // relative to the files folder
        const char* listed;    // what the shelf lists and trashes
        const char* trashedAs; // its name in the Trash
        const char* untouched; // what the text alone would have named
    };
    const Case cases[] = {
        {"a link, .. and a name: B/f.txt is shelved, A/f.txt is not",
         [](const TempFolder& f) {
             // The kernel enters B/sub through the link and takes ".." from there, arriving at B
             // and so at B/f.txt. Cancelling "toB/.." as text would give A/f.txt.
             f.put("A/f.txt", "A");
             f.put("B/f.txt", "shelved");
             f.folder("B/sub");
             f.link("A/toB", f / "B/sub");
         },
         "A/toB/../f.txt", "B/f.txt", "f.txt", "A/f.txt"},
        {"a link and a final ..: never the home folder that holds the link",
         [](const TempFolder& f) {
             // The link leads to far/deep, whose parent is far. Read as text, "home/out/.." would
             // be home itself.
             f.put("home/keep.txt", "the user's");
             f.put("far/f.txt", "shelved");
             f.folder("far/deep");
             f.link("home/out", f / "far/deep");
         },
         "home/out/..", "far", "far", "home/keep.txt"},
        {"a trailing slash after a link: the folder it leads to",
         [](const TempFolder& f) {
             // The final slash makes the kernel follow the link, so the folder is the item.
             // Without it the link would be shelved as itself.
             f.put("target/f.txt", "shelved");
             f.link("home/linked", f / "target");
         },
         "home/linked/", "target", "target", "home/linked"},
        {"dots on the way",
         [](const TempFolder& f) {
             // "C/." is C, ".." leads back to the top and C is entered again, so the file of the
             // same name at the top is not meant.
             f.put("C/./f.txt", "shelved");
             f.put("f.txt", "not this");
         },
         "C/./../C/f.txt", "C/f.txt", "f.txt", "f.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This empties the Trash too. Two cases expect the name f.txt there, and a leftover from
        // the first would already occupy it.
        fs::remove_all(files.path());
        fs::create_directories(files / "home");
        c.prepare(files);
        // symlink_status looks at a link itself. The link home/linked must still count as present
        // after its target has gone to the Trash.
        ASSERT_TRUE(fs::exists(fs::symlink_status(files / c.untouched)));
        const auto beforeUntouched = fs::symlink_status(files / c.untouched).type();

        std::vector<ShelfItem> items = store().add({files.str(c.given)});
        // Exactly one, because the clear of the case before left the list empty.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].path, files.str(c.listed));
        EXPECT_EQ(items[0].name, fs::path(c.listed).filename().string());

        EXPECT_THAT(store().clear("delete"), IsEmpty());
        EXPECT_FALSE(fs::exists(fs::symlink_status(files / c.listed)));
        const fs::path inTrash = files / "xdg/Trash/files" / c.trashedAs;
        ASSERT_TRUE(fs::exists(inTrash));
        // A folder is checked through the f.txt inside it. Files that must not move hold other
        // text, so "shelved" proves the right one went.
        EXPECT_EQ(fs::is_directory(inTrash) ? trashed(std::string(c.trashedAs) + "/f.txt") : trashed(c.trashedAs), "shelved");
        EXPECT_EQ(fs::symlink_status(files / c.untouched).type(), beforeUntouched) << "the item the text names stays";
        EXPECT_TRUE(fs::exists(files / "home"));
    }
}

TEST_F(HostilePaths, DevicesPipesAndSocketsAreRefusedBeforeAnythingIsAdded) {
    files.put("plain.txt", "");
    ASSERT_EQ(::mkfifo(files.str("pipe").c_str(), 0600), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = files.str("sock");
    // Strictly shorter, so that a zero byte of the cleared address still ends the path.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding creates the socket's file, which remains after the descriptor is closed.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    files.link("to-null", "/dev/null");
    files.link("to-pipe", files / "pipe");

    for (const std::string& path : {files.str("pipe"), socketPath, std::string("/dev/null"), files.str("to-null"),
                                    files.str("to-pipe")}) {
        try {
            // The ordinary file stands first on purpose: add examines the whole list before it
            // makes an item, so one bad path refuses the call and not even plain.txt is kept.
            store().add({files.str("plain.txt"), path});
            ADD_FAILURE() << path << " was accepted";
        } catch (const zent::RPCError& error) {
            EXPECT_EQ(error.code, zent::RPC::invalidParams);
            EXPECT_EQ(error.message, "只能加入文件、文件夹或链接:" + path);
        }
        // The refusal comes before the write, so the list file was never created.
        EXPECT_FALSE(data.has("shelf.json")) << path;
    }
    ::close(listening);
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
    // Accepted alone, so the refusals above were due to the other path.
    EXPECT_THAT(store().add({files.str("plain.txt")}), ::testing::SizeIs(1));
}

// A list written before such items were refused may still hold one: it is never trashed.
TEST_F(HostilePaths, AListedPipeStaysWhereItIs) {
    ASSERT_EQ(::mkfifo(files.str("pipe").c_str(), 0600), 0);
    struct stat st {};
    ASSERT_EQ(::lstat(files.str("pipe").c_str(), &st), 0);
    // The record carries the pipe's real identity, so refusalToTrash gets past the comparison and
    // reaches its check of the kind. With a wrong inode it would stop earlier, with another
    // message.
    ShelfItem listed{.id = "1_1", .name = "pipe", .path = files.str("pipe"), .size = 0, .ext = "", .isDir = false, .added = 1};
    listed.dev = static_cast<std::int64_t>(st.st_dev);
    listed.ino = static_cast<std::int64_t>(st.st_ino);
    listed.kind = "other";
    // Written straight to the file, since add would refuse the pipe.
    data.put("shelf.json", zent::encodeJSON(std::vector<ShelfItem>{listed}));

    std::vector<ShelfItem> stayed = store().clear("delete");
    ASSERT_EQ(stayed.size(), 1u);
    EXPECT_EQ(stayed[0].stayed, "不是文件、文件夹或链接,未删除");
    EXPECT_TRUE(fs::is_fifo(files / "pipe"));
    EXPECT_FALSE(fs::exists(files / "xdg/Trash/files/pipe"));
}

}  // namespace
}  // namespace shelf
