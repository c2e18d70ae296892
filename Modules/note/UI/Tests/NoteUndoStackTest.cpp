/*
 * Feeds changes, each written as position, removed text and added text, into an undo stack and
 * checks how they are grouped. Undo hands back the inverse of a step and redo the step itself, for
 * the caller to apply.
 */
#include "NoteUndoStack.h"

#include <gtest/gtest.h>

namespace note {
namespace {

TEST(NoteUndoStack, TypingRunIsOneStepAndALineBreakEndsIt) {
    NoteUndoStack stack;
    stack.record({0, "", "a"});
    stack.record({1, "", "b"});
    stack.record({2, "", "\n"});
    stack.record({3, "", "c"});
    auto last = stack.takeUndo();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->position, 3);
    EXPECT_EQ(last->removed, "c");
    auto newline = stack.takeUndo();
    EXPECT_EQ(newline->removed, "\n");
    // "a" at 0 and "b" at 1 became one step, so its undo removes "ab" at 0.
    auto word = stack.takeUndo();
    EXPECT_EQ(word->position, 0);
    EXPECT_EQ(word->removed, "ab");
    EXPECT_EQ(word->added, "");
    EXPECT_FALSE(stack.canUndo());
}

TEST(NoteUndoStack, BackspacesMergeAndRedoReplaysTheStep) {
    NoteUndoStack stack;
    // Backspacing "c" at 3 and then "b" at 2 gives one step at the lower position, with the text
    // in reading order, "bc".
    stack.record({3, "c", ""});
    stack.record({2, "b", ""});
    auto undo = stack.takeUndo();
    EXPECT_EQ(undo->position, 2);
    EXPECT_EQ(undo->added, "bc");
    auto redo = stack.takeRedo();
    EXPECT_EQ(redo->position, 2);
    EXPECT_EQ(redo->removed, "bc");
    EXPECT_EQ(redo->added, "");
}

TEST(NoteUndoStack, ANewChangeDropsTheRedoSteps) {
    NoteUndoStack stack;
    stack.record({0, "", "xyz"});
    stack.takeUndo();
    EXPECT_TRUE(stack.canRedo());
    stack.record({0, "", "q"});
    EXPECT_FALSE(stack.canRedo());
}

}  // namespace
}  // namespace note
