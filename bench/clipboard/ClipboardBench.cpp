// Measures the clipboard backend as the shell meets it: the real program, fed and queried
// over its pipes, on a real database on disk.
//
//   clipboard-bench [work folder]
//
// KEEP_BENCH=1 leaves the work folder behind for a look at the databases.
// CLIPBOARD_BENCH_START_ONLY=1 measures only the searches right after start, at 50,000 entries:
// this build (and the CLIPBOARD_BENCH_BEFORE one) with the search mirror's snapshot beside the
// database (a restart) and without one (the first start after an upgrade, or after a crash that
// followed a change), and what the snapshot costs to copy, write and read.
// CLIPBOARD_BENCH_RUNS=<n> sets how many turns each build takes there (3 by default).
// CLIPBOARD_BENCH_SLOW=1 lists each of the first searches after start that took over 5 ms.
// With CLIPBOARD_BENCH_NARROW_INDEX=1 the list order index is cut back to (pinned, ts) after
// each start, to weigh what carrying kind and search costs the ingest against what it saves
// the search.
//
// Prints: ingest of 10,000 distinct texts (entries/s), clip.list latency p50/p99 at 5,000 and
// 50,000 entries, and the backend's resident memory when idle with 50,000 entries. Right after
// start: the backend's start (spawn to its first answer, the store opened), the first search's
// round trip, p99 over the first searches, and what the memory grew
// by against the size of the texts, for this build and, with CLIPBOARD_BENCH_BEFORE naming
// another build's zent-mod-clipboard, for that one in the same run. For each
// kind of query it also sets the store's list (in memory) beside the plain list statement run
// by SQLite on the same file, checks that both give the same rows in the same order, and
// prints their p50/p99 side by side.
#include "ShellTestHost/FakeShell.h"
#include "clipboard/Core/ClipDB.h"
#include "clipboard/Core/ClipText.h"
#include "clipboard/Core/MirrorSnapshot.h"
#include "ZentStore/Database.h"
#include "ZentProto/UnicodeText.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zent::JSONValue;

namespace {

// Texts like a person's copies: mostly short, some paragraphs, a few long pages, some links,
// some Chinese. Every text is distinct (a serial number is part of it).
class TextMaker {
public:
    explicit TextMaker(unsigned seed) : random_(seed) {
        const char* syllables[] = {"ka", "lo", "mi", "ren", "tas", "vo", "zu", "pel", "dri", "on", "sa", "qui", "ber", "nox", "te"};
        for (int i = 0; i < 3000; ++i) {
            std::string word;
            int parts = 1 + static_cast<int>(random_() % 3);
            for (int p = 0; p < parts; ++p) word += syllables[random_() % std::size(syllables)];
            words_.push_back(word);
        }
        const char* hanzi[] = {"剪", "贴", "板", "历", "史", "记", "录", "文", "字", "图", "片", "搜", "索", "今", "天", "会", "议", "时", "间"};
        for (int i = 0; i < 400; ++i) words_.push_back(std::string(hanzi[random_() % std::size(hanzi)]) + hanzi[random_() % std::size(hanzi)]);
    }

