// Figures of the protocol layer: JSON text to and from JSONValue (beside the raw parser on the
// same text), request round trips through a real backend, and a backend's start-up and size.
#include "ShellTestHost/FakeShell.h"
#include "ZentProto/JSONValue.h"
#include "ZentProto/MemoryRelease.h"

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using zent::JSONValue;

namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A list of 20,000 small records mixing Chinese and ASCII text, about 3 MB.
std::string realisticMessage() {
    JSONValue::Array items;
    const char* texts[] = {"复制的文本 clipboard entry", "https://example.com/path?q=1", "会议纪要:下午三点",
                           "plain ascii words here", "文件/路径/图片.png"};
    for (int i = 0; i < 20000; ++i) {
        items.push_back(JSONValue::object({
            {"id", i},
            {"kind", i % 3 == 0 ? "image" : "text"},
            {"preview", texts[i % 5]},
            {"source", "com.example.editor"},
            {"chars", 40 + i % 17},
            {"pinned", i % 11 == 0},
            {"ts", 1765000000000LL + i * 1000LL},
            {"score", 0.5 + i % 7},
        }));
    }
    return JSONValue::object({{"items", JSONValue(std::move(items))}, {"total", 20000}}).write();
}

long minorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

template <class F>
double bestOf(int runs, F&& body) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        body();
        best = std::min(best, seconds(Clock::now() - start));
    }
    return best;
}

// Node's JSON.parse and JSON.stringify on the same text, best of 20 each, when node is here.
void nodeFigures(const std::string& text) {
    if (std::system("command -v node >/dev/null 2>&1") != 0) {
        std::printf("json: node not found, no side-by-side line\n");
        return;
    }
    std::string file = "/tmp/zent-bench-message-" + std::to_string(::getpid()) + ".json";
    std::ofstream(file, std::ios::binary) << text;
    const char* script =
        "const t=require('fs').readFileSync(process.argv[2],'utf8');const mb=Buffer.byteLength(t)/1e6;"
        "let v,r=1e9,w=1e9;for(let i=0;i<20;i++){let s=process.hrtime.bigint();v=JSON.parse(t);"
        "r=Math.min(r,Number(process.hrtime.bigint()-s)/1e9);}"
        "for(let i=0;i<20;i++){let s=process.hrtime.bigint();JSON.stringify(v);"
        "w=Math.min(w,Number(process.hrtime.bigint()-s)/1e9);}"
        "console.log(`json: node JSON.parse      ${(mb/r).toFixed(0).padStart(7)} MB/s (${(r*1e3).toFixed(2)} ms)`);"
        "console.log(`json: node JSON.stringify  ${(mb/w).toFixed(0).padStart(7)} MB/s (${(w*1e3).toFixed(2)} ms)`);";
    std::string scriptFile = file + ".js";
    std::ofstream(scriptFile) << script;
    std::string command = "node " + scriptFile + " " + file;
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0) std::printf("json: node failed\n");
    std::remove(scriptFile.c_str());
    std::remove(file.c_str());
}

void jsonFigures() {
    std::string text = realisticMessage();
    double mb = text.size() / 1e6;
    // The previous tree is freed before the clock starts, as a backend frees each frame after use.
    // Page faults after the first rounds mean the allocator gave that memory back in between;
    // without them a slow figure is the machine (the raw parse below drops alike).
    JSONValue value;
    double read = 1e9;
    long faults = 0;
    for (int i = 0; i < 20; ++i) {
        value = JSONValue();
        long before = minorFaults();
        auto start = Clock::now();
        value = JSONValue::parse(text);
        read = std::min(read, seconds(Clock::now() - start));
        if (i >= 2) faults += minorFaults() - before;
    }
    std::string written;
    double write = bestOf(20, [&] { written = value.write(); });
    simdjson::dom::parser parser;
    simdjson::padded_string padded(text);
    double raw = bestOf(20, [&] {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root)) std::abort();
    });
    std::printf("json: message %.2f MB\n", mb);
    std::printf("json: read to JSONValue   %7.0f MB/s (%.2f ms), %ld page faults in rounds 3-20\n", mb / read, read * 1e3, faults);
    std::printf("json: raw simdjson parse  %7.0f MB/s (%.2f ms)\n", mb / raw, raw * 1e3);
    std::printf("json: write from JSONValue %6.0f MB/s (%.2f ms)\n", mb / write, write * 1e3);
    nodeFigures(text);
}

