// The note methods on single notes, through the real backend process.
#include "NoteShell.h"

#include "NoteKit/NoteTypes.h"
#include "ZentProto/RecordCodec.h"
#include "ZentTesting/WaitUntil.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace note::testing {
namespace {

using namespace std::chrono_literals;
using zent::JSONValue;
using ::testing::HasSubstr;

using NoteBackend = NoteShell;

NoteDoc doc(const JSONValue& value) { return zent::decode<NoteDoc>(value); }

TEST_F(NoteBackend, StartsInTheDataFolderAndServesWindowOneWithoutParameters) {
    start();
    // The ready line is looked for on stderr, since the backend's stdout carries its messages.
    EXPECT_TRUE(shell->backend().waitForStderr("[note] 就绪:存储目录 " + notes.string() + "\n", 5s))
        << shell->backend().stderrText();
    EXPECT_EQ(call("note.storageDir"), JSONValue(notes.string()));
    EXPECT_TRUE(call("mod.wake").isNull());

    // The parameters are a bare null here, so neither "win" nor "id" is found and windowId falls
    // through to 1.
    NoteDoc first = doc(shell->request("note.load", JSONValue()));
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.title, defaultNote(1));
    EXPECT_EQ(first.path, (notes / defaultNote(1)).string());
    EXPECT_EQ(first.markdown, "");
    EXPECT_FALSE(first.collapsed);
    EXPECT_FALSE(first.expandedW || first.expandedH);
    // Opening a note creates no file and no binding.
    EXPECT_FALSE(fs::exists(first.path));
    EXPECT_FALSE(fs::exists(notes / "note_names.json"));
    // The second name has to give the same record, and reading twice must not change anything.
    EXPECT_EQ(doc(call("note.read")), first);
}

// The window is read off the loaded note, so the table covers windowId and the store's folding
// together: "note-0" leaves windowId as 0 and "note--4" as -4, yet both load window 1.
TEST_F(NoteBackend, TheWindowComesFromWinThenIdThenDefaultsToOne) {
    start();
    struct Case {
        const char* label;
        JSONValue params;
        std::int64_t window;
    };
    // The rows go from the "win" forms to the "id" forms. An "id" counts only when "win" is not
    // text, and 4.0 passes as the integer 4 while 4.5 does not.
    const Case cases[] = {
        {"note-3", params({{"win", "note-3"}}), 3},
        {"note-+7", params({{"win", "note-+7"}}), 7},
        {"note", params({{"win", "note"}}), 1},
        {"Note-3", params({{"win", "Note-3"}}), 1},
        {"note- alone", params({{"win", "note-"}}), 1},
        {"note-x", params({{"win", "note-x"}}), 1},
        {"note-3a", params({{"win", "note-3a"}}), 1},
        {"note- 3", params({{"win", "note- 3"}}), 1},
        {"out of range", params({{"win", "note-99999999999999999999"}}), 1},
        {"note-0 reaches the store as window 1", params({{"win", "note-0"}}), 1},
        {"note--4 likewise", params({{"win", "note--4"}}), 1},
        {"win is text, id ignored", params({{"win", "other"}, {"id", 6}}), 1},
        {"win not text, id 5", params({{"win", 5}, {"id", 5}}), 5},
        {"id 4.0", params({{"id", 4.0}}), 4},
        {"id 4.5", params({{"id", 4.5}}), 1},
        {"id 1", params({{"id", 1}}), 1},
        {"id -3", params({{"id", -3}}), 1},
        {"id as text", params({{"id", "5"}}), 1},
        {"parameters not an object", JSONValue::array({1, 2}), 1},
    };
    for (const Case& c : cases) {
        NoteDoc loaded = doc(shell->request("note.load", c.params));
        EXPECT_EQ(loaded.id, c.window) << c.label;
        // The default title depends on the window number, so a load that returned the right id
        // with another window's note would fail here.
        EXPECT_EQ(loaded.title, defaultNote(static_cast<int>(c.window))) << c.label;
    }
}

