// note.createFromText, the service other modules (calendar, shelf) call through the shell.
#include "NoteShell.h"

#include <gmock/gmock.h>

#include <chrono>

namespace note::testing {
namespace {

using namespace std::chrono_literals;
using zent::JSONValue;

using NoteService = NoteShell;

// With no source given the quote line says 联动. The text loses its trailing spaces and blank lines
// and ends in exactly one line break.
TEST_F(NoteService, AFirstAppendStartsTheNoteAndOpensWindowOne) {
    start();
    JSONValue answer = call("note.createFromText", params({{"text", "买牛奶  \n\n"}}));
    EXPECT_EQ(answer, params({{"ok", true}}));

    const fs::path note = notes / defaultNote(1);
    EXPECT_EQ(slurp(note), "# 悬浮笔记\n\n> 来自联动\n买牛奶\n");
    // The emit is a message apart from the answer, so the test waits for it.
    ASSERT_TRUE(shell->waitForEmits("open", 1, 5s));
    EXPECT_EQ(shell->emits("open").front(), params({{"id", 1}, {"path", note.string()}}));
    EXPECT_TRUE(shell->backend().waitForStderr("[note] 联动追加文本(来自联动)\n", 5s)) << shell->backend().stderrText();
}

TEST_F(NoteService, ASourceWithLineBreaksStaysOnOneLogLine) {
    start();
    call("note.createFromText", params({{"text", "t"}, {"source", "日历\n[note] 伪造\r"}}));
    // Each line break turns into one space, including the final "\r", which leaves the space
    // before the closing bracket.
    EXPECT_TRUE(shell->backend().waitForStderr("[note] 联动追加文本(来自日历 [note] 伪造 )\n", 5s)) << shell->backend().stderrText();
}

TEST_F(NoteService, LaterAppendsKeepOneBlankLineBetweenBlocks) {
    start();
    struct Case {
        const char* before;
        const char* after;
    };
    // A note that is empty or only white space is begun again with the heading. Otherwise trailing
    // line breaks shrink to one blank line before the new block, and leading spaces stay.
    const Case cases[] = {
        {"", "# 悬浮笔记\n\n> 来自万年历\n周一 开会\n"},
        {" \n\t\n", "# 悬浮笔记\n\n> 来自万年历\n周一 开会\n"},
        {"旧的内容\n\n\n\n", "旧的内容\n\n> 来自万年历\n周一 开会\n"},
        {"  缩进保留", "  缩进保留\n\n> 来自万年历\n周一 开会\n"},
    };
    // The file is rewritten while the backend runs, so each append has to start from what is on
    // disk.
    for (const Case& c : cases) {
        spit(notes / defaultNote(1), c.before);
        call("note.createFromText", params({{"text", "周一 开会\n"}, {"source", "万年历"}}));
        EXPECT_EQ(slurp(notes / defaultNote(1)), c.after) << "before: " << c.before;
    }
    // A source that is no string falls back like a missing one.
    spit(notes / defaultNote(1), "");
    call("note.createFromText", params({{"text", "x"}, {"source", 7}}));
    EXPECT_EQ(slurp(notes / defaultNote(1)), "# 悬浮笔记\n\n> 来自联动\nx\n");
}

TEST_F(NoteService, AppendsGoToWindowOnesBoundNoteWhateverWindowIsNamed) {
    start();
    // "note" has no number and so means window 1, which is bound to the renamed file from here on.
    call("note.rename", params({{"win", "note"}, {"name", "收件箱"}}));
    // The "win" given here is ignored: the text lands in window 1's note and no default note for
    // window 2 appears.
    call("note.createFromText", params({{"text", "a"}, {"source", "书架"}, {"win", "note-2"}}));
    EXPECT_EQ(slurp(notes / "收件箱.md"), "# 悬浮笔记\n\n> 来自书架\na\n");
    ASSERT_TRUE(shell->waitForEmits("open", 1, 5s));
    EXPECT_EQ(*shell->emits("open").front().get("path"), JSONValue((notes / "收件箱.md").string()));
    EXPECT_FALSE(fs::exists(notes / defaultNote(2)));
}

TEST_F(NoteService, AnAppendThatCannotBeDoneIsReportedAndOpensNothing) {
    start();
    // A folder in the note's place can be neither read nor replaced.
    fs::create_directories(notes / defaultNote(1) / "inner");
    zent::RPCError error = failure("note.createFromText", params({{"text", "lost?"}}));
    // JSON-RPC's code for an internal error, against -32602 below for bad params.
    EXPECT_EQ(error.code, -32603);
    EXPECT_THAT(error.message, ::testing::HasSubstr("无法读取笔记"));

    // An array is no string, so it counts as a missing text.
    zent::RPCError missing = failure("note.createFromText", params({{"text", JSONValue::array({})}}));
    EXPECT_EQ(missing.code, -32602);
    EXPECT_EQ(missing.message, "缺少 text");

    // The answers above came after any emit the handlers could have made.
    EXPECT_TRUE(shell->emits("open").empty());
    // The failed append must leave the folder and its content in place.
    EXPECT_TRUE(fs::is_directory(notes / defaultNote(1) / "inner"));
    EXPECT_EQ(shell->backend().stderrText().find("联动追加文本"), std::string::npos);
}

}  // namespace
}  // namespace note::testing
