/*
 * Exercises the note store's side features: decoding pasted data URLs, saving images and linking
 * to them, remembering window frames, and appending text to today's note. The store tests use the
 * StoreTest fixture and check the files on disk as well as the returned values. Several of them
 * depend on the order of calls, since each call changes what the next one finds stored.
 */
#include "NoteKit/NoteFiles.h"
#include "NoteTestSupport.h"

#include <gtest/gtest.h>

namespace note {
namespace {

using namespace note::testing;

TEST(NoteImages, DecodeDataURL) {
    // The line break inside the payload is skipped: without it the text is "aGVsbG8=", which
    // decodes to "hello".
    auto png = decodeDataURL("data:image/png;base64,aGVs\nbG8=");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->bytes, "hello");
    EXPECT_EQ(png->ext, "png");
    EXPECT_EQ(decodeDataURL("data:image/jpeg;base64,aGk=")->ext, "jpg");
    EXPECT_EQ(decodeDataURL("data:image/gif;base64,aGk=")->ext, "gif");
    EXPECT_EQ(decodeDataURL("data:image/webp;base64,aGk=")->ext, "webp");
    // A type without an extension of its own falls back to png, as svg does here, and jpeg is
    // shortened to jpg.
    EXPECT_EQ(decodeDataURL("data:image/svg+xml;base64,aGk=")->ext, "png");
    EXPECT_EQ(decodeDataURL("no comma"), std::nullopt);
    // A single base64 character carries only 6 bits, too few for a byte, and in the next case the
    // padding stands before the last character. Both make the whole payload invalid.
    EXPECT_EQ(decodeDataURL("data:,a"), std::nullopt);
    EXPECT_EQ(decodeDataURL("data:,aG=k"), std::nullopt);
    // No payload is no image, not a 0-byte file.
    EXPECT_EQ(decodeDataURL("data:image/png;base64,"), std::nullopt);
    EXPECT_EQ(decodeDataURL("data:image/png;base64,\n=="), std::nullopt);
}

TEST_F(StoreTest, SaveImageNamesAndLinks) {
    auto first = store->saveImage(2, "img", "JPG", notes + "/a/b/x.md");
    ASSERT_TRUE(first);
    // The link is relative to the note's own folder. The note lies two folders below the notes
    // root, so the link climbs twice: 3 + 3 + 7 = 13 characters come before the file name.
    EXPECT_EQ(first->substr(0, 13), "../../images/");
    std::string name = first->substr(13);
    EXPECT_EQ(name.substr(0, 24), today + "-140509-note2-");
    // The extension is lowercased, and the second image shows that one that is not accepted, such
    // as bmp, becomes png.
    EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
    EXPECT_EQ(slurp(notes + "/images/" + name), "img");
    auto second = store->saveImage(0, "x", "bmp", std::nullopt);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->substr(0, 7), "images/");
    EXPECT_EQ(second->substr(second->size() - 4), ".png");
    EXPECT_NE(second->substr(7), name);  // the sequence number moved on
    // A note outside the notes folder gets the same plain link as a call without a note path.
    EXPECT_EQ(store->saveImage(1, "x", "png", root + "/outside.md")->substr(0, 7), "images/");
}

