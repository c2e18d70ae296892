// The shelf list file: adding, pruning, removing and clearing, with a manual clock and a
// recording Trash.
#include "shelf/Core/ShelfStore.h"

#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZentProto/RPC.h"

#include <thread>

namespace shelf {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;

// Keeps the list's order, so one ElementsAre check covers both which items are there and where
// they stand.
std::vector<std::string> paths(const std::vector<ShelfItem>& items) {
    std::vector<std::string> out;
    for (const ShelfItem& item : items) out.push_back(item.path);
    return out;
}

// Builds the store on the first store() call, so a test that needs another home must assign it
// before that call. trashed and refusingPath are reached through this, so they take effect at any
// time. store_ is declared last and therefore destroyed first, while the clock and folders it
// works with still exist.
class Store : public ::testing::Test {
protected:
    ShelfStore& store() {
        if (!store_)
            store_ = std::make_unique<ShelfStore>(
                data / "shelf.json", clock,
                [this](const zent::PinnedItem& item) {
                    const std::string path = item.path();
                    // Recorded before the refusal below, so trashed lists attempts: a path the
                    // Trash refuses appears here as well.
                    trashed.push_back(path);
                    if (path == refusingPath) throw std::runtime_error("只读的磁盘");
                    std::filesystem::remove_all(path);
                },
                [](std::string_view) {}, home);
        return *store_;
    }
    // Reads the file itself instead of asking the store, so a test sees what was really written.
    std::vector<ShelfItem> onDisk() const { return zent::decodeJSON<std::vector<ShelfItem>>(data.read("shelf.json")); }

    TempFolder data, files;
    zent::ManualClock clock{1733030400123};
    std::vector<std::string> trashed;
    std::string refusingPath;  // the Trash throws for this one
    std::string home = "/nonexistent-home";
    std::unique_ptr<ShelfStore> store_;
};

TEST_F(Store, AddedItemsDescribeTheirFiles) {
    files.put("Report.PDF", "12345");
    files.put("Makefile", "x");
    files.put("archive.tar.GZ", "");
    files.put("docs/readme.md", "");
    // The link keeps its own name but is described by what it leads to: a folder, with the
    // extension "folder" and size 0. It is listed beside "docs", so two names for one folder are
    // not duplicates.
    std::filesystem::create_symlink(files / "docs", files / "link-to-docs");

    // "docs/" names the folder "docs" again: it is listed once.
    std::vector<ShelfItem> items = store().add({files.str("Report.PDF"), files.str("Makefile"), files.str("archive.tar.GZ"),
                                                files.str("docs"), files.str("link-to-docs"), files.str("docs") + "/"});
    ASSERT_EQ(items.size(), 5u);
    struct Expected {
        std::string name, ext;
        std::int64_t size;
        bool isDir;
    };
    // Newest first: the last path of the call leads.
    const Expected expected[] = {
        {"link-to-docs", "folder", 0, true}, {"docs", "folder", 0, true},
        {"archive.tar.GZ", "gz", 0, false}, {"Makefile", "", 1, false}, {"Report.PDF", "pdf", 5, false},
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, expected[i].name) << i;
        EXPECT_EQ(items[i].ext, expected[i].ext) << i;
        EXPECT_EQ(items[i].size, expected[i].size) << i;
        EXPECT_EQ(items[i].isDir, expected[i].isDir) << i;
        EXPECT_EQ(items[i].added, 1733030400123);
    }
    // An id is the clock's milliseconds, an underscore and a running number. The first path added
    // gets _1 and stands last, the fifth gets _5 and leads.
    EXPECT_EQ(items.back().id, "1733030400123_1");
    EXPECT_EQ(items.front().id, "1733030400123_5");
    EXPECT_EQ(onDisk(), items);
}

TEST_F(Store, DuplicatesAndMissingPathsAreSkippedButTheFileIsWritten) {
    files.put("a", "");
    std::vector<ShelfItem> first = store().add({files.str("a"), files.str("a"), files.str("nope")});
    EXPECT_THAT(paths(first), ElementsAre(files.str("a")));

    // The second add leaves the content as it was, so only the file's time can show a write.
    // Setting it back an hour makes that change certain to be visible.
    const auto old = data.modified("shelf.json") - std::chrono::hours(1);
    std::filesystem::last_write_time(data / "shelf.json", old);
    // With the clock moved, an item stamped afresh would differ from its entry in first, so the
    // equality below also shows that the old record was kept.
    clock.advance(5);
    EXPECT_EQ(store().add({files.str("a"), files.str("nope")}), first);
    EXPECT_NE(data.modified("shelf.json"), old) << "written even when nothing was added";
    EXPECT_EQ(onDisk(), first);
}