TEST_F(NoteBackend, SaveAndWriteGoToTheWindowOrToAPathInsideTheStorageFolder) {
    start();
    EXPECT_EQ(call("note.save", params({{"win", "note-2"}, {"markdown", "# 二"}})), JSONValue(true));
    EXPECT_EQ(slurp(notes / defaultNote(2)), "# 二");
    // An empty path means the window's own note.
    EXPECT_EQ(call("note.write", params({{"path", ""}, {"markdown", "一"}})), JSONValue(true));
    // Neither this load nor the write above names a window, so both mean window 1.
    EXPECT_EQ(doc(call("note.load")).markdown, "一");

    // The folder in this path does not exist yet; the write has to create it along with the file.
    EXPECT_EQ(call("note.write", params({{"path", (notes / "新建/子.md").string()}, {"markdown", "x"}})), JSONValue(true));
    EXPECT_EQ(slurp(notes / "新建/子.md"), "x");
    // Refused paths answer false and write nothing.
    for (const fs::path& refused : {notes / "a.txt", root / "outside.md", notes / "../escape.md"}) {
        // Each path is refused on a ground of its own: the wrong extension, a place beside the
        // storage folder, and a ".." that climbs out of it.
        EXPECT_EQ(call("note.write", params({{"path", refused.string()}, {"markdown", "x"}})), JSONValue(false))
            << refused;
        EXPECT_FALSE(fs::exists(refused)) << refused;
    }
    // A link inside the folder must not carry a write outside it.
    fs::create_directories(root / "elsewhere");
    // Read as text, the path below lies inside the storage folder; only following the link shows
    // that it leads out.
    fs::create_directory_symlink(root / "elsewhere", notes / "link");
    EXPECT_EQ(call("note.write", params({{"path", (notes / "link/new/x.md").string()}, {"markdown", "x"}})),
              JSONValue(false));
    // "new" is the parent the write would have to create, so its absence shows that the refusal
    // came before any folder was made.
    EXPECT_FALSE(fs::exists(root / "elsewhere/new"));
}

TEST_F(NoteBackend, MissingOrMistypedRequiredStringsFailWithInvalidParams) {
    start();
    // The file exists so that the renameFile row without a name can fail only on the name, and so
    // that the end of the test can see it unchanged.
    spit(notes / "a.md", "a");
    struct Case {
        const char* method;
        JSONValue params;
        const char* message;
    };
    // Absent, null, number and boolean values all count as missing. The two renameFile rows also
    // fix the order: with nothing given, the path is the one reported.
    const Case cases[] = {
        {"note.write", JSONValue(), "缺少 markdown"},
        {"note.save", params({{"markdown", 3}}), "缺少 markdown"},
        {"note.saveImage", params({{"dataUrl", JSONValue()}}), "缺少 dataUrl"},
        {"note.rename", params({{"win", "note"}}), "缺少 name"},
        {"note.delete", params({{"path", false}}), "缺少 path"},
        {"note.renameFile", JSONValue(), "缺少 path"},
        {"note.renameFile", params({{"path", (notes / "a.md").string()}}), "缺少 name"},
        {"note.setFile", params({{"id", 2}}), "缺少 path"},
        {"note.createFromText", params({{"source", "x"}}), "缺少 text"},
    };
    for (const Case& c : cases) {
        // The message is compared whole, because it names the key the caller has to supply.
        zent::RPCError error = failure(c.method, c.params);
        EXPECT_EQ(error.code, -32602) << c.method;
        EXPECT_EQ(error.message, c.message) << c.method;
    }
    // None of them reached the store.
    EXPECT_EQ(slurp(notes / "a.md"), "a");
    EXPECT_FALSE(fs::exists(notes / "note_names.json"));
    // createFromText throws on the missing text before it gets to its event.
    EXPECT_TRUE(shell->emits("open").empty());
}