zent::shell::FakeShell::Options backendOptions() {
    zent::shell::FakeShell::Options options;
    options.executable = std::string(ZENT_BIN_DIR) + "/zent-test-backend";
    options.dataDir = "/tmp/zent-bench-data";
    return options;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

// Round trips depend on how soon a woken thread runs: the machine's load goes beside them.
void printLoad() {
    std::ifstream loadavg("/proc/loadavg");
    std::string one, five;
    loadavg >> one >> five;
    std::printf("rpc: load average %s (1 min) %s (5 min)\n", one.c_str(), five.c_str());
}

// The floor for one-at-a-time round trips on this machine: one byte to a child process and
// back through two pipes, two wake-ups per trip and nothing else.
void pipeFloorFigure() {
    int there[2], back[2];
    if (::pipe(there) != 0 || ::pipe(back) != 0) std::abort();
    pid_t child = ::fork();
    if (child == 0) {
        ::close(there[1]);  // else it never sees the end of its input
        ::close(back[0]);
        char byte;
        while (::read(there[0], &byte, 1) == 1)
            if (::write(back[1], &byte, 1) != 1) break;
        ::_exit(0);
    }
    ::close(there[0]);
    ::close(back[1]);
    const int count = 20000;
    char byte = 'x';
    auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        if (::write(there[1], &byte, 1) != 1 || ::read(back[0], &byte, 1) != 1) std::abort();
    double rate = count / seconds(Clock::now() - start);
    ::close(there[1]);
    ::close(back[0]);
    ::waitpid(child, nullptr, 0);
    std::printf("rpc: bare pipe ping-pong %8.0f per s (the floor for one at a time)\n", rate);
}

void roundTripFigures() {
    printLoad();
    pipeFloorFigure();
    zent::shell::FakeShell shell(backendOptions());
    shell.request("test.echo", JSONValue(0));
    const int count = 5000;
    std::vector<double> latencies;
    auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        auto t = Clock::now();
        shell.request("test.echo", JSONValue::object({{"n", i}}));
        latencies.push_back(seconds(Clock::now() - t) * 1e6);
    }
    double sequential = count / seconds(Clock::now() - start);
    std::printf("rpc: one at a time   %8.0f req/s  p50 %.0f us  p99 %.0f us\n", sequential,
                percentile(latencies, 0.5), percentile(latencies, 0.99));

    auto& backend = shell.backend();
    const int inFlight = 64;
    std::vector<double> flightLatencies;
    start = Clock::now();
    for (int round = 0; round < count / inFlight; ++round) {
        std::vector<std::pair<std::uint64_t, Clock::time_point>> ids;
        for (int i = 0; i < inFlight; ++i) ids.emplace_back(backend.startRequest("test.echo", JSONValue(i)), Clock::now());
        for (auto& [id, sent] : ids) {
            backend.awaitAnswer(id, "test.echo");
            flightLatencies.push_back(seconds(Clock::now() - sent) * 1e6);
        }
    }
    double parallel = (count / inFlight * inFlight) / seconds(Clock::now() - start);
    std::printf("rpc: 64 in flight    %8.0f req/s  p50 %.0f us  p99 %.0f us\n", parallel,
                percentile(flightLatencies, 0.5), percentile(flightLatencies, 0.99));
}

long residentKB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

void startupFigures() {
    std::vector<double> starts;
    long rss = 0;
    for (int i = 0; i < 20; ++i) {
        auto start = Clock::now();
        zent::shell::FakeShell shell(backendOptions());
        shell.request("test.echo", JSONValue(0));  // answered only once hello and setup are done
        starts.push_back(seconds(Clock::now() - start) * 1e3);
        if (i == 19) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            rss = residentKB(shell.backend().pid());
        }
    }
    std::printf("start: spawn to first answer p50 %.2f ms  max %.2f ms\n", percentile(starts, 0.5),
                *std::max_element(starts.begin(), starts.end()));
    std::printf("start: idle backend RSS %ld KB\n", rss);
}

// What a backend holds after 20 rounds of 16 medium frames (about 300 KB each) in flight: right
// after them, and once its input has been quiet long enough for the free heap to go back.
void memoryAfterTrafficFigures() {
    zent::shell::FakeShell shell(backendOptions());
    auto& backend = shell.backend();
    JSONValue::Array items;
    for (int i = 0; i < 5000; ++i) items.push_back(JSONValue::object({{"id", i}, {"preview", "会议纪要:下午三点 plain words"}}));
    const JSONValue medium = JSONValue::object({{"items", JSONValue(std::move(items))}});
    long idle = residentKB(backend.pid());
    for (int round = 0; round < 20; ++round) {
        std::vector<std::uint64_t> ids;
        for (int i = 0; i < 16; ++i) ids.push_back(backend.startRequest("test.echo", medium));
        for (std::uint64_t id : ids) backend.awaitAnswer(id, "test.echo", 30.0);
    }
    long busy = residentKB(backend.pid());
    std::this_thread::sleep_for(std::chrono::seconds(6));
    std::printf("memory: backend RSS %ld KB idle, %ld KB after 16 x 300 KB in flight, %ld KB 6 s later\n", idle, busy,
                residentKB(backend.pid()));
}

}  // namespace

int main() {
    // The allocator set up as in every backend and the shell: its thresholds decide whether a
    // message's memory is kept for the next one or faulted in again.
    zent::configureAllocator();
    jsonFigures();
    roundTripFigures();
    startupFigures();
    memoryAfterTrafficFigures();
}