TEST_F(Store, IdsCountAcrossCalls) {
    files.put("a", "");
    files.put("b", "");
    files.put("c", "");
    store().add({files.str("a"), files.str("b")});
    clock.advance(1000);
    // a and b took the numbers 1 and 2. A second later c gets 1733030401123_3: the time part moves
    // on while the number continues. a is already listed, so it keeps its old place at the end
    // instead of moving to the front.
    std::vector<ShelfItem> items = store().add({files.str("c"), files.str("a")});
    EXPECT_THAT(paths(items), ElementsAre(files.str("c"), files.str("b"), files.str("a")));
    EXPECT_EQ(items.front().id, "1733030401123_3");
}

TEST_F(Store, ListPrunesGoneFilesAndWritesOnlyThen) {
    files.put("keep", "");
    files.put("gone", "");
    store().add({files.str("keep"), files.str("gone")});
    const std::string before = data.read("shelf.json");
    const auto stamp = data.modified("shelf.json");

    std::filesystem::remove(data / "shelf.json");
    data.put("shelf.json", before);  // the same content, so a rewrite would be invisible by content alone
    std::filesystem::last_write_time(data / "shelf.json", stamp - std::chrono::hours(1));
    EXPECT_EQ(store().list().size(), 2u);
    EXPECT_EQ(data.modified("shelf.json"), stamp - std::chrono::hours(1)) << "nothing missing: not rewritten";

    // The file is gone but its disk is still there, so the next list() drops the item from both
    // the answer and the stored list.
    std::filesystem::remove(files / "gone");
    EXPECT_THAT(paths(store().list()), ElementsAre(files.str("keep")));
    EXPECT_THAT(paths(onDisk()), ElementsAre(files.str("keep")));
}

TEST_F(Store, RemoveForgetsOneIdAndAlwaysWrites) {
    files.put("a", "");
    files.put("b", "");
    std::vector<ShelfItem> items = store().add({files.str("a"), files.str("b")});
    // Newest first puts a, the first path added, at the back, so this removes a and leaves b.
    EXPECT_THAT(paths(store().remove(items.back().id)), ElementsAre(files.str("b")));
    std::filesystem::remove(data / "shelf.json");
    data.put("shelf.json", zent::encodeJSON(std::vector<ShelfItem>{items.front()}));
    // An unknown id is no error: the call answers with the unchanged list.
    EXPECT_EQ(store().remove("no-such-id").size(), 1u);
    EXPECT_TRUE(data.has("shelf.json"));
    EXPECT_TRUE(files.has("a")) << "removing from the shelf never touches the file";
}

TEST_F(Store, ClearModes) {
    files.put("a", "");
    files.put("dir/b", "");
    // The mode is compared exactly. "Delete" with a capital and the empty string behave like
    // "record": they empty the list and leave the files alone.
    for (const char* mode : {"record", "Delete", ""}) {
        store().add({files.str("a"), files.str("dir")});
        EXPECT_THAT(store().clear(mode), IsEmpty()) << mode;
        EXPECT_THAT(onDisk(), IsEmpty());
        EXPECT_THAT(trashed, IsEmpty()) << mode << " must not touch files";
    }
    store().add({files.str("a"), files.str("dir")});
    std::filesystem::remove(files / "a");  // gone meanwhile: nothing to trash, it leaves the shelf
    EXPECT_THAT(store().clear("delete"), IsEmpty());
    EXPECT_THAT(trashed, ElementsAre(files.str("dir")));
    EXPECT_FALSE(files.has("dir"));
    EXPECT_THAT(onDisk(), IsEmpty());
}