TEST_F(NoteBackend, RenameNewAndSetFileBindTheWindowForToday) {
    start();
    // Saving first puts a file under the default name, so the rename has something to move and the
    // old name can be seen to vanish.
    call("note.save", params({{"markdown", "正文"}}));
    NoteDoc renamed = doc(call("note.rename", params({{"win", "note"}, {"name", " 计划: 周一?.md "}})));
    // The outer blanks go, ":" and "?" each become "-", and the extension already typed is not
    // added a second time.
    EXPECT_EQ(renamed.title, "计划- 周一-.md");
    EXPECT_EQ(renamed.markdown, "正文");
    EXPECT_FALSE(fs::exists(notes / defaultNote(1)));
    // A later load, which names no window, must find the note under its new name.
    EXPECT_EQ(doc(call("note.load")).path, (notes / "计划- 周一-.md").string());

    NoteDoc fresh = doc(call("note.newInPlace", params({{"win", "note-2"}})));
    EXPECT_EQ(fresh.id, 2);
    EXPECT_EQ(fresh.title, "未命名.md");
    NoteDoc second = doc(call("note.create", params({{"win", "note-2"}})));
    // The first new note took the plain name, so this one gets "-2". The window moves on to it,
    // and the earlier file stays on disk.
    EXPECT_EQ(second.title, "未命名-2.md");
    EXPECT_TRUE(fs::exists(notes / "未命名.md") && fs::exists(notes / "未命名-2.md"));
    EXPECT_EQ(doc(call("note.load", params({{"win", "note-2"}}))).title, "未命名-2.md");

    spit(notes / "项目/甲.md", "甲的内容");
    NoteDoc bound = doc(call("note.setFile", params({{"win", "note-3"}, {"path", (notes / "项目/甲.md").string()}})));
    EXPECT_EQ(bound.markdown, "甲的内容");
    // Binding changes the note a window shows, not the window's id.
    EXPECT_EQ(bound.id, 3);
    // Refused bindings answer null and leave the window where it was.
    spit(root / "outside.md", "x");
    spit(notes / "b.txt", "x");
    // In turn: outside the storage folder, not a note by extension, a folder, and a file that does
    // not exist.
    for (const fs::path& refused : {root / "outside.md", notes / "b.txt", notes / "项目", notes / "missing.md"}) {
        EXPECT_TRUE(call("note.setFile", params({{"win", "note-3"}, {"path", refused.string()}})).isNull()) << refused;
    }
    // Still the note bound before the four refusals.
    EXPECT_EQ(doc(call("note.load", params({{"win", "note-3"}}))).title, "甲.md");
}

TEST_F(NoteBackend, RenameFileMovesWithoutReplacingAndRepointsTheWindows) {
    start();
    spit(notes / "旧.md", "old");
    spit(notes / "占用.md", "taken");
    // Window 4 is bound to the file first, so the test can see the window follow when the file
    // gets its new name.
    call("note.setFile", params({{"win", "note-4"}, {"path", (notes / "旧.md").string()}}));

    JSONValue moved = call("note.renameFile", params({{"path", (notes / "旧.md").string()}, {"name", "占用"}}));
    // The wanted name is taken, so the file becomes "占用-2.md" and the answer is the path really
    // used. Callers must go on with that path, not with the name they asked for.
    EXPECT_EQ(moved, JSONValue((notes / "占用-2.md").string()));
    EXPECT_EQ(slurp(notes / "占用.md"), "taken");
    EXPECT_EQ(slurp(notes / "占用-2.md"), "old");
    EXPECT_EQ(doc(call("note.load", params({{"win", "note-4"}}))).title, "占用-2.md");

    // The file moved away above, so its old path now names nothing.
    EXPECT_TRUE(call("note.renameFile", params({{"path", (notes / "旧.md").string()}, {"name", "x"}})).isNull());
    EXPECT_TRUE(call("note.renameFile", params({{"path", (root / "x.md").string()}, {"name", "y"}})).isNull());
}

