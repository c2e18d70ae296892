/*
 * Runs Database against real SQLite files in a temporary directory made afresh for each test,
 * checking both the answers and the lines it logs. The fixture's recorder() collects those lines
 * in one list, so a test shows that a path was quiet by finding the list empty and counts failures
 * by its size. Databases are locals of the test bodies: they close before TearDown removes the
 * directory and before the list their loggers write to is gone.
 */
#include "ZentStore/Database.h"
#include "ZentTesting/ProcessLocks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zent::store;

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string of its
        // own; dir is set only once the directory exists.
        std::string pattern = (fs::temp_directory_path() / "zentstore-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    // Runs even after a failed SetUp; dir is then still empty and nothing is removed.
    void TearDown() override { fs::remove_all(dir); }

    // The logger holds a pointer to the fixture and must not outlive it. Each line arrives as a
    // view and is copied into a string, and all databases of a test share the list.
    ErrorLog recorder() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }

    fs::path dir;
    std::vector<std::string> lines;
};

OpenOptions privateFile() {
    OpenOptions options;
    options.fileMode = 0600;
    return options;
}

// Keeps the permission, set-id and sticky bits and drops the file type: a regular file's 0100600
// becomes 0600. A failed stat gives 0, which no check here expects, so a missing file fails the
// test.
unsigned modeOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

TEST_F(DatabaseTest, OpensInWriteAheadModeWithPrivateFiles) {
    fs::path file = dir / "a.sqlite";
    Database db(file, recorder(), privateFile());
    ASSERT_TRUE(db.isOpen());
    ASSERT_TRUE(db.execute("CREATE TABLE t(x)"));
    ASSERT_TRUE(db.execute("INSERT INTO t VALUES(1)"));
    EXPECT_EQ(db.query("PRAGMA journal_mode")[0][0], SQLValue(std::string("wal")));
    // Checked while db is still open, because SQLite normally deletes the -wal and -shm files when
    // the last connection closes.
    for (const char* name : {"a.sqlite", "a.sqlite-wal", "a.sqlite-shm"}) {
        ASSERT_TRUE(fs::exists(dir / name)) << name;
        EXPECT_EQ(modeOf(dir / name), 0600u) << name;
    }
    EXPECT_TRUE(lines.empty());
}

