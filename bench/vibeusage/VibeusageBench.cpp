// vibeusage-bench [claudeMiB [codexMiB [disk]]]: writes a synthetic home with Claude Code and Codex CLI
// session logs of about the given sizes, then times the engine's scans: the first one (every
// byte read), one after a few lines were appended to a few files, and one with nothing new.
// "Cold" is the first scan of a fresh process. The files sit in the page cache, unless `disk` is
// given: then the page cache is dropped before that scan (root only), so the logs come from disk,
// and afterwards the same files are read once more from a dropped cache without parsing, one
// file at a time and four at a time: what the disk itself gives. The output says which.
#include "vibeusage/Core/Engine.h"
#include "ZentBase/Clock.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class QuietOutlet final : public zent::ShellOutlet {
public:
    void notify(const std::string&, const std::string&) override {}
    void emit(const std::string&, zent::JSONValue) override {}
    void trayText(const std::string&, const std::string&) override {}
    void trayIcon(const std::string&, std::string_view, std::int64_t, std::int64_t, const std::string&, bool) override {}
    void log(std::string_view) override {}
};

std::string iso(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

// Real entries carry long message text and tool output; a quarter of the lines have no usage.
// A reply is identified by its message id and request id; one in three is streamed on a
// second line with the same usage, as the tool writes them.
std::string claudeLine(std::int64_t ms, int i) {
    const std::string filler(600 + (i * 37) % 1400, 'x');
    if (i % 4 == 3) return "{\"type\":\"user\",\"timestamp\":\"" + iso(ms) + "\",\"message\":{\"content\":\"" + filler + "\"}}\n";
    const std::string id = std::to_string(i);
    std::string line = "{\"parentUuid\":\"p-" + id + "\",\"type\":\"assistant\",\"message\":{\"model\":\"m\",\"id\":\"msg_" +
                       id + "\",\"type\":\"message\",\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":\"" +
                       filler + "\"}],\"usage\":{\"input_tokens\":" + std::to_string(10 + i % 90) +
                       ",\"output_tokens\":" + std::to_string(i % 500) + ",\"cache_creation_input_tokens\":0,"
                       "\"cache_read_input_tokens\":" + std::to_string(i % 20000) + "}},\"requestId\":\"req_" + id +
                       "\",\"timestamp\":\"" + iso(ms) + "\"}\n";
    return i % 3 == 0 ? line + line : line;
}

std::string codexLine(std::int64_t ms, std::int64_t total, int i) {
    if (i % 3 != 0) {
        const std::string filler(300 + (i * 53) % 900, 'y');
        return "{\"timestamp\":\"" + iso(ms) + "\",\"type\":\"response_item\",\"payload\":{\"type\":\"message\",\"text\":\"" +
               filler + "\"}}\n";
    }
    return "{\"timestamp\":\"" + iso(ms) + "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{"
           "\"total_token_usage\":{\"total_tokens\":" + std::to_string(total) + "}},\"rate_limits\":{\"primary\":{"
           "\"used_percent\":12.5,\"resets_in_seconds\":3600},\"secondary\":{\"used_percent\":3,\"resets_in_seconds\":86400}}}}\n";
}

std::uintmax_t writeTree(const std::filesystem::path& home, double claudeMiB, double codexMiB, std::int64_t nowMs) {
    std::uintmax_t bytes = 0;
    const int claudeFiles = 200, codexFiles = 100;
    const auto claudeEach = static_cast<std::uintmax_t>(claudeMiB * 1048576 / claudeFiles);
    const auto codexEach = static_cast<std::uintmax_t>(codexMiB * 1048576 / codexFiles);
    int line = 0;
    for (int f = 0; f < claudeFiles; ++f) {
        const auto dir = home / ".claude/projects" / ("-home-me-project" + std::to_string(f % 20));
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / ("session-" + std::to_string(f) + ".jsonl"), std::ios::binary);
        std::string chunk;
        for (std::uintmax_t written = 0; written < claudeEach;) {
            chunk = claudeLine(nowMs - (line * 7919LL) % (10LL * 86'400'000), line);
            ++line;
            out << chunk;
            written += chunk.size();
        }
        bytes += claudeEach;
    }
    for (int f = 0; f < codexFiles; ++f) {
        const auto dir = home / ".codex/sessions/2025/01" / std::to_string(f % 28 + 1);
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / ("rollout-" + std::to_string(f) + ".jsonl"), std::ios::binary);
        std::int64_t total = 0;
        for (std::uintmax_t written = 0; written < codexEach;) {
            total += 100 + line % 900;
            const std::string chunk = codexLine(nowMs - (codexEach - written) * 10, total, line++);
            out << chunk;
            written += chunk.size();
        }
        bytes += codexEach;
    }
    return bytes;
}