TEST_F(StoreTest, FramesFollowCollapseAndExpand) {
    // Nothing is stored for this note yet, so saving its state creates a frame of default size:
    // 560 by 420 when expanded, 280 by 34 when collapsed. The expanded size stays unset in both
    // cases.
    store->saveUIState(2, false, std::nullopt, std::nullopt);
    EXPECT_EQ(store->loadFrame(2), (NoteFrame{60, 60, 560, 420, false, {}, {}}));
    store->saveUIState(3, true, std::nullopt, std::nullopt);
    EXPECT_EQ(store->loadFrame(3), (NoteFrame{60, 60, 280, 34, true, {}, {}}));

    store->frameChanged(1, 10, 20, 600, 400);
    EXPECT_EQ(store->loadFrame(1), (NoteFrame{10, 20, 600, 400, false, 600, 400}));
    store->frameChanged(1, 10, 20, 250, 300);  // below the expanded floor: dropped
    EXPECT_EQ(store->loadFrame(1)->w, 600);
    store->frameChanged(1, 10, 20, 600, 60);  // collapsing keeps the expanded size
    EXPECT_EQ(store->loadFrame(1), (NoteFrame{10, 20, 600, 60, true, 600, 400}));
    store->saveUIState(1, false, std::nullopt, std::nullopt);  // height 60 is below 180: dropped
    EXPECT_TRUE(store->loadFrame(1)->collapsed);
    store->frameChanged(1, 10, 20, 600, 400);  // still marked collapsed
    EXPECT_EQ(store->loadFrame(1), (NoteFrame{10, 20, 600, 400, true, 600, 400}));
    // The same call was dropped earlier at height 60. The height is now 400, so the flag is
    // cleared.
    store->saveUIState(1, false, std::nullopt, std::nullopt);
    EXPECT_EQ(store->loadFrame(1), (NoteFrame{10, 20, 600, 400, false, 600, 400}));

    // The text is compared exactly, so the order of the keys and the whole-number format are part
    // of what is checked.
    EXPECT_EQ(slurp(notes + "/floating_note_frame_1.json"),
              R"({"x":10,"y":20,"w":600,"h":400,"collapsed":false,"expandedW":600,"expandedH":400})");
    NoteDoc doc = store->load(0);
    EXPECT_FALSE(doc.collapsed);
    EXPECT_EQ(doc.expandedW, 600);
    // A damaged frame file reads as no frame at all, not as a frame of default size.
    spit(notes + "/floating_note_frame_4.json", "{broken");
    EXPECT_EQ(store->loadFrame(4), std::nullopt);
}

// An empty or whitespace-only note is started afresh with the heading. Otherwise the note's
// trailing whitespace is cut and exactly one blank line goes before the quote: "text" with four
// line breaks keeps two of them. The added text is trimmed at its end too and closed with one line
// break.
TEST_F(StoreTest, AppendTextHeadsAnEmptyNoteAndSpacesAFullOne) {
    std::string path = notes + "/" + today + "-note1.md";
    EXPECT_EQ(store->appendText("hello  \n\n", "日历"), path);
    EXPECT_EQ(slurp(path), "# 悬浮笔记\n\n> 来自日历\nhello\n");
    spit(path, "text\n\n\n\n");
    store->appendText("more", "x");
    EXPECT_EQ(slurp(path), "text\n\n> 来自x\nmore\n");
    spit(path, " \n\t\n");
    store->appendText("b", "s");
    EXPECT_EQ(slurp(path), "# 悬浮笔记\n\n> 来自s\nb\n");
}

TEST_F(StoreTest, AppendNeverOverwritesAnUnreadableNote) {
    std::string path = notes + "/" + today + "-note1.md";
    // A folder at the note's path makes reading fail instead of giving empty text. If the two were
    // confused, the append would take the note for a new one and write over it.
    std::filesystem::create_directories(path + "/keep");
    EXPECT_THROW(store->appendText("x", "y"), NoteError);
    EXPECT_TRUE(std::filesystem::exists(path + "/keep"));
}

TEST_F(StoreTest, AppendThatCannotBeWrittenFails) {
    // Bound to a note below a plain file: it reads as missing, and the write cannot happen.
    spit(notes + "/plain", "");
    spit(notes + "/note_names.json", "{\"" + today + ":1\":\"plain/x.md\"}");
    EXPECT_THROW(store->appendText("x", "y"), NoteError);
}

TEST(NoteText, TrimmingTrailingWhitespace) {
    // Only the end is trimmed, so the leading blanks stay. The ideographic space and the line
    // separator count as whitespace here.
    EXPECT_EQ(trimmingTrailingWhitespace("  a b \t\n\r\u3000\u2028"), "  a b");
    EXPECT_EQ(trimmingTrailingWhitespace(" \n"), "");
    EXPECT_EQ(trimmingTrailingWhitespace("x"), "x");
}

}  // namespace
}  // namespace note