TEST_F(NoteBackend, DeleteMovesTheNoteToTheTrashOfXdgDataHome) {
    start();
    // The note sits in a subfolder, but the trash keeps it directly under "files" by its bare
    // name.
    spit(notes / "日记/要删的.md", "bye");
    spit(notes / "keep.txt", "x");
    spit(root / "outside.md", "x");

    EXPECT_EQ(call("note.delete", params({{"path", (notes / "日记/要删的.md").string()}})), JSONValue(true));
    EXPECT_FALSE(fs::exists(notes / "日记/要删的.md"));
    EXPECT_EQ(slurp(xdg / "Trash/files/要删的.md"), "bye");
    std::string info = slurp(xdg / "Trash/info/要删的.md.trashinfo");
    EXPECT_THAT(info, ::testing::StartsWith("[Trash Info]\nPath="));
    // The path is stored percent-encoded, byte by byte in UTF-8: E8 A6 81 is 要, E5 88 A0 is 删 and
    // E7 9A 84 is 的.
    EXPECT_THAT(info, HasSubstr("%E8%A6%81%E5%88%A0%E7%9A%84.md"));
    EXPECT_THAT(info, HasSubstr("DeletionDate="));

    for (const fs::path& refused : {notes / "keep.txt", root / "outside.md", notes / "日记", notes / "gone.md"}) {
        EXPECT_EQ(call("note.delete", params({{"path", refused.string()}})), JSONValue(false)) << refused;
    }
    // A false answer must also mean that nothing moved, including the folder, which lies inside
    // the storage folder but is no note.
    EXPECT_TRUE(fs::exists(notes / "keep.txt") && fs::exists(root / "outside.md") && fs::exists(notes / "日记"));
}

TEST_F(NoteBackend, FramesFollowCollapseAndExpandAndReachTheLoadedNote) {
    start();
    // A window without a stored frame answers null, not a default frame.
    EXPECT_TRUE(call("note.frameGet", params({{"win", "note-2"}})).isNull());
    // A frame with a side missing touches nothing.
    EXPECT_TRUE(call("note.frameChanged", params({{"win", "note-2"}, {"x", 1}, {"y", 2}, {"w", 600}})).isNull());
    EXPECT_FALSE(fs::exists(notes / "floating_note_frame_2.json"));

    call("note.frameChanged", params({{"win", "note-2"}, {"x", 10}, {"y", 20}, {"w", 600}, {"h", 400}}));
    // Compared as text, so the key order counts too. While the window is expanded, its own size is
    // recorded as the expanded size as well.
    EXPECT_EQ(slurp(notes / "floating_note_frame_2.json"),
              R"({"x":10,"y":20,"w":600,"h":400,"collapsed":false,"expandedW":600,"expandedH":400})");
    // Collapsing: the short frame, then the state; the expanded size survives.
    call("note.frameChanged", params({{"win", "note-2"}, {"x", 10}, {"y", 20}, {"w", 600}, {"h", 34}}));
    // The short frame arrives while the window still counts as expanded. The height of 34 must not
    // replace the stored 400, or expanding again would give a window as flat as its title.
    call("note.saveUiState", params({{"win", "note-2"}, {"collapsed", true}}));
    EXPECT_EQ(zent::decode<NoteFrame>(call("note.frameGet", params({{"win", "note-2"}}))),
              (NoteFrame{10, 20, 600, 34, true, 600, 400}));
    // The loaded note repeats the collapsed state and expanded size from the frame, so a window
    // can be restored from the load alone.
    NoteDoc loaded = doc(call("note.load", params({{"win", "note-2"}})));
    EXPECT_TRUE(loaded.collapsed);
    EXPECT_EQ(loaded.expandedW, 600);
    EXPECT_EQ(loaded.expandedH, 400);

    // "true" as text is no boolean: a fresh window stores the expanded default.
    call("note.saveUiState", params({{"win", "note-5"}, {"collapsed", "true"}}));
    EXPECT_EQ(zent::decode<NoteFrame>(call("note.frameGet", params({{"win", "note-5"}}))),
              (NoteFrame{60, 60, 560, 420, false, std::nullopt, std::nullopt}));
    call("note.saveUiState", params({{"win", "note-6"}, {"collapsed", true}, {"expandedW", 500.0}}));
    // A window that first becomes known as collapsed starts at 280 by 34, not 560 by 420. The
    // 500.0 is taken as the integer 500, and the height that was not sent stays empty.
    EXPECT_EQ(zent::decode<NoteFrame>(call("note.frameGet", params({{"win", "note-6"}}))),
              (NoteFrame{60, 60, 280, 34, true, 500, std::nullopt}));
}