    std::string next(int serial) {
        int roll = static_cast<int>(random_() % 100);
        int count = roll < 70 ? 3 + static_cast<int>(random_() % 12) : roll < 95 ? 30 + static_cast<int>(random_() % 70) : 300 + static_cast<int>(random_() % 700);
        std::string text;
        if (random_() % 20 == 0) text += "https://example.org/" + words_[random_() % words_.size()] + " ";
        for (int i = 0; i < count; ++i) {
            text += words_[zipf()];
            text += (i % 12 == 11) ? "\n" : " ";
        }
        return text + "#" + std::to_string(serial);
    }

private:
    // Common words are common: a rough Zipf draw over the vocabulary.
    std::size_t zipf() {
        double u = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
        return std::min(words_.size() - 1, static_cast<std::size_t>(std::pow(static_cast<double>(words_.size()), u)) - 1);
    }
    std::mt19937 random_;
    std::vector<std::string> words_;
};

void narrowListIndex(const fs::path& database) {
    zent::store::Database db(database, nullptr);
    db.execute("DROP INDEX IF EXISTS idx_ts");
    db.execute("CREATE INDEX idx_ts ON entries(pinned DESC, ts DESC)");
}

fs::path ourBackend() {
    return fs::path(ZENT_BIN_DIR) / "zent-mod-clipboard";
}

std::unique_ptr<zent::shell::FakeShell> startBackend(const fs::path& dataDir, const fs::path& executable = ourBackend()) {
    zent::shell::FakeShell::Options options;
    options.executable = executable;
    options.dataDir = dataDir;
    // No age limit and the larger cap, so that 50,000 entries stay.
    options.settings = JSONValue::object(
        {{"moduleSettings", JSONValue::object({{"clipboard", JSONValue::object({{"retentionDays", 0}})}})}});
    auto shell = std::make_unique<zent::shell::FakeShell>(std::move(options));
    shell->request("mod.wake");
    if (std::getenv("CLIPBOARD_BENCH_NARROW_INDEX")) narrowListIndex(dataDir / "clipboard.sqlite");
    return shell;
}

void stopBackend(std::unique_ptr<zent::shell::FakeShell>& shell) {
    shell->backend().closeInput();
    shell->backend().waitExit(std::chrono::seconds(10));
    shell.reset();
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Writes entries straight into a store as the ingest would make them, for the large histories.
void fill(const fs::path& dataDir, int count, unsigned seed) {
    zent::ManualClock clock(1'700'000'000'000);
    { clipboard::ClipDB create(dataDir, JSONValue(), clock, [](std::string_view) {}); }
    zent::store::Database db(dataDir / "clipboard.sqlite", [](std::string_view line) { std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); });
    TextMaker maker(seed);
    std::int64_t ts = 1'700'000'000'000;
    zent::store::Transaction tx(db);
    for (int i = 0; i < count; ++i) {
        std::string text = maker.next(i);
        std::string preview = clipboard::previewOf("text", text, std::nullopt);
        db.execute("INSERT INTO entries(kind, text, preview, search, thash, pinned, ts) VALUES('text', ?1, ?2, ?3, ?4, 0, ?5)",
                   {text, preview, clipboard::buildSearch(text, preview), clipboard::thash(text), ts + i});
    }
    tx.commit();
    // As the store's first start would: every build then meets the same planner figures.
    db.execute("ANALYZE entries");
}

struct Latency {
    double p50 = 0, p99 = 0, max = 0;
};

Latency percentiles(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))]; };
    return {at(0.50), at(0.99), samples.back()};
}

// The queries a person types: empty, common and rare words, misses that scan everything,
// Chinese, and the two filters.
const char* const queries[] = {"", "ka", "lomi", "renvo", "nothing-like-this", "zzqx", "剪贴", "记录时间", "/url", "/pic", "/url example", "#12"};

// The list statement as SQLite runs it, with the filter and term the store would derive.
std::vector<std::int64_t> statementIDs(zent::store::Database& db, std::string_view query, std::int64_t limit) {
    std::string_view condition;
    std::string term(query);
    if (query.rfind("/pic", 0) == 0) condition = " AND kind='image'", term = std::string(query.substr(4));
    if (query.rfind("/url", 0) == 0)
        condition = " AND kind='text' AND (search LIKE '%http%' OR search LIKE '%://%')", term = std::string(query.substr(4));
    term = zent::lowerCased(zent::trimSpacesAndTabs(term));
    std::vector<std::int64_t> ids;
    for (const auto& row : db.query(clipboard::ClipDB::listStatement(condition), {term, limit, std::int64_t{0}}))
        ids.push_back(zent::store::integerOf(row[0]).value_or(0));
    return ids;
}

// Old (the list statement) against new (the store's list) on the same database, per query.
void compareWithStatement(const fs::path& dataDir, int rounds) {
    zent::ManualClock clock(1'800'000'000'000);
    clipboard::ClipDB store(dataDir, JSONValue(), clock, [](std::string_view) {});
    zent::store::Database db(dataDir / "clipboard.sqlite", nullptr);
    store.list({});  // the mirror is read once at the first search
    std::printf("  %-20s %10s %10s %10s %10s  %s\n", "query", "old p50", "old p99", "new p50", "new p99", "same rows");
    for (const char* query : queries) {
        std::vector<double> old, now;
        bool same = true;
        for (int r = 0; r < rounds; ++r) {
            auto start = Clock::now();
            std::vector<std::int64_t> expected = statementIDs(db, query, 200);
            old.push_back(msSince(start));
            start = Clock::now();
            auto entries = store.list(clipboard::ClipListParams{query, 200, 0});
            now.push_back(msSince(start));
            std::vector<std::int64_t> got;
            for (const auto& entry : entries) got.push_back(entry.id);
            same = same && got == expected;
        }
        Latency o = percentiles(old), n = percentiles(now);
        std::printf("  %-20s %7.2f ms %7.2f ms %7.2f ms %7.2f ms  %s\n", (std::string("[") + query + "]").c_str(), o.p50, o.p99,
                    n.p50, n.p99, same ? "yes" : "NO");
    }
}