// Whatever replaced a shelved path since it was added is not what the user shelved: it stays,
// untouched, and the answer says why.
TEST_F(Store, DeleteTrashesOnlyWhatIsStillTheShelvedItem) {
    files.put("same", "");
    files.put("replaced", "old");
    files.put("recreated/x", "");
    files.put("real/inner", "shelved");
    files.put("other/inner", "never shelved");
    files.link("via", files / "real");
    files.put("typed", "");
    // Each path but "same" is about to be swapped for something else under the same name.
    // "via/inner" goes through a link and is listed as real/inner.
    store().add({files.str("same"), files.str("replaced"), files.str("recreated"), files.str("via/inner"), files.str("typed")});

    // "old" and "new" are both three bytes long, so neither the path nor the size could tell the
    // two files apart.
    std::filesystem::remove(files / "replaced");
    files.put("replaced", "new");
    std::filesystem::remove_all(files / "recreated");
    files.folder("recreated");
    // Listed as real/inner, its folder resolved when added; that folder now leads elsewhere.
    std::filesystem::rename(files / "real", files / "moved");
    files.link("real", files / "other");  // the path now reaches a file that was never shelved
    // The new link leads to "same", itself a shelved item, yet "typed" must stay: what counts is
    // the entry at the path, not where it leads.
    std::filesystem::remove(files / "typed");
    files.link("typed", files / "same");

    std::vector<ShelfItem> stayed = store().clear("delete");
    EXPECT_THAT(trashed, ElementsAre(files.str("same")));
    // Items that stay keep their newest-first order, the reverse of the add call.
    EXPECT_THAT(paths(stayed), ElementsAre(files.str("typed"), files.str("real/inner"), files.str("recreated"), files.str("replaced")));
    for (const ShelfItem& item : stayed) EXPECT_EQ(item.stayed, "该路径已不是加入时的那个项目,未删除") << item.path;
    EXPECT_EQ(files.read("other/inner"), "never shelved");
    EXPECT_EQ(files.read("moved/inner"), "shelved");
    EXPECT_EQ(files.read("replaced"), "new");
    EXPECT_THAT(paths(onDisk()), ElementsAre(files.str("typed"), files.str("real/inner"), files.str("recreated"), files.str("replaced")));
    EXPECT_FALSE(onDisk().front().stayed) << "the reason is for the answer, not the file";
}

TEST_F(Store, DeleteNeverTrashesTheRootTheHomeAFolderHoldingItOrAMountPoint) {
    files.folder("users/me/work");
    // Must come before the first store() call, which hands home to the store's constructor.
    home = files.str("users/me");
    store().add({"/", files.str("users/me"), files.str("users"), "/proc", files.str("users/me/work")});
    // Newest first the list is work, /proc, users, users/me and "/". Only work may go to the
    // Trash, which leaves the other four at indexes 0 to 3 in that order.
    std::vector<ShelfItem> stayed = store().clear("delete");
    EXPECT_THAT(trashed, ElementsAre(files.str("users/me/work")));
    ASSERT_EQ(stayed.size(), 4u);
    EXPECT_EQ(stayed[0].stayed, "这是系统根目录或挂载点,未删除");  // /proc
    EXPECT_EQ(stayed[1].stayed, "这是主目录或包含主目录,未删除");
    EXPECT_EQ(stayed[2].stayed, "这是主目录或包含主目录,未删除");
    EXPECT_EQ(stayed[3].stayed, "这是系统根目录或挂载点,未删除");  // /
    EXPECT_TRUE(files.has("users/me"));
}

TEST_F(Store, AFailedTrashKeepsTheItemWithTheReason) {
    files.put("a", "");
    files.put("b", "");
    files.put("legacy", "");
    store().add({files.str("a"), files.str("b")});
    // An item listed before identities were recorded is not trusted with the Trash.
    std::vector<ShelfItem> items = onDisk();
    ShelfItem legacy{.id = "1_9", .name = "legacy", .path = files.str("legacy"), .size = 0, .ext = "", .isDir = false, .added = 1};
    // Appended at the end, where the oldest item stands, so it follows a in the answer.
    items.push_back(legacy);
    std::filesystem::remove(data / "shelf.json");
    data.put("shelf.json", zent::encodeJSON(items));

    refusingPath = files.str("a");
    std::vector<ShelfItem> stayed = store().clear("delete");
    EXPECT_THAT(paths(stayed), ElementsAre(files.str("a"), files.str("legacy")));
    // The text of the exception thrown by the Trash becomes the item's reason word for word.
    EXPECT_EQ(stayed[0].stayed, "只读的磁盘");
    EXPECT_EQ(stayed[1].stayed, "加入时未记录文件身份,未删除");
    EXPECT_FALSE(files.has("b"));
    EXPECT_TRUE(files.has("a"));
    EXPECT_TRUE(files.has("legacy"));
    // Only the paths are compared, because the reason belongs to the answer of clear() and is not
    // stored.
    EXPECT_EQ(paths(store().list()), paths(stayed));
}

TEST_F(Store, RelativePathsAreRefusedBeforeAnythingIsAdded) {
    files.put("a", "");
    try {
        // The valid path comes first on purpose: a store that checked paths one by one while
        // adding would already have taken it when it met the relative one.
        store().add({files.str("a"), "a"});
        FAIL() << "a relative path was accepted";
    } catch (const zent::RPCError& error) {
        EXPECT_EQ(error.code, zent::RPC::invalidParams);
        EXPECT_EQ(error.message, "只能加入绝对路径:a");
    }
    // No file at all means that the valid path was not kept either.
    EXPECT_FALSE(data.has("shelf.json"));
}

