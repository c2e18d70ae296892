// Listing pages kept per folder: every change of the folder's names shows on the next request.
#include "lanshare/Core/ListingCache.h"

#include "lanshare/Core/IndexPage.h"

#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

namespace lanshare {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Sets the folder's modification time an hour and `step` seconds back: long enough ago for a
// page to be kept, and different for every step, as real changes made apart would be.
void settle(const std::filesystem::path& folder, int step) {
    const timespec past{std::time(nullptr) - 3600 + step, 0};
    const timespec times[2] = {past, past};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST(ListingCache, ANameAddedRemovedOrRenamedShowsOnTheNextPage) {
    testing::TempFolder share;
    share.put("a.txt", "a");
    share.put("sub/inner.txt", "i");
    const SharedFolder folder(share.path());
    ListingCache cache;
    settle(share.path(), 0);
    settle(share / "sub", 0);
    EXPECT_THAT(cache.page(folder, ""), HasSubstr("a.txt"));
    EXPECT_THAT(cache.page(folder, "sub"), HasSubstr("inner.txt"));

    struct Change {
        const char* what;
        std::function<void()> make;
        const char* shown;
        const char* gone;
    };
    const Change changes[] = {
        {"added", [&] { share.put("b.txt", "b"); }, "b.txt", ""},
        {"removed", [&] { std::filesystem::remove(share / "a.txt"); }, "b.txt", "a.txt"},
        {"renamed", [&] { std::filesystem::rename(share / "b.txt", share / "c.txt"); }, "c.txt", "b.txt"},
    };
    int step = 1;
    for (const Change& change : changes) {
        change.make();
        settle(share.path(), step++);
        const std::string page = cache.page(folder, "");
        EXPECT_EQ(page, indexPage(folder, "")) << change.what;
        EXPECT_THAT(page, HasSubstr(change.shown)) << change.what;
        if (*change.gone) {
            EXPECT_THAT(page, Not(HasSubstr(change.gone))) << change.what;
        }
    }
    // Each folder has its own page.
    EXPECT_THAT(cache.page(folder, "sub"), HasSubstr("inner.txt"));
}

TEST(ListingCache, APageIsMadeOnceWhileItsFolderStaysAsItWas) {
    testing::TempFolder share;
    share.put("a.txt", "a");
    const SharedFolder folder(share.path());
    ListingCache cache;
    settle(share.path(), 0);
    const std::string first = cache.page(folder, "");
    EXPECT_EQ(cache.page(folder, ""), first);
    EXPECT_EQ(cache.page(folder, "/"), first) << "the same folder however it is named";
    EXPECT_EQ(cache.pagesMade(), 1u);
}

// Writing into a file leaves the folder's times alone, and so does a change to what a link
// reaches in another folder; what the page shows still follows.
TEST(ListingCache, AFileWrittenInPlaceOrALinksTargetChangedElsewhereShowsOnTheNextPage) {
    testing::TempFolder share;
    share.put("grows.txt", "a");
    share.put("other/target", "t");
    std::filesystem::create_symlink("other/target", share / "link");
    const SharedFolder folder(share.path());
    ListingCache cache;
    settle(share.path(), 0);
    cache.page(folder, "");
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"appended", [&] { share.put("grows.txt", std::string(300'000, 'x')); }},
        {"target now a folder", [&] {
             std::filesystem::remove(share / "other/target");
             std::filesystem::create_directory(share / "other/target");
         }},
        {"target gone", [&] { std::filesystem::remove(share / "other/target"); }},
    };
    for (const Change& change : changes) {
        change.make();
        settle(share.path(), 0);
        EXPECT_EQ(cache.page(folder, ""), indexPage(folder, "")) << change.what;
    }
    EXPECT_THAT(cache.page(folder, ""), HasSubstr("293 KB"));
    EXPECT_THAT(cache.page(folder, ""), Not(HasSubstr("link")));
}

TEST(ListingCache, AFolderChangedJustNowIsReadAgainEvenWithTheSameTimes) {
    testing::TempFolder share;
    share.put("a.txt", "a");
    const SharedFolder folder(share.path());
    ListingCache cache;
    // Changed a moment ago: a change in the same clock tick would leave the times as they are.
    EXPECT_THAT(cache.page(folder, ""), HasSubstr("a.txt"));
    struct stat before {};
    ASSERT_EQ(::stat(share.path().c_str(), &before), 0);
    share.put("b.txt", "b");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, share.path().c_str(), times, 0), 0);
    EXPECT_THAT(cache.page(folder, ""), HasSubstr("b.txt"));
}

}  // namespace
}  // namespace lanshare
