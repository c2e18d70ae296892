// The shelf list file: adding, pruning, removing and clearing, with a manual clock and a
// recording Trash.
#include "shelf/Core/ShelfStore.h"

#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace shelf {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;

std::vector<std::string> paths(const std::vector<ShelfItem>& items) {
    std::vector<std::string> out;
    for (const ShelfItem& item : items) out.push_back(item.path);
    return out;
}

class Store : public ::testing::Test {
protected:
    ShelfStore& store() {
        if (!store_)
            store_ = std::make_unique<ShelfStore>(
                data / "shelf.json", clock,
                [this](const std::string& path) {
                    trashed.push_back(path);
                    return std::filesystem::remove_all(path) > 0;
                },
                [](std::string_view) {});
        return *store_;
    }
    std::vector<ShelfItem> onDisk() const { return zent::decodeJSON<std::vector<ShelfItem>>(data.read("shelf.json")); }

    TempFolder data, files;
    zent::ManualClock clock{1733030400123};
    std::vector<std::string> trashed;
    std::unique_ptr<ShelfStore> store_;
};

TEST_F(Store, AddedItemsDescribeTheirFiles) {
    files.put("Report.PDF", "12345");
    files.put("Makefile", "x");
    files.put("archive.tar.GZ", "");
    files.put("docs/readme.md", "");
    std::filesystem::create_symlink(files / "docs", files / "link-to-docs");

    std::vector<ShelfItem> items = store().add({files.str("Report.PDF"), files.str("Makefile"), files.str("archive.tar.GZ"),
                                                files.str("docs"), files.str("link-to-docs"), files.str("docs") + "/"});
    ASSERT_EQ(items.size(), 6u);
    struct Expected {
        std::string name, ext;
        std::int64_t size;
        bool isDir;
    };
    // Newest first: the last path of the call leads.
    const Expected expected[] = {
        {"docs", "folder", 0, true},  {"link-to-docs", "folder", 0, true}, {"docs", "folder", 0, true},
        {"archive.tar.GZ", "gz", 0, false}, {"Makefile", "", 1, false}, {"Report.PDF", "pdf", 5, false},
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, expected[i].name) << i;
        EXPECT_EQ(items[i].ext, expected[i].ext) << i;
        EXPECT_EQ(items[i].size, expected[i].size) << i;
        EXPECT_EQ(items[i].isDir, expected[i].isDir) << i;
        EXPECT_EQ(items[i].added, 1733030400123);
    }
    EXPECT_EQ(items.back().id, "1733030400123_1");
    EXPECT_EQ(items.front().id, "1733030400123_6");
    EXPECT_EQ(onDisk(), items);
}

TEST_F(Store, DuplicatesAndMissingPathsAreSkippedButTheFileIsWritten) {
    files.put("a", "");
    std::vector<ShelfItem> first = store().add({files.str("a"), files.str("a"), files.str("nope")});
    EXPECT_THAT(paths(first), ElementsAre(files.str("a")));

    const auto old = data.modified("shelf.json") - std::chrono::hours(1);
    std::filesystem::last_write_time(data / "shelf.json", old);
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

    std::filesystem::remove(files / "gone");
    EXPECT_THAT(paths(store().list()), ElementsAre(files.str("keep")));
    EXPECT_THAT(paths(onDisk()), ElementsAre(files.str("keep")));
}

TEST_F(Store, RemoveForgetsOneIdAndAlwaysWrites) {
    files.put("a", "");
    files.put("b", "");
    std::vector<ShelfItem> items = store().add({files.str("a"), files.str("b")});
    EXPECT_THAT(paths(store().remove(items.back().id)), ElementsAre(files.str("b")));
    std::filesystem::remove(data / "shelf.json");
    data.put("shelf.json", zent::encodeJSON(std::vector<ShelfItem>{items.front()}));
    EXPECT_EQ(store().remove("no-such-id").size(), 1u);
    EXPECT_TRUE(data.has("shelf.json"));
    EXPECT_TRUE(files.has("a")) << "removing from the shelf never touches the file";
}

TEST_F(Store, ClearModes) {
    files.put("a", "");
    files.put("dir/b", "");
    for (const char* mode : {"record", "Delete", ""}) {
        store().add({files.str("a"), files.str("dir")});
        EXPECT_THAT(store().clear(mode), IsEmpty()) << mode;
        EXPECT_THAT(onDisk(), IsEmpty());
        EXPECT_THAT(trashed, IsEmpty()) << mode << " must not touch files";
    }
    store().add({files.str("a"), files.str("dir")});
    std::filesystem::remove(files / "a");  // gone meanwhile: the Trash fails for it, the rest goes on
    EXPECT_THAT(store().clear("delete"), IsEmpty());
    EXPECT_THAT(trashed, ElementsAre(files.str("dir"), files.str("a")));
    EXPECT_FALSE(files.has("dir"));
    EXPECT_THAT(onDisk(), IsEmpty());
}

TEST_F(Store, ACorruptListReadsEmptyAndIsReplacedByTheNextChange) {
    files.put("a", "");
    const char* corrupt[] = {
        "{not json",
        R"({"id":"1"})",
        R"([{"id":"1","name":"a","path":"/a","size":0,"ext":"","isDir":false}])",  // no "added"
    };
    for (const char* text : corrupt) {
        data.put("shelf.json", text);
        EXPECT_THAT(store().list(), IsEmpty()) << text;
        EXPECT_EQ(data.read("shelf.json"), text) << "a list that reads empty is not rewritten";
    }
    store().add({files.str("a")});
    EXPECT_THAT(paths(onDisk()), ElementsAre(files.str("a")));
}

TEST_F(Store, ConcurrentAddsLoseNothing) {
    for (int i = 0; i < 40; ++i) files.put("f" + std::to_string(i), "");
    ShelfStore& shared = store();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, &shared, t] {
            for (int i = t; i < 40; i += 4) shared.add({files.str("f" + std::to_string(i))});
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(onDisk().size(), 40u);
}

TEST(ShelfExtension, AfterTheLastDotLowerCased) {
    EXPECT_EQ(extensionOf("Report.PDF"), "pdf");
    EXPECT_EQ(extensionOf("noext"), "");
    EXPECT_EQ(extensionOf("trailing."), "");
    EXPECT_EQ(extensionOf("Ünïcode.ÄÖ"), "äö");
}

}  // namespace
}  // namespace shelf