Latency searchLatency(zent::shell::FakeShell& shell, int rounds) {
    std::vector<double> samples;
    std::vector<std::vector<double>> perQuery(std::size(queries));
    for (int r = 0; r < rounds; ++r)
        for (std::size_t q = 0; q < std::size(queries); ++q) {
            auto start = Clock::now();
            shell.request("clip.list", JSONValue::object({{"query", queries[q]}, {"limit", 200}}));
            samples.push_back(msSince(start));
            perQuery[q].push_back(samples.back());
        }
    std::printf("  per query p50:");
    for (std::size_t q = 0; q < std::size(queries); ++q)
        std::printf(" [%s] %.1f", queries[q], percentiles(perQuery[q]).p50);
    std::printf(" ms\n");
    return percentiles(samples);
}

// Each stored copy is one commit, and at SQLite's default durability one commit waits for one
// flush of the log to the disk: the disk's flush time bounds the ingest rate.
double flushMicroseconds(const fs::path& folder) {
    fs::path probe = folder / "flush-probe";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return -1;
    char block[4096] = {};
    std::vector<double> samples;
    for (int i = 0; i < 200; ++i) {
        auto start = Clock::now();
        if (::pwrite(fd, block, sizeof block, (i % 8) * 4096) < 0 || ::fdatasync(fd) != 0) break;
        samples.push_back(msSince(start) * 1000);
    }
    ::close(fd);
    fs::remove(probe);
    return samples.empty() ? -1 : percentiles(samples).p50;
}

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The start of the backend, from spawn to its first answer (the store open). Then the searches
// a person makes right after the backend started, while it still reads its
// history: the first one's round trip, and p99/max over the first 240 (the query list 20
// times over), then the resident memory once it settled. Against an empty history's memory
// and the size of the texts searched, this is what the search mirror costs.
void searchesAfterStart(const fs::path& executable, const char* label, const fs::path& dataDir, long emptyKiB,
                        double textMiB, bool steadyKinds) {
    auto started = Clock::now();
    auto shell = startBackend(dataDir, executable);
    double startMs = msSince(started);
    std::vector<double> samples;
    for (int r = 0; r < 20; ++r)
        for (const char* query : queries) {
            auto start = Clock::now();
            shell->request("clip.list", JSONValue::object({{"query", query}, {"limit", 200}}));
            samples.push_back(msSince(start));
        }
    double first = samples.front();
    Latency all = percentiles(samples);
    if (std::getenv("CLIPBOARD_BENCH_SLOW")) {
        std::printf("  %-11s over 5 ms:", label);
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (samples[i] > 5) std::printf(" #%zu[%s] %.1f", i, queries[i % std::size(queries)], samples[i]);
        std::printf("\n");
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long settled = residentKiB(shell->backend().pid());
    long slow = std::count_if(samples.begin(), samples.end(), [](double ms) { return ms > 5; });
    std::printf("  %-11s start %6.1f ms, first %7.2f ms, first 240: p50 %5.2f ms, p99 %7.2f ms, max %7.2f ms, %ld over 5 ms; "
                "RSS %6ld KiB, %+.1f MiB over an empty history = %.2f x the texts\n",
                label, startMs, first, all.p50, all.p99, all.max, slow, settled, (settled - emptyKiB) / 1024.0,
                (settled - emptyKiB) / 1024.0 / textMiB);
    if (steadyKinds) {
        // Once settled: each kind of query on its own, round trip p50 over 30.
        std::printf("  %-11s steady p50 ms:", label);
        for (const char* query : queries) {
            std::vector<double> kind;
            for (int r = 0; r < 30; ++r) {
                auto start = Clock::now();
                shell->request("clip.list", JSONValue::object({{"query", query}, {"limit", 200}}));
                kind.push_back(msSince(start));
            }
            std::printf(" [%s] %.2f", query, percentiles(kind).p50);
        }
        std::printf("\n");
    }
    stopBackend(shell);
}

// Puts a current snapshot of the search mirror beside the database, as `executable` writes it
// once it read the mirror from the rows (builds differ in its format), or removes it.
void prepareSnapshot(const fs::path& dataDir, const fs::path& executable, bool present) {
    fs::path file = dataDir / clipboard::MirrorSnapshot::fileName;
    fs::remove(file);
    if (!present) return;
    auto shell = startBackend(dataDir, executable);
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!fs::exists(file) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stopBackend(shell);
    if (!fs::exists(file)) std::fprintf(stderr, "no snapshot was written\n");
}

struct Range {
    double low = 1e300, high = 0;
    void add(double value) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
};

// The snapshot's parts, on the mirror built from the rows as the store builds it: the copy (made
// under the store's lock, searches wait for it), the write (outside it) and the read at start.
void snapshotFigures(const fs::path& dataDir, const fs::path& work) {
    clipboard::SearchMirror mirror;
    {
        zent::store::Database db(dataDir / "clipboard.sqlite", nullptr);
        db.forEachRowView("SELECT id, pinned, ts, kind, search FROM entries ORDER BY pinned DESC, ts DESC, kind, search, id", {},
                          [&](const zent::store::RowView& row) {
                              mirror.add({row.integer(0).value_or(0), row.integer(1).value_or(0) != 0, row.integer(2).value_or(0),
                                          row.text(3).value_or(""), row.text(4)});
                              return true;
                          });
    }
    mirror.seal();
    const clipboard::DatabaseGeneration generation{1, 2};
    fs::path file = work / "snapshot-figures.bin";
    Range providing, copying, writing, reading;
    std::size_t bytes = 0;
    for (int round = 0; round < 7; ++round) {
        auto start = Clock::now();
        clipboard::TextArena buffer;
        buffer.useLargePages(true);
        buffer.reserveResident(clipboard::MirrorSnapshot::bytesToCopy(mirror));  // as the store does, before its lock
        providing.add(msSince(start));
        start = Clock::now();
        auto copy = clipboard::MirrorSnapshot::copyOf(mirror, generation, std::move(buffer));
        copying.add(msSince(start));
        fs::remove(file);
        start = Clock::now();
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        copy.writeTo(fd);
        ::close(fd);
        writing.add(msSince(start));
        bytes = copy.fileBytes();
        start = Clock::now();
        auto read = clipboard::MirrorSnapshot::read(file, generation);
        reading.add(msSince(start));
        if (!read || read->size() != mirror.size()) std::fprintf(stderr, "the snapshot did not read back\n");
    }
    fs::remove(file);
    std::printf("snapshot of the mirror: %.1f MiB; its pages provided before the lock %.1f-%.1f ms, copy under the lock "
                "%.1f-%.1f ms, write %.1f-%.1f ms, read %.1f-%.1f ms (7 rounds, file in the page cache)\n",
                static_cast<double>(bytes) / (1024 * 1024), providing.low, providing.high, copying.low, copying.high, writing.low,
                writing.high, reading.low, reading.high);
}

// Before (CLIPBOARD_BENCH_BEFORE: another build's zent-mod-clipboard) and after (this build,
// with the mirror's snapshot and without), in turns on the same files, so that all meet the
// same disk and page cache.
void compareStart(const fs::path& work, const fs::path& dataDir) {
    double textMiB = 0;
    {
        zent::store::Database db(dataDir / "clipboard.sqlite", nullptr);
        textMiB = static_cast<double>(db.count("SELECT SUM(LENGTH(CAST(search AS BLOB))) FROM entries")) / (1024 * 1024);
    }
    struct Build {
        const char* label;
        fs::path executable;
        bool snapshot;  // a current snapshot of the mirror beside the database at start
    };
    std::vector<Build> builds;
    if (const char* before = std::getenv("CLIPBOARD_BENCH_BEFORE")) {
        builds.push_back({"before+snap", before, true});
        builds.push_back({"before", before, false});
    }
    builds.push_back({"snap", ourBackend(), true});
    builds.push_back({"no-snap", ourBackend(), false});
    std::printf("searches right after start (search texts %.1f MiB):\n", textMiB);
    std::vector<long> emptyKiB;
    for (const Build& build : builds) {
        fs::path emptyDir = work / ("empty-" + std::string(build.label)) / "a" / "clipboard";
        auto empty = startBackend(emptyDir, build.executable);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        emptyKiB.push_back(residentKiB(empty->backend().pid()));
        stopBackend(empty);
        // Again, with whatever the first start left beside the database (a snapshot, say).
        empty = startBackend(emptyDir, build.executable);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const long restartKiB = residentKiB(empty->backend().pid());
        stopBackend(empty);
        std::printf("  %-11s idle with an empty history: RSS %ld KiB, %ld KiB after a restart\n", build.label, emptyKiB.back(),
                    restartKiB);
    }
    // The builds take turns, so that both meet the machine's load alike.
    const char* runs = std::getenv("CLIPBOARD_BENCH_RUNS");
    for (int run = 0; run < (runs ? std::atoi(runs) : 3); ++run)
        for (std::size_t b = 0; b < builds.size(); ++b) {
            prepareSnapshot(dataDir, builds[b].executable, builds[b].snapshot);
            searchesAfterStart(builds[b].executable, builds[b].label, dataDir, emptyKiB[b], textMiB, run == 0);
        }
    prepareSnapshot(dataDir, ourBackend(), false);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zent-clipboard-bench";
    fs::remove_all(work);
    fs::create_directories(work);

    std::printf("disk: fdatasync of 4 KiB p50 %.0f us\n", flushMicroseconds(work));

    // CLIPBOARD_BENCH_START_ONLY=1: only the searches right after start, at 50,000 entries.
    if (std::getenv("CLIPBOARD_BENCH_START_ONLY")) {
        fs::path dataDir = work / "search-50000" / "a" / "clipboard";
        fill(dataDir, 50000, 7);
        compareStart(work, dataDir);
        snapshotFigures(dataDir, work);
        if (!std::getenv("KEEP_BENCH")) fs::remove_all(work);
        return 0;
    }

    // 1. Ingest: 10,000 distinct texts, each report answered before the next is sent, as the
    //    shell reports copies one by one. SQLite keeps its default durability (WAL, FULL sync).
    {
        fs::path dataDir = work / "ingest" / "a" / "clipboard";
        auto shell = startBackend(dataDir);
        TextMaker maker(1);
        std::vector<std::string> texts;
        for (int i = 0; i < 10000; ++i) texts.push_back(maker.next(i));
        auto start = Clock::now();
        for (const std::string& text : texts)
            shell->request("pb.changed", JSONValue::object({{"kind", "text"}, {"text", text}, {"source", "bench"}}));
        double ms = msSince(start);
        std::printf("ingest: 10000 distinct texts in %.0f ms = %.0f entries/s (through the backend's pipe)\n", ms, 10000 * 1000.0 / ms);
        stopBackend(shell);

        // The same through the store alone, without the pipe and the thread per request.
        zent::ManualClock clock(1'700'000'000'000);
        clipboard::ClipDB store(work / "ingest-store" / "a" / "clipboard",
                                JSONValue::object({{"moduleSettings", JSONValue::object({{"clipboard", JSONValue::object({{"retentionDays", 0}})}})}}),
                                clock, [](std::string_view) {});
        if (std::getenv("CLIPBOARD_BENCH_NARROW_INDEX")) narrowListIndex(work / "ingest-store" / "a" / "clipboard" / "clipboard.sqlite");
        start = Clock::now();
        for (const std::string& text : texts) {
            clock.advance(1);
            store.ingest(JSONValue::object({{"kind", "text"}, {"text", text}}));
        }
        ms = msSince(start);
        std::printf("ingest: 10000 distinct texts in %.0f ms = %.0f entries/s (store alone)\n", ms, 10000 * 1000.0 / ms);
    }

    // 2. Search latency and idle memory at two history sizes.
    for (int size : {5000, 50000}) {
        fs::path dataDir = work / ("search-" + std::to_string(size)) / "a" / "clipboard";
        fill(dataDir, size, 7);
        compareStart(work, dataDir);
        auto shell = startBackend(dataDir);
        // Let the start-up maintenance finish and the process settle.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        long idleBefore = residentKiB(shell->backend().pid());
        Latency latency = searchLatency(*shell, 40);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        long idleAfter = residentKiB(shell->backend().pid());
        std::printf("clip.list at %d entries (12 queries x 40, limit 200, round trip): p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    size, latency.p50, latency.p99, latency.max);
        std::printf("idle RSS at %d entries: %ld KiB after start, %ld KiB after the searches\n", size, idleBefore, idleAfter);
        std::uintmax_t bytes = fs::file_size(dataDir / "clipboard.sqlite");
        std::printf("database at %d entries: %.1f MiB\n", size, static_cast<double>(bytes) / (1024 * 1024));
        stopBackend(shell);
        std::printf("old (list statement in SQLite) against new (store's list), in-process, limit 200, %d rounds:\n", 100);
        compareWithStatement(dataDir, 100);
    }
    if (!std::getenv("KEEP_BENCH")) fs::remove_all(work);
    return 0;
}