TEST_F(NoteBackend, PastedImagesLandInTheImagesFolderWithALinkFromTheNote) {
    start();
    const std::string png = "\x89PNG\r\n\x1a\n";
    // The base64 text has a line break in its middle, which the decoder has to skip for the file
    // to match `png`.
    const std::string url = "data:image/png;base64,iVBORw0K\nGgo=";
    JSONValue top = call("note.saveImage", params({{"dataUrl", url}}));
    ASSERT_TRUE(top.stringValue());
    // After the time stamp come the window and a running number. The next image, from window 3,
    // ends in 1, so the number is not counted per window.
    EXPECT_THAT(*top.stringValue(), ::testing::MatchesRegex("images/[0-9-]+-note1-0\\.png"));
    EXPECT_EQ(slurp(notes / *top.stringValue()), png);

    JSONValue nested = call("note.saveImage", params({{"win", "note-3"},
                                                      {"dataUrl", "data:image/JPEG;base64,iVBORw0KGgo="},
                                                      {"notePath", (notes / "a/b/x.md").string()}}));
    // The note named by "notePath" lies two folders down, so its link climbs two levels before it
    // enters "images".
    ASSERT_TRUE(nested.stringValue());
    // "JPEG" is not "jpeg": the header test is case-sensitive.
    EXPECT_THAT(*nested.stringValue(), ::testing::MatchesRegex("\\.\\./\\.\\./images/[0-9-]+-note3-1\\.png"));
    // Folding the ".." by text finds the image even if "a/b" is not on disk; walking the path
    // would need those folders.
    EXPECT_TRUE(fs::exists((notes / "a/b" / *nested.stringValue()).lexically_normal()));

    EXPECT_TRUE(call("note.saveImage", params({{"dataUrl", "no comma at all"}})).isNull());
    // A data URL without payload stores nothing: no 0-byte image behind a link.
    EXPECT_TRUE(call("note.saveImage", params({{"dataUrl", "data:image/png;base64,"}})).isNull());
    std::size_t images = 0;
    for (const auto& entry : fs::directory_iterator(notes / "images")) images += entry.file_size() > 0;
    // This counts only files with content, and the next loop rules out empty ones; together they
    // mean exactly two files.
    EXPECT_EQ(images, 2u);
    for (const auto& entry : fs::directory_iterator(notes / "images")) EXPECT_GT(entry.file_size(), 0u) << entry.path();
}

TEST_F(NoteBackend, OpenDirLeavesTheFileManagerInASessionOfItsOwn) {
    // A stand-in opener that tells its pid and session, then lives on a little.
    const fs::path bin = root / "bin";
    const fs::path report = root / "opened";
    fs::create_directories(bin);
    // The script writes its pid, its session (the sixth field of its stat line) and the folder it
    // was given. It renames the finished report into place, so the wait below cannot see half a
    // line.
    spit(bin / "xdg-open",
         "#!/bin/sh\n"
         "echo \"$$ $(cut -d' ' -f6 /proc/$$/stat) $1\" > " + report.string() + ".tmp\n"
         "mv " + report.string() + ".tmp " + report.string() + "\n"
         "sleep 0.2\n");
    // The script has to be executable to be found and started as a program.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    zent::shell::FakeShell::Options options;
    options.executable = fs::path(ZENT_BIN_DIR) / "zent-mod-note";
    options.dataDir = data;
    options.environment["XDG_DATA_HOME"] = xdg.string();
    options.environment["PATH"] = bin.string() + ":" + std::getenv("PATH");
    shell = std::make_unique<zent::shell::FakeShell>(std::move(options));
    EXPECT_TRUE(call("note.openDir").isNull());
    // The answer above does not wait for the opener, so the report may come later.
    ASSERT_TRUE(zent::testing::waitUntil([&] { return fs::exists(report); }));
    std::istringstream line(slurp(report));
    long pid = 0, session = 0;
    std::string folder;
    line >> pid >> session >> folder;
    EXPECT_EQ(folder, notes.string());
    // Its own session leader: the backend's end, or any signal to its group, spares it.
    EXPECT_EQ(session, pid);
    // Reaped once it ends, never killed: no zombie stays behind.
    auto gone = [pid] { return !fs::exists("/proc/" + std::to_string(pid)); };
    // A process that has ended but not been reaped keeps its /proc entry, so only a completed
    // waitpid makes the entry vanish. On failure the stat line shows the state it is stuck in.
    EXPECT_TRUE(zent::testing::waitUntil(gone)) << slurp("/proc/" + std::to_string(pid) + "/stat");
}