// An item whose disk is detached is kept and shown as missing; one deleted on a disk that is
// still there leaves the shelf.
TEST_F(Store, ItemsOfADetachedDiskStayMarkedMissing) {
    files.put("gone", "");
    files.put("here", "");
    store().add({files.str("gone"), files.str("here")});
    std::vector<ShelfItem> items = onDisk();
    // The front item is "here", added last. Its copy is a complete record, and raising the
    // recorded device number by one below makes it belong to a disk other than the one the test
    // files are on.
    ShelfItem stick = items.front();
    stick.id = "1_7";
    stick.path = files.str("media/STICK/photo.jpg");  // the mount folder went with the disk
    *stick.dev += 1;
    items.push_back(stick);
    std::filesystem::remove(data / "shelf.json");
    data.put("shelf.json", zent::encodeJSON(items));
    std::filesystem::remove(files / "gone");

    // Both "gone" and the stick's photo are absent from their paths. The recorded device decides:
    // "gone" was on the disk still present and is pruned, while the photo's device does not match,
    // so it is kept and marked.
    std::vector<ShelfItem> listed = store().list();
    EXPECT_THAT(paths(listed), ElementsAre(files.str("here"), stick.path));
    EXPECT_FALSE(listed[0].missing);
    EXPECT_EQ(listed[1].missing, true);
    EXPECT_THAT(paths(onDisk()), ElementsAre(files.str("here"), stick.path));

    // "here" is trashed as usual. The photo cannot be, and stays with its own reason instead of
    // being forgotten.
    std::vector<ShelfItem> stayed = store().clear("delete");
    EXPECT_THAT(paths(stayed), ElementsAre(stick.path));
    EXPECT_EQ(stayed[0].stayed, "所在磁盘未连接");
}

TEST_F(Store, ADamagedListKeepsItsReadableItemsAndIsSetAsideBeforeTheNextWrite) {
    files.put("a", "");
    files.put("b", "");
    // A genuine encoded item, used in the third case as the readable neighbour of a broken one.
    const std::string good = zent::encodeJSON(store().add({files.str("a")}).front());
    std::filesystem::remove(data / "shelf.json");
    struct Case {
        std::string text;
        std::size_t readable;
    };
    // The cases are text that is no JSON, valid JSON that is an object instead of a list, and a
    // list with one good and one incomplete item. Only the last has anything to rescue.
    const Case cases[] = {
        {"{not json", 0},
        {R"({"id":"1"})", 0},
        {"[" + good + R"(,{"id":"1","name":"a","path":"/a","size":0,"ext":"","isDir":false}])", 1},  // no "added"
    };
    for (const Case& c : cases) {
        data.put("shelf.json", c.text);
        // The same store serves all rounds while the file is replaced under it, so it has to read
        // the file again on each call.
        EXPECT_EQ(store().list().size(), c.readable) << c.text;
        EXPECT_EQ(data.read("shelf.json"), c.text) << "reading changes nothing";
        // The name of the set-aside copy ends in the clock's milliseconds, so each round needs a
        // new time to get its own copy: the first is shelf.json.bad-1733030400124.
        clock.advance(1);
        const std::string aside = "shelf.json.bad-" + std::to_string(clock.nowMs());
        // b joins whatever could be read, giving 1, 1 and 2 items, while the damaged text survives
        // unchanged in the copy.
        EXPECT_EQ(store().add({files.str("b")}).size(), c.readable + 1) << c.text;
        EXPECT_EQ(data.read(aside), c.text);
        EXPECT_EQ(onDisk().size(), c.readable + 1);
        std::filesystem::remove(data / "shelf.json");
    }
}

TEST_F(Store, ConcurrentAddsLoseNothing) {
    for (int i = 0; i < 40; ++i) files.put("f" + std::to_string(i), "");
    // Created before the threads start, because the fixture's store() builds it without any
    // locking.
    ShelfStore& shared = store();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, &shared, t] {
            // Thread t takes every fourth file: thread 1 adds f1, f5 and so on up to f37, ten in
            // all. Each add reads, extends and rewrites the whole list, so calls that overlapped
            // would overwrite each other's items and leave fewer than 40.
            for (int i = t; i < 40; i += 4) shared.add({files.str("f" + std::to_string(i))});
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(onDisk().size(), 40u);
}

TEST(ShelfExtension, AfterTheLastDotLowerCased) {
    EXPECT_EQ(extensionOf("Report.PDF"), "pdf");
    EXPECT_EQ(extensionOf("noext"), "");
    // A trailing dot gives the same empty extension as no dot.
    EXPECT_EQ(extensionOf("trailing."), "");
    // Lower-casing must cover letters outside ASCII too, which a byte-wise tolower would miss.
    EXPECT_EQ(extensionOf("Ünïcode.ÄÖ"), "äö");
}

}  // namespace
}  // namespace shelf