TEST_F(DatabaseTest, PageSizeAppliesToNewFilesOnly) {
    OpenOptions large;
    large.pageSize = 16384;
    {
        Database fresh(dir / "p.sqlite", recorder(), large);
        fresh.execute("CREATE TABLE t(x)");
        EXPECT_EQ(fresh.count("PRAGMA page_size"), 16384);
    }
    { Database old(dir / "q.sqlite", recorder()); old.execute("CREATE TABLE t(x)"); }
    // q.sqlite was created without a page size and so has SQLite's default of 4096; asking for
    // 16384 on reopening must leave it at that, yet still open quietly in WAL mode.
    Database reopened(dir / "q.sqlite", recorder(), large);
    EXPECT_EQ(reopened.count("PRAGMA page_size"), 4096);
    EXPECT_EQ(reopened.query("PRAGMA journal_mode")[0][0], SQLValue(std::string("wal")));
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(DatabaseTest, TightensAnExistingLooseFile) {
    fs::path file = dir / "b.sqlite";
    { Database first(file, recorder()); first.execute("CREATE TABLE t(x)"); }
    ::chmod(file.c_str(), 0644);
    // The first connection is closed and the mode loosened to 0644 by now, so 0600 can only come
    // from this open.
    Database db(file, recorder(), privateFile());
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST_F(DatabaseTest, BoundValuesComeBackAsTheyWent) {
    Database db(dir / "c.sqlite", recorder());
    // Columns without a declared type have no affinity, so SQLite stores each value in the type it
    // was bound with.
    db.execute("CREATE TABLE t(a, b, c, d)");
    // Text that would change the statement if it were spliced in stays plain data.
    std::string hostile = "x'); DROP TABLE t; --";
    // The integer needs more than the 53 bits a double holds exactly, so a detour through floating
    // point would change it and fail the check below.
    ASSERT_TRUE(db.execute("INSERT INTO t VALUES(?1, ?2, ?3, ?4)",
                           {SQLValue(std::int64_t{-3750763034362895579}), SQLValue(2.5), SQLValue(hostile), sqlNull()}));
    auto rows = db.query("SELECT a, b, c, d FROM t WHERE c = ?1", {SQLValue(hostile)});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(integerOf(rows[0][0]), -3750763034362895579);
    EXPECT_EQ(rows[0][1], SQLValue(2.5));
    EXPECT_EQ(textOf(rows[0][2]), hostile);
    EXPECT_EQ(rows[0][3], SQLValue());
    EXPECT_EQ(db.lastInsertRowId(), 1);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM t"), 1);
    EXPECT_EQ(db.columns("t"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(db.columns("missing").empty());
}

TEST_F(DatabaseTest, RowsOneAtATimeInStepOrderStoppingWhenAsked) {
    Database db(dir / "a.sqlite", recorder());
    db.execute("CREATE TABLE t(n INTEGER, s TEXT)");
    for (std::int64_t n = 1; n <= 5; ++n) db.execute("INSERT INTO t VALUES(?1, ?2)", {n, std::to_string(n * 11)});
    std::vector<std::string> seen;
    // The callback adds the row first and then asks for more while fewer than `most` are held:
    // collect(2) answers true after one row and false after two. It counts what is in `seen`, so
    // that has to be cleared between runs. `most` is captured by value because the callback
    // outlives this call.
    auto collect = [&](std::size_t most) {
        return [&, most](const SQLRow& row) {
            seen.push_back(std::to_string(integerOf(row[0]).value_or(0)) + ":" + textOf(row[1]).value_or("-"));
            return seen.size() < most;
        };
    };
    EXPECT_TRUE(db.forEachRow("SELECT n, s FROM t WHERE n > ?1 ORDER BY n DESC", {std::int64_t{1}}, collect(10)));
    EXPECT_EQ(seen, (std::vector<std::string>{"5:55", "4:44", "3:33", "2:22"}));
    seen.clear();
    // Stopping early is no failure: the result stays true and nothing is logged.
    EXPECT_TRUE(db.forEachRow("SELECT n, s FROM t ORDER BY n", {}, collect(2)));
    EXPECT_EQ(seen, (std::vector<std::string>{"1:11", "2:22"}));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(db.forEachRow("SELECT nothing FROM nowhere", {}, collect(10)));
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(DatabaseTest, RowViewsReadTheTypesAsRowsDo) {
    Database db(dir / "v.sqlite", recorder());
    db.execute("CREATE TABLE t(a, b)");
    // Between them the rows hold INTEGER, REAL, BLOB, NULL, empty TEXT and a digit string, each in
    // an untyped column so that it keeps its type.
    db.execute("INSERT INTO t VALUES(7, 'text'), (2.5, x'00ff'), (NULL, ''), ('8', 9)");
    std::vector<std::string> seen;
    // Shows none as "-" and text in brackets, so NULL ("-") and the empty string ("[]") stay
    // apart. It builds new strings, which matters as the views end with the row.
    auto show = [](std::optional<std::int64_t> n, std::optional<std::string_view> s) {
        return (n ? std::to_string(*n) : "-") + "/" + (s ? "[" + std::string(*s) + "]" : "-");
    };
    EXPECT_TRUE(db.forEachRowView("SELECT a, b FROM t ORDER BY rowid", {}, [&](const RowView& row) {
        seen.push_back(show(row.integer(0), row.text(0)) + " " + show(row.integer(1), row.text(1)));
        return true;
    }));
    // 2.5 reads as neither integer nor text, and '8' is not turned into a number. The blob's
    // length is given because its first byte is NUL, where a plain C string would end.
    EXPECT_EQ(seen, (std::vector<std::string>{"7/- -/[text]", "-/- -/[" + std::string("\0\xff", 2) + "]", "-/- -/[]", "-/[8] 9/-"}));
    std::vector<SQLRow> rows = db.query("SELECT a, b FROM t ORDER BY rowid");
    EXPECT_EQ(textOf(rows[1][1]), std::string("\0\xff", 2));  // as the row view reads it
    EXPECT_TRUE(lines.empty());
}

TEST_F(DatabaseTest, EveryFailureIsOneLoggedLine) {
    Database db(dir / "d.sqlite", recorder());
    db.execute("CREATE TABLE t(x INTEGER NOT NULL)");
    struct Case {
        const char* name;
        bool ok;
    };
    // The statements run while this list is built, and a braced list is evaluated left to right,
    // so the syntax error's line is lines[0].
    std::vector<Case> cases{
        {"syntax", db.execute("SELEC\nT 1")},
        {"constraint", db.execute("INSERT INTO t VALUES(?1)", {sqlNull()})},
        {"too many values", db.execute("SELECT ?1", {SQLValue(std::int64_t{1}), SQLValue(std::int64_t{2})})},
        {"missing table", db.query("SELECT * FROM nowhere").empty() ? false : true},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.ok) << c.name;
    EXPECT_EQ(db.count("SELECT nothing FROM nowhere"), 0);
    // One line for each of the four cases and one for the failing count() above: five.
    ASSERT_EQ(lines.size(), cases.size() + 1);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.rfind("SQLite 错误 ", 0), 0u) << line;
    }
    // The line break inside the statement must come out as a space, which keeps the report on one
    // line.
    EXPECT_NE(lines[0].find("SELEC T 1"), std::string::npos) << lines[0];
}

TEST_F(DatabaseTest, UnopenableFileLogsOnceAndAnswersEmpty) {
    fs::create_directory(dir / "folder.sqlite");
    // A directory stands where the file should be, so SQLite cannot open it. The count below is
    // taken after two more calls, which shows that statements on a closed database add no lines.
    Database db(dir / "folder.sqlite", recorder());
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(db.query("SELECT 1").empty());
    EXPECT_FALSE(db.execute("SELECT 1"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("folder.sqlite"), std::string::npos);
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
    Database db(dir / "e.sqlite", recorder());
    db.execute("CREATE TABLE t(x)");
    {
        // Goes out of scope without commit(), so the rollback has happened before the rows are
        // counted.
        Transaction tx(db);
        db.execute("INSERT INTO t VALUES(1)");
    }
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM t"), 0);
    {
        Transaction tx(db);
        db.execute("INSERT INTO t VALUES(1)");
        EXPECT_TRUE(tx.commit());
    }
    // 1 and not 2: only the committed row is there.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM t"), 1);
}

TEST_F(DatabaseTest, AttachTakesThePathAsABoundValue) {
    // The apostrophe and the space would break the path if it were pasted into the statement as a
    // quoted literal.
    fs::path other = dir / "it's here.sqlite";
    { Database legacy(other, recorder()); legacy.execute("CREATE TABLE old(v)"); legacy.execute("INSERT INTO old VALUES('kept')"); }
    Database db(dir / "f.sqlite", recorder());
    ASSERT_TRUE(db.execute("ATTACH DATABASE ?1 AS legacy", {SQLValue(other.string())}));
    EXPECT_EQ(textOf(db.query("SELECT v FROM legacy.old")[0][0]), "kept");
    // SQLite refuses to detach a database that a statement is still reading, so this also shows
    // that the query above finalised its own.
    EXPECT_TRUE(db.execute("DETACH DATABASE legacy"));
    EXPECT_TRUE(lines.empty());
}

TEST_F(DatabaseTest, BusyWriterWaitsForTheTimeOutThenLogs) {
    fs::path file = dir / "g.sqlite";
    Database holder(file, recorder());
    holder.execute("CREATE TABLE t(x)");
    OpenOptions quick;
    quick.busyTimeoutMs = 200;
    Database waiter(file, recorder(), quick);
    // Takes the write lock at once, without writing anything, and keeps it until COMMIT.
    ASSERT_TRUE(holder.execute("BEGIN IMMEDIATE"));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(waiter.execute("INSERT INTO t VALUES(1)"));
    // The floor lies below the 200 ms time-out to leave some slack, but a writer that gave up at
    // once would still fail here.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    holder.execute("COMMIT");
    EXPECT_TRUE(waiter.execute("INSERT INTO t VALUES(1)"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("locked"), std::string::npos) << lines[0];
}

}  // namespace

namespace {

TEST_F(DatabaseTest, ASecondConnectionLeavesTheFirstOnesLocksInPlace) {
    // Setting the files' mode must not open and close them the ordinary way: closing any
    // descriptor of a file drops every lock this process holds on it, and the first connection
    // would then read while another process checkpoints under it.
    fs::path file = dir / "store.sqlite";
    Database first(file, recorder(), privateFile());
    ASSERT_TRUE(first.isOpen());
    first.execute("CREATE TABLE t(x)");
    first.execute("INSERT INTO t VALUES (1)");
    fs::path shm = file.string() + "-shm";
    auto before = zent::testing::locksHeldOn(shm);
    if (!before) GTEST_SKIP() << "the kernel's lock list cannot be read here";
    // With no locks held beforehand, the comparison below would prove nothing.
    ASSERT_GT(*before, 0);
    {
        Database second(file, recorder(), privateFile());
        ASSERT_TRUE(second.isOpen());
    }
    // The second connection has been opened and closed again by now, so a lock lost by either step
    // would show.
    EXPECT_EQ(zent::testing::locksHeldOn(shm), before);
    struct stat info {};
    ASSERT_EQ(::stat(shm.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(lines.empty());
}

}  // namespace