TEST_F(NoteBackend, TheStorageFolderFollowsTheSettings) {
    const fs::path chosen = root / "我的笔记";
    start(settingsWithSaveDir(chosen.string()));
    EXPECT_EQ(call("note.storageDir"), JSONValue(chosen.string()));
    // Loaded before the folder changes; its path is used again after the change.
    NoteDoc early = doc(call("note.load"));
    EXPECT_EQ(early.path, (chosen / defaultNote(1)).string());

    const fs::path other = root / "other";
    // The running backend takes the new folder over without a restart.
    EXPECT_TRUE(call("mod.settingsChanged", settingsWithSaveDir(other.string())).isNull());
    EXPECT_EQ(call("note.storageDir"), JSONValue(other.string()));
    EXPECT_EQ(doc(call("note.load")).path, (other / defaultNote(1)).string());
    // A note handed out before the change may still be saved where it lives.
    EXPECT_EQ(call("note.write", params({{"path", early.path}, {"markdown", "kept"}})), JSONValue(true));
    EXPECT_EQ(slurp(early.path), "kept");

    // Settings without the module's part fall back to the data folder; so does a blank or
    // mistyped folder.
    for (const JSONValue& settings : {JSONValue(zent::JSONObject()), settingsWithSaveDir("   "),
                                      params({{"moduleSettings", params({{"note", params({{"saveDir", 3}})}})}})}) {
        // Sets the other folder again before each case. Otherwise the first fallback would leave
        // the data folder in place, and the later cases would pass without doing anything.
        call("mod.settingsChanged", settingsWithSaveDir(other.string()));
        call("mod.settingsChanged", settings);
        EXPECT_EQ(call("note.storageDir"), JSONValue(notes.string())) << settings.compactString();
    }
}

TEST_F(NoteBackend, StartClearsTemporariesOfSavesThatWereKilled) {
    const fs::path chosen = root / "chosen";
    // The child exits at once and is waited for, which yields the pid of a process that has surely
    // ended.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = "-" + std::to_string(gone) + "-5e1f";
    // The leftovers lie in both folders the start sweeps, the storage folder and the data folder,
    // and one is in a subfolder.
    const std::vector<fs::path> stale = {chosen / (".a.md.tmp" + dead), chosen / ("sub/.b.md.tmp" + dead),
                                         notes / (".note_names.json.tmp" + dead)};
    // Named after the test's own process, which is alive during the sweep, so it looks like a save
    // still under way.
    const fs::path live = chosen / (".a.md.tmp-" + std::to_string(::getpid()) + "-5e1f");
    for (const fs::path& file : stale) spit(file, "half");
    spit(live, "half");
    spit(chosen / "a.md", "kept");
    start(settingsWithSaveDir(chosen.string()));
    // The sweep runs before the methods exist, so an answered call means it is finished and the
    // files can be checked.
    EXPECT_EQ(call("note.storageDir"), JSONValue(chosen.string()));
    for (const fs::path& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(live)) << "its writer still runs";
    EXPECT_EQ(slurp(chosen / "a.md"), "kept");
}

TEST_F(NoteBackend, ANoteThatCannotBeReadFailsTheLoadInsteadOfReadingEmpty) {
    start();
    // A folder where the note should be: reading it fails with something other than "missing".
    fs::create_directories(notes / defaultNote(1));
    // A missing note loads as empty text, so an unreadable one must fail instead, or the window
    // could not tell the two apart.
    zent::RPCError error = failure("note.load", JSONValue());
    EXPECT_EQ(error.code, -32603);
    EXPECT_THAT(error.message, HasSubstr("无法读取笔记"));
}

}  // namespace
}  // namespace note::testing