// Writes the dirty pages out and drops the page cache; false without the rights to.
bool dropPageCache() {
    ::sync();
    std::ofstream control("/proc/sys/vm/drop_caches");
    control << "3\n";
    control.flush();
    return static_cast<bool>(control);
}

// User and system time of this process so far: on a busy machine it tells the work a scan
// did better than the wall clock does.
double cpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Reads every log of the tree to its end on `threads` threads, nothing parsed: MiB/s.
double plainReadRate(const std::filesystem::path& home, unsigned threads) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint64_t> bytes{0};
    const auto start = Clock::now();
    const auto work = [&] {
        std::vector<char> buffer(1 << 20);
        for (std::size_t i = next++; i < files.size(); i = next++) {
            const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) bytes += static_cast<std::uint64_t>(got);
            ::close(fd);
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return bytes / 1048576.0 / seconds;
}

double since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    const double claudeMiB = argc > 1 ? std::atof(argv[1]) : 400;
    const double codexMiB = argc > 2 ? std::atof(argv[2]) : 100;
    std::string pattern = (std::filesystem::temp_directory_path() / "vibeusage-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const std::filesystem::path root = pattern;
    // Time stands still for the run, so entries near the edge of a window do not slip out of it
    // while the tree is written or scanned: the figures depend only on when the run started,
    // and two builds run one after the other can be compared on them.
    const zent::ManualClock clock(zent::SystemClock::shared().nowMs());

    const std::uintmax_t bytes = writeTree(root / "home", claudeMiB, codexMiB, clock.nowMs());
    QuietOutlet outlet;
    vibeusage::Engine engine(outlet, root / "data", root / "home", clock);

    const bool fromDisk = argc > 3 && std::string_view(argv[3]) == "disk" && dropPageCache();
    const double cpuBefore = cpuMs();
    auto start = Clock::now();
    engine.scan();
    const double cold = since(start);
    const double coldCpu = cpuMs() - cpuBefore;

    // A few tools at work: five sessions each get three new entries.
    for (int f = 0; f < 5; ++f) {
        std::ofstream out(root / "home/.claude/projects" / ("-home-me-project" + std::to_string(f % 20)) /
                              ("session-" + std::to_string(f) + ".jsonl"),
                          std::ios::binary | std::ios::app);
        // New replies, with ids of their own.
        for (int i = 0; i < 3; ++i) out << claudeLine(clock.nowMs(), 1'000'000 + f * 4 + i);
    }
    start = Clock::now();
    engine.scan();
    const double incremental = since(start);

    // The median of several: a pass with nothing new is short enough for the machine's noise.
    std::vector<double> unchanged;
    for (int i = 0; i < 9; ++i) {
        start = Clock::now();
        engine.scan();
        unchanged.push_back(since(start));
    }
    std::nth_element(unchanged.begin(), unchanged.begin() + 4, unchanged.end());
    const double idle = unchanged[4];

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const vibeusage::UsageSnapshot snapshot = engine.latest();
    std::printf("logs: %.0f MiB in 300 files (%.0f MiB Claude Code, %.0f MiB Codex CLI)\n", bytes / 1048576.0,
                claudeMiB, codexMiB);
    std::printf("cold scan:        %8.1f ms  (%.0f MiB/s, %s)\n", cold, bytes / 1048576.0 / (cold / 1000),
                fromDisk ? "page cache dropped" : "files in page cache");
    std::printf("cold scan CPU:    %8.1f ms  (%.0f MiB per CPU second)\n", coldCpu, bytes / 1048576.0 / (coldCpu / 1000));
    std::printf("incremental scan: %8.2f ms  (15 new lines in 5 files)\n", incremental);
    std::printf("unchanged scan:   %8.2f ms  (median of 9)\n", idle);
    std::printf("peak RSS:         %8.1f MiB\n", usage.ru_maxrss / 1024.0);
    std::printf("figures: claude week %lld tokens, codex week %lld tokens\n",
                static_cast<long long>(snapshot.claude.week), static_cast<long long>(snapshot.codex.weekTokens));
    if (fromDisk)
        for (unsigned threads : {1U, 4U})
            if (dropPageCache())
                std::printf("disk alone:       %8.0f MiB/s  (every file read to its end, %u at a time, nothing parsed)\n",
                            plainReadRate(root / "home", threads), threads);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
