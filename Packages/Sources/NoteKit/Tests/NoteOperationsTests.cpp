/*
 * Exercises the note store's file operations in a temporary folder: loading, saving, binding a
 * window to a file, renaming, appending, reading and trashing. Most tests place files with spit,
 * drive the store and read the disk back with slurp, so the returned value and the bytes are both
 * checked. Which file a window shows follows from note_names.json, keyed by day and window number;
 * with no usable entry the name is built from the day and the number. The fixed clock makes those
 * default names predictable.
 */
#include "NoteKit/NoteFiles.h"
#include "NoteTestSupport.h"

#include "NoteKit/NoteRevision.h"

#include <gtest/gtest.h>

namespace note {
namespace {

using namespace note::testing;

// After a load the notes folder exists, but neither the note nor a name map does, and the document
// carries the revision of the empty text. Ids below 1 count as window 1, shown with 0 and -4.
TEST_F(StoreTest, LoadOfANeverSavedNote) {
    NoteDoc doc = store->load(3);
    EXPECT_EQ(doc, (NoteDoc{3, today + "-note3.md", "", notes + "/" + today + "-note3.md", false, {}, {}, noteRevision("")}));
    EXPECT_FALSE(std::filesystem::exists(doc.path));
    EXPECT_TRUE(std::filesystem::is_directory(notes));
    EXPECT_FALSE(std::filesystem::exists(notes + "/note_names.json"));
    EXPECT_EQ(store->load(0), store->load(1));
    EXPECT_EQ(store->load(-4).id, 1);
}

TEST_F(StoreTest, LoadFailsForANoteThatCannotBeRead) {
    // A folder under the note's name makes the read fail for every user, which permission bits
    // would not do for root. The failure must throw and not pass for a new, empty note.
    std::filesystem::create_directories(notes + "/" + today + "-note1.md");
    EXPECT_THROW(store->load(1), NoteError);
}

TEST_F(StoreTest, NameMapDecidesTheNoteOfTheDay) {
    // The first entry climbs out of the folder, so window 1 falls back to its default name. The
    // second only has a doubled slash, which is collapsed. The third belongs to the day before and
    // says nothing about window 3 today.
    spit(notes + "/note_names.json", R"({"2026-03-01:1":"../x.md","2026-03-01:2":"a//b.md","2026-02-28:3":"old.md"})");
    EXPECT_EQ(store->notePath(1), notes + "/" + today + "-note1.md");
    EXPECT_EQ(store->notePath(2), notes + "/a/b.md");
    EXPECT_EQ(store->notePath(3), notes + "/" + today + "-note3.md");
    // The next day the binding is gone.
    store->setClock([] { return fixedTime(2); });
    EXPECT_EQ(store->notePath(2), notes + "/2026-03-02-note2.md");
}

TEST_F(StoreTest, SaveDirKeepsMetaFilesInTheDataFolder) {
    std::string elsewhere = root + "/elsewhere";
    store->setSaveDir(elsewhere);
    store->save(1, "x");
    // Making a new note binds window 2 to it, and that binding is what the map has to record; the
    // map must land in the data folder although the note itself goes elsewhere.
    store->newInPlace(2);
    EXPECT_EQ(slurp(elsewhere + "/" + today + "-note1.md"), "x");
    EXPECT_TRUE(std::filesystem::exists(notes + "/note_names.json"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/note_names.json"));
    // A save folder of nothing but white space counts as unset and brings the default folder back.
    store->setSaveDir("  \n");
    EXPECT_EQ(store->storageDir(), notes);
}

TEST_F(StoreTest, WriteChecksThePath) {
    // Missing folders on the way are created, but only for a path that ends in the note extension
    // and lies in the folder.
    EXPECT_TRUE(store->write(notes + "/new/sub/a.md", "a"));
    EXPECT_EQ(slurp(notes + "/new/sub/a.md"), "a");
    EXPECT_FALSE(store->write(notes + "/a.txt", "a"));
    EXPECT_FALSE(store->write(root + "/outside.md", "a"));
    // A note served before the folder changed can still be saved.
    std::string old = store->load(1).path;
    store->setSaveDir(root + "/moved");
    EXPECT_TRUE(store->write(old, "still"));
    EXPECT_EQ(slurp(old), "still");
    // The old folder as a whole is closed after the move; only the path handed out by load above
    // keeps its permission.
    EXPECT_FALSE(store->write(notes + "/never-served.md", "no"));
}

TEST_F(StoreTest, AWriteNamingARevisionReplacesOnlyTheTextOfThatRevision) {
    const std::string path = notes + "/r.md";
    spit(path, "mine\r\n");
    // Taken before the window is bound to r.md, so this is the revision of a default note that has
    // no file. It is compared further down.
    std::string seen = *store->load(1).revision;
    EXPECT_EQ(store->setFile(1, path)->revision, noteRevision("mine\r\n"));
    // Something was appended since the window read the note: its write must not land.
    spit(path, "mine\r\n\r\n> 来自日历\r\nx\r\n");
    EXPECT_FALSE(store->write(path, "mine, edited", noteRevision("mine\r\n")));
    EXPECT_EQ(slurp(path), "mine\r\n\r\n> 来自日历\r\nx\r\n");
    EXPECT_TRUE(store->write(path, "merged", noteRevision(slurp(path))));
    EXPECT_EQ(slurp(path), "merged");
    EXPECT_TRUE(store->write(path, "no revision, no check"));
    // A note not yet on disk has the revision of the empty text.
    EXPECT_EQ(seen, noteRevision(""));
    EXPECT_TRUE(store->write(notes + "/fresh.md", "new", noteRevision("")));
    // The write before has put "new" on disk, so the revision of the empty text no longer matches
    // and the same call fails.
    EXPECT_FALSE(store->write(notes + "/fresh.md", "again", noteRevision("")));
}

TEST_F(StoreTest, AppendedTextTakesTheNotesOwnLineBreaks) {
    // This text already ends in a blank line, so none is added before the quote line, and the lone
    // LF between the two appended lines becomes CRLF. The second case ends in a single LF and gets
    // one more to make the blank line.
    store->save(1, "# 标题\r\n\r\n正文\r\n\r\n");
    store->appendText("一\n二\r\n", "日历");
    EXPECT_EQ(slurp(store->notePath(1)), "# 标题\r\n\r\n正文\r\n\r\n> 来自日历\r\n一\r\n二\r\n");
    store->save(1, "lf\n");
    store->appendText("a", "b");
    EXPECT_EQ(slurp(store->notePath(1)), "lf\n\n> 来自b\na\n");
}

TEST_F(StoreTest, ReadOnlyInsideTheFolder) {
    spit(notes + "/a.md", "text");
    spit(root + "/out.md", "secret");
    EXPECT_EQ(store->read(notes + "/a.md"), "text");
    // A file outside the folder and a missing one give the same empty answer, and neither throws.
    EXPECT_EQ(store->read(root + "/out.md"), std::nullopt);
    EXPECT_EQ(store->read(notes + "/missing.md"), std::nullopt);
}

TEST_F(StoreTest, RenameMovesTheNoteAndRepointsTheMap) {
    store->save(1, "body");
    // Outer blanks are trimmed and the colon turns into a dash, so " Plan: A " ends up as "Plan-
    // A.md".
    NoteDoc doc = store->rename(1, " Plan: A ");
    EXPECT_EQ(doc.title, "Plan- A.md");
    EXPECT_EQ(doc.markdown, "body");
    EXPECT_FALSE(std::filesystem::exists(notes + "/" + today + "-note1.md"));
    EXPECT_EQ(store->loadNameMap().at(today + ":1"), "Plan- A.md");
    // A name taken by another file gets a number.
    spit(notes + "/Other.md", "other");
    EXPECT_EQ(store->rename(1, "Other").title, "Other-2.md");
    EXPECT_EQ(slurp(notes + "/Other.md"), "other");
    // Its own name again moves nothing.
    EXPECT_EQ(store->rename(1, "Other-2").title, "Other-2.md");
    // A name that sanitizes to nothing falls back to the default name.
    EXPECT_EQ(store->rename(1, " . ").title, today + "-note1.md");
}

TEST_F(StoreTest, RenameInASubfolderStaysThere) {
    spit(notes + "/d/x.md", "x");
    // The window must be bound first, as rename starts from the window's current file and changes
    // only the last part of its path.
    ASSERT_TRUE(store->setFile(2, notes + "/d/x.md"));
    EXPECT_EQ(store->rename(2, "y").path, notes + "/d/y.md");
    EXPECT_EQ(slurp(notes + "/d/y.md"), "x");
}

// When every candidate name is taken the move must fail rather than replace, and the window
// must stay bound to the file that still holds its text.
TEST_F(StoreTest, RenameThatCannotMoveKeepsTheBinding) {
    store->save(1, "mine");
    spit(notes + "/full.md", "first");
    // With full.md these make 999 files, from the plain name to number 999, so no candidate is
    // left for the rename.
    for (int n = 2; n <= 999; ++n) spit(notes + "/full-" + std::to_string(n) + ".md", "");
    NoteDoc doc = store->rename(1, "full");
    EXPECT_EQ(doc.title, today + "-note1.md");
    EXPECT_EQ(doc.markdown, "mine");
    EXPECT_EQ(slurp(notes + "/full.md"), "first");
    EXPECT_EQ(store->renameFile(notes + "/" + today + "-note1.md", "full"), std::nullopt);
    EXPECT_EQ(slurp(notes + "/full.md"), "first");
}

TEST_F(StoreTest, SetFileRefusesWhatIsNotANoteInTheFolder) {
    spit(notes + "/a.txt", "");
    spit(root + "/out.md", "");
    std::filesystem::create_directories(notes + "/dir.md");
    // In turn: a folder that is named like a note, a path with nothing there, a wrong extension,
    // and a file outside the notes folder.
    for (const std::string& bad : {notes + "/dir.md", notes + "/missing.md", notes + "/a.txt", root + "/out.md"})
        EXPECT_EQ(store->setFile(1, bad), std::nullopt) << bad;
    // A refused file must leave no trace, so the name map is not even created.
    EXPECT_FALSE(std::filesystem::exists(notes + "/note_names.json"));
}

TEST_F(StoreTest, NewInPlaceNumbersUntitledNotes) {
    EXPECT_EQ(store->newInPlace(2).title, "未命名.md");
    // The first call left 未命名.md on disk, so the second takes number 2, and the window then loads
    // the newer note.
    NoteDoc second = store->newInPlace(2);
    EXPECT_EQ(second.title, "未命名-2.md");
    EXPECT_TRUE(std::filesystem::exists(notes + "/未命名-2.md"));
    EXPECT_EQ(store->load(2).path, second.path);
}

TEST_F(StoreTest, RenameFileRepointsEntriesOfEveryDay) {
    // Two days and two windows refer to a.md. The rename is by path and not by window, so both
    // entries must follow it, while the one for b.md stays as it is.
    spit(notes + "/a.md", "a");
    spit(notes + "/note_names.json", R"({"2026-02-01:4":"a.md","2026-03-01:2":"a.md","2026-03-01:3":"b.md"})");
    EXPECT_EQ(store->renameFile(notes + "/a.md", "c"), notes + "/c.md");
    NameMap map = store->loadNameMap();
    EXPECT_EQ(map.at("2026-02-01:4"), "c.md");
    EXPECT_EQ(map.at("2026-03-01:2"), "c.md");
    EXPECT_EQ(map.at("2026-03-01:3"), "b.md");
    EXPECT_EQ(store->renameFile(root + "/nowhere.md", "x"), std::nullopt);
}

// The fixture points XDG_DATA_HOME into its own temporary folder, so the real Trash stays out of
// it. In the info file each UTF-8 byte outside the plain set is escaped, 日 giving %E6%97%A5, and
// the date comes from the store's fixed clock.
TEST_F(StoreTest, DeleteMovesToTheFreedesktopTrash) {
    spit(notes + "/日记.md", "bye");
    EXPECT_TRUE(store->remove(notes + "/日记.md"));
    EXPECT_FALSE(std::filesystem::exists(notes + "/日记.md"));
    std::string trash = root + "/xdg/Trash";
    EXPECT_EQ(slurp(trash + "/files/日记.md"), "bye");
    std::string info = slurp(trash + "/info/日记.md.trashinfo");
    EXPECT_NE(info.find("[Trash Info]\nPath=" + notes + "/%E6%97%A5%E8%AE%B0.md\nDeletionDate=2026-03-01T14:05:09\n"), std::string::npos);
    // A second note of the same name does not replace the first in the Trash.
    spit(notes + "/日记.md", "again");
    EXPECT_TRUE(store->remove(notes + "/日记.md"));
    EXPECT_EQ(slurp(trash + "/files/日记 2.md"), "again");
    EXPECT_EQ(slurp(trash + "/files/日记.md"), "bye");

    spit(root + "/out.md", "");
    spit(notes + "/x.txt", "");
    std::filesystem::create_directories(notes + "/d.md");
    for (const std::string& bad : {root + "/out.md", notes + "/x.txt", notes + "/d.md"}) EXPECT_FALSE(store->remove(bad)) << bad;
    EXPECT_TRUE(std::filesystem::exists(root + "/out.md"));
}

}  // namespace
}  // namespace note
