#include "MarkdownTestSupport.h"
#include "NoteKit/MarkdownLineTable.h"

#include <gtest/gtest.h>

#include <random>

namespace note {
namespace {

using Case = MDLineKind::Case;

// Lines of one unit plus `length`, each tagged through its heading level so that a record
// that lands in the wrong place shows up even when its start happens to fit.
struct Model {
    std::vector<MDLine> lines;
    int nextTag = 1;

    MDLine make(std::int32_t start, std::int32_t length) {
        MDLine line;
        line.start = start;
        line.length = length;
        line.terminator = 1;
        line.kind = MDLineKind::heading(nextTag++);
        return line;
    }

    std::int32_t endOf(std::size_t index) const { return index == 0 ? 0 : lines[index - 1].end(); }
};

void expectSame(const MarkdownLineTable& table, const std::vector<MDLine>& model) {
    ASSERT_EQ(table.size(), model.size());
    ASSERT_EQ(table.empty(), model.empty());
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(table[i], model[i]) << "index " << i;
    }
    std::size_t i = 0;
    for (const MDLine& line : table) {
        ASSERT_EQ(line, model[i]) << "iterating, index " << i;
        ++i;
    }
    ASSERT_EQ(i, model.size());
    i = model.size();
    for (auto it = table.end(); it != table.begin();) {
        ASSERT_EQ(*--it, model[--i]) << "iterating back, index " << i;
    }
    for (std::size_t k = 0; k < model.size(); k += 7) {
        ASSERT_EQ(*table.iteratorAt(k), model[k]);
    }
    EXPECT_TRUE(table.iteratorAt(model.size()) == table.end());
}

// No chunk is empty or grows past twice the capacity, and emptied or shrunken chunks do not
// pile up: only the chunks next to the last splice may fall short of a quarter.
void expectBalanced(const MarkdownLineTable& table, std::size_t capacity) {
    std::size_t small = 0;
    for (std::size_t n : table.chunkSizes()) {
        ASSERT_GT(n, 0u);
        ASSERT_LE(n, 2 * capacity);
        if (n < capacity / 4) ++small;
    }
    EXPECT_LE(small, 3u);
}

TEST(MarkdownLineTable, RandomSplicesMatchAPlainVector) {
    std::mt19937 rng(7);
    auto pick = [&](std::size_t lo, std::size_t hi) { return std::uniform_int_distribution<std::size_t>(lo, hi)(rng); };
    for (std::size_t capacity : {1u, 2u, 4u, 8u, 32u}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        MarkdownLineTable table(capacity);
        Model model;
        for (int step = 0; step < 400; ++step) {
            const std::size_t n = model.lines.size();
            // Mostly small edits, now and then one that spans or empties several chunks.
            const bool wide = pick(0, 9) == 0;
            const std::size_t from = pick(0, n);
            const std::size_t to = std::min(n, from + (wide ? pick(0, 6 * capacity) : pick(0, 2)));
            const std::size_t count = wide ? pick(0, 6 * capacity) : pick(0, 3);

            std::int32_t p = model.endOf(from);
            std::int32_t removedUnits = 0;
            for (std::size_t i = from; i < to; ++i) removedUnits += model.lines[i].length + 1;
            std::vector<MDLine> fresh;
            for (std::size_t k = 0; k < count; ++k) {
                fresh.push_back(model.make(p, static_cast<std::int32_t>(pick(0, 5))));
                p = fresh.back().end();
            }
            const std::int32_t delta = p - model.endOf(from) - removedUnits;

            std::vector<MDLine> expected(model.lines.begin(), model.lines.begin() + static_cast<std::ptrdiff_t>(from));
            expected.insert(expected.end(), fresh.begin(), fresh.end());
            for (std::size_t i = to; i < n; ++i) {
                expected.push_back(model.lines[i]);
                expected.back().start += delta;
            }
            table.splice(from, to, std::move(fresh), delta);
            model.lines = std::move(expected);
            ASSERT_NO_FATAL_FAILURE(expectBalanced(table, capacity)) << "step " << step;
            // Reading a line settles its chunk; checking only now and then lets pending shifts
            // pile up across splices, as they do while someone types.
            if (step % 5 == 4) {
                ASSERT_NO_FATAL_FAILURE(expectSame(table, model.lines)) << "step " << step;
            }

            // The lookup reads through pending shifts without settling them. Every offset,
            // including those before the first line and past the last.
            const std::int32_t total = model.lines.empty() ? 0 : model.lines.back().end();
            for (std::int32_t offset = -1; offset <= total + 1; offset += 3) {
                std::size_t want = 0;
                for (std::size_t i = 0; i < model.lines.size(); ++i)
                    if (model.lines[i].start <= offset) want = i;
                ASSERT_EQ(table.lastStartingAtOrBefore(offset), want) << "offset " << offset << " step " << step;
            }
        }
    }
}

// A copy carries its own pending offsets: shifting the original must not move the copy's lines.
TEST(MarkdownLineTable, CopiesKeepTheirOwnPendingShifts) {
    MarkdownLineTable table(2);
    Model model;
    for (std::int32_t i = 0; i < 10; ++i) table.append(model.lines.emplace_back(model.make(i * 2, 1)));
    auto grown = model.lines;
    grown.insert(grown.begin(), model.make(0, 4));
    for (std::size_t i = 1; i < grown.size(); ++i) grown[i].start += 5;

    table.splice(0, 0, {grown.front()}, 5);  // every later chunk now holds a pending shift
    MarkdownLineTable copy = table;
    table.splice(0, 1, {model.make(0, 0)}, -4);
    ASSERT_NO_FATAL_FAILURE(expectSame(copy, grown));
    EXPECT_EQ(table[10].start, 18 + 5 - 4);
    EXPECT_NE(copy, table);
}

TEST(MarkdownLineTable, EqualityIgnoresChunking) {
    Model model;
    std::vector<MDLine> lines;
    for (std::int32_t i = 0; i < 40; ++i) lines.push_back(model.make(i * 3, 2));
    auto build = [&](std::size_t capacity) {
        MarkdownLineTable table(capacity);
        for (const MDLine& line : lines) table.append(line);
        return table;
    };
    EXPECT_EQ(build(1), build(256));
    EXPECT_EQ(build(3), build(7));

    MarkdownLineTable other = build(3);
    other.splice(39, 40, {model.make(39 * 3, 2)}, 0);  // the same place, another tag
    EXPECT_NE(build(3), other);
    other.splice(39, 40, {}, -3);
    EXPECT_NE(build(3), other);
}

TEST(MarkdownLineTable, SplicingEverythingAwayEmptiesTheTable) {
    MarkdownLineTable table(4);
    Model model;
    for (std::int32_t i = 0; i < 20; ++i) table.append(model.make(i, 0));
    table.splice(0, 20, {}, -20);
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(table.chunkSizes().empty());
    EXPECT_TRUE(table.begin() == table.end());
    EXPECT_EQ(table.lastStartingAtOrBefore(5), 0u);
    table.splice(0, 0, {model.make(0, 3)}, 4);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.front().length, 3);
    table.clear();
    EXPECT_TRUE(table.empty());
}

}  // namespace
}  // namespace note
