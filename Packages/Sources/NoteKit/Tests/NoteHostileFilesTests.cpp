// Files named like notes that are no notes, or too large to be one: each must be answered at
// once, with the right state or error, without reading it whole. Every case runs in a child
// process with a deadline and a measure of its memory, so a regression fails instead of
// hanging the suite or eating the machine.
#include "NoteTestSupport.h"

#include "NoteKit/NoteFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace note {
namespace {

using namespace note::testing;

long maxResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A note at the cap costs about three times its size while it is searched; the address
// sanitizer holds freed blocks back and so needs more. Reading the 1 GiB file whole would
// pass either bound by far.
#if defined(__SANITIZE_ADDRESS__)
#define NOTE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NOTE_UNDER_ASAN 1
#endif
#endif
#ifdef NOTE_UNDER_ASAN
constexpr long growthBoundMiB = 400;
#else
constexpr long growthBoundMiB = 96;
#endif

// The check runs in a child that must finish within ten seconds and grow by less than the
// bound above.
void inBoundedChild(const std::function<std::string()>& check) {
    EXPECT_EXIT(
        {
            ::alarm(10);
            long before = maxResidentKiB();
            std::string failure = check();
            long grown = maxResidentKiB() - before;
            if (grown > growthBoundMiB * 1024) failure += " grew by " + std::to_string(grown / 1024) + " MiB";
            std::fprintf(stderr, "%s\n", failure.empty() ? "ok" : failure.c_str());
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "ok");
}

std::string expectError(const std::function<void()>& operation, const std::string& words) {
    try {
        operation();
    } catch (const NoteError& e) {
        if (std::string(e.what()).find(words) != std::string::npos) return "";
        return std::string("wrong error: ") + e.what();
    }
    return "no error, expected one saying " + words;
}

void makeSparse(const std::string& path, const std::string& head, off_t size) {
    spit(path, head);
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

class HostileFiles : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        std::filesystem::create_directories(notes);
        // A pipe that holds data and stays open for writing: a reader that opens it gets the
        // data and then waits for ever, as on a device that never ends.
        ASSERT_EQ(::mkfifo((root + "/endless").c_str(), 0600), 0);
        writer = ::open((root + "/endless").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, "needle\n", 7), 7);
        ASSERT_EQ(::mkfifo((notes + "/pipe.md").c_str(), 0600), 0);
        ASSERT_EQ(::symlink((root + "/endless").c_str(), (notes + "/device.md").c_str()), 0);
        makeSparse(notes + "/huge.md", "needle\n", off_t(1) << 30);
        makeSparse(notes + "/over.md", "needle\n", maxNoteBytes + 1);
        makeSparse(notes + "/at-cap.md", "needle\n", maxNoteBytes);
        spit(notes + "/plain.md", "a needle here\n");
    }
    void TearDown() override {
        if (writer >= 0) ::close(writer);
        StoreTest::TearDown();
    }
    // Binds window 1 to a file by the name map, as a binding of an earlier, sane file would.
    void bindWindowOne(const std::string& name) {
        spit(notes + "/note_names.json", "{\"" + store->today() + ":1\": \"" + name + "\"}");
    }
    int writer = -1;
};

TEST_F(HostileFiles, TheTreeListsRegularNotesOnlyAndMarksTheOversizedOnes) {
    inBoundedChild([this]() -> std::string {
        std::string listed;
        for (const NoteTreeNode& node : store->tree()) listed += node.name + (node.tooLarge ? "(too large) " : " ");
        return listed == "at-cap.md huge.md(too large) over.md(too large) plain.md " ? "" : "listed " + listed;
    });
}

TEST_F(HostileFiles, SearchSkipsWhatIsNoNoteAndReadsANoteAtTheCap) {
    inBoundedChild([this]() -> std::string {
        std::string found;
        for (const NoteSearchHit& hit : store->search("needle")) found += hit.name + ":" + hit.snippet + " ";
        return found == "at-cap.md:needle plain.md:a needle here " ? "" : "found " + found;
    });
}

TEST_F(HostileFiles, OpeningOneGivesAClearErrorAndBindsNothing) {
    struct Case {
        const char* name;
        const char* words;  // none: refused as a file outside the notes folder
    };
    const Case cases[] = {
        {"pipe.md", "不是普通文件"},
        {"device.md", nullptr},
        {"over.md", "过大"},
        {"huge.md", "过大"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inBoundedChild([&]() -> std::string {
            std::string path = notes + "/" + c.name;
            std::string failure;
            if (c.words)
                failure = expectError([&] { store->setFile(2, path); }, c.words);
            else if (store->setFile(2, path))
                failure = "opened";
            if (std::filesystem::exists(notes + "/note_names.json")) failure += " bound the window";
            return failure;
        });
    }
}

TEST_F(HostileFiles, AWindowAlreadyBoundToOneFailsPromptlyWhereverItReads) {
    struct Case {
        const char* name;
        const char* words;
    };
    const Case cases[] = {{"pipe.md", "不是普通文件"}, {"device.md", "不是普通文件"}, {"huge.md", "过大"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bindWindowOne(c.name);
        inBoundedChild([&]() -> std::string {
            std::string failure = expectError([&] { store->load(1); }, c.words);
            failure += expectError([&] { store->appendText("x", "test"); }, c.words);
            if (store->read(notes + "/" + c.name)) failure += " read() gave text";
            if (store->write(notes + "/" + c.name, "new", std::string("any revision"))) failure += " wrote over it";
            return failure;
        });
    }
}

TEST_F(HostileFiles, AnAppendThatWouldPassTheCapIsRefused) {
    makeSparse(notes + "/full.md", "start\n", maxNoteBytes - 4);
    bindWindowOne("full.md");
    inBoundedChild([&]() -> std::string {
        std::string failure = expectError([&] { store->appendText("more than four bytes", "test"); }, "过大");
        if (std::filesystem::file_size(notes + "/full.md") != static_cast<std::uintmax_t>(maxNoteBytes - 4)) failure += " changed";
        return failure;
    });
}

}  // namespace
}  // namespace note
