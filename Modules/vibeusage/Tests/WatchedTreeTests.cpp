// Log folders followed through inotify: a listing reflects what events reported, without
// walking the folders again.
#include "vibeusage/Core/LogTree.h"

#include "FixtureHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>

namespace vibeusage {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FixtureHome;

class WatchedTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.watch());
    }
    std::vector<LogFile> listing() {
        std::vector<LogFile> files;
        tree.list(home / ".claude/projects", home.path(), 0, files);
        return files;
    }
    LogFile file(const std::string& relative, std::uint64_t size) {
        return {(home / (".claude/projects/" + relative)).string(), size};
    }

    FixtureHome home;
    LogTree tree;
};

TEST_F(WatchedTree, EventsAloneBringWritesNewFoldersAndRemovals) {
    home.put(".claude/projects/p/a.jsonl", "1\n");
    EXPECT_THAT(listing(), ElementsAre(file("p/a.jsonl", 2)));
    EXPECT_TRUE(tree.watched());

    home.append(".claude/projects/p/a.jsonl", "22\n");
    EXPECT_THAT(listing(), ElementsAre(file("p/a.jsonl", 2))) << "no walk: only reported changes are looked at";
    EXPECT_TRUE(tree.drain());
    EXPECT_THAT(listing(), ElementsAre(file("p/a.jsonl", 5)));

    // A new project with a sub-agent's log further down, and a file that is no log.
    home.put(".claude/projects/q/s/subagents/b.jsonl", "333\n");
    EXPECT_TRUE(tree.drain());
    EXPECT_THAT(listing(), ElementsAre(file("p/a.jsonl", 5), file("q/s/subagents/b.jsonl", 4)));
    home.put(".claude/projects/q/notes.txt", "x");
    EXPECT_FALSE(tree.drain()) << "nothing a scan would read";
    // Written into the new folders after they were first listed.
    home.append(".claude/projects/q/s/subagents/b.jsonl", "4\n");
    home.put(".claude/projects/q/s/c.jsonl", "55\n");
    EXPECT_TRUE(tree.drain());
    EXPECT_THAT(listing(), ElementsAre(file("p/a.jsonl", 5), file("q/s/c.jsonl", 3), file("q/s/subagents/b.jsonl", 6)));

    std::filesystem::remove(home / ".claude/projects/p/a.jsonl");
    std::filesystem::remove_all(home / ".claude/projects/q/s/subagents");
    EXPECT_TRUE(tree.drain());
    EXPECT_THAT(listing(), ElementsAre(file("q/s/c.jsonl", 3)));
}

TEST_F(WatchedTree, AMissingRootIsWaitedForOnTheWayToIt) {
    EXPECT_THAT(listing(), IsEmpty());
    EXPECT_TRUE(tree.watched()) << "its arrival is an event";
    home.put(".claude/settings.json", "{}");
    EXPECT_TRUE(tree.drain()) << "a step on the way";
    EXPECT_THAT(listing(), IsEmpty());
    home.put(".claude/settings.json", "{\"a\":1}");
    EXPECT_FALSE(tree.drain()) << "beside the way";
    home.put(".claude/projects/p/a.jsonl", "1\n");
    EXPECT_TRUE(tree.drain());
    EXPECT_THAT(listing(), ElementsAre(file("p/a.jsonl", 2)));

    // Removed and made anew.
    std::filesystem::remove_all(home / ".claude");
    home.put(".claude/projects/r/c.jsonl", "333\n");
    EXPECT_TRUE(tree.drain());
    EXPECT_THAT(listing(), ElementsAre(file("r/c.jsonl", 4)));
}

// Once the root exists the home folder is left alone: files made there wake nobody. A folder on
// the way that is moved away still brings a new listing.
TEST_F(WatchedTree, TheHomeFolderIsWatchedOnlyWhileTheRootIsMissing) {
    home.put(".claude/projects/p/a.jsonl", "1\n");
    EXPECT_THAT(listing(), ElementsAre(file("p/a.jsonl", 2)));
    home.put("notes.txt", "x");
    home.put(".claude/settings.json", "{}");
    pollfd waiting{tree.descriptor(), POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "no event to read";

    std::filesystem::rename(home / ".claude", home / ".claude-old");
    EXPECT_TRUE(tree.drain());
    EXPECT_THAT(listing(), IsEmpty());
    home.put(".claude/projects/r/c.jsonl", "22\n");
    EXPECT_TRUE(tree.drain());
    EXPECT_THAT(listing(), ElementsAre(file("r/c.jsonl", 3)));
}

TEST(UnwatchedTree, ListsByWalkingEachTime) {
    FixtureHome home;
    LogTree tree;
    std::vector<LogFile> files;
    tree.list(home / "logs", home.path(), 0, files);
    EXPECT_THAT(files, IsEmpty());
    EXPECT_FALSE(tree.watched());
    home.put("logs/a/b.jsonl", "1\n");
    tree.list(home / "logs", home.path(), 0, files);
    EXPECT_THAT(files, ElementsAre(LogFile{(home / "logs/a/b.jsonl").string(), 2}));
}

}  // namespace
}  // namespace vibeusage
