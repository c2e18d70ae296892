// Figures of the protocol layer: JSON text to and from JSONValue (beside the raw parser on the
// same text, and as a backend receives it from a pipe), request round trips through a real backend, and a backend's start-up and size.
#include "ShellTestHost/FakeShell.h"
#include "ZentBase/LineWriter.h"
#include "ZentProto/JSONValue.h"
#include "ZentProto/LineFramer.h"
#include "ZentProto/MemoryRelease.h"
#include "ZentProto/RPC.h"

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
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

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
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

bool haveNode() {
    if (std::system("command -v node >/dev/null 2>&1") == 0) return true;
    std::printf("json: node not found, no side-by-side line\n");
    return false;
}

// Node's JSON.parse and JSON.stringify on the same text, best of 20 each, when node is here.
void nodeFigures(const std::string& text) {
    if (!haveNode()) return;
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

// The message as a backend receives it: written into a pipe by another process, framed from
// 64 KiB reads into a fresh line, parsed, and freed with its tree before the next one comes.
// Only the parse is timed; page faults count the whole cycle (read, parse, free). Ours and
// Node's take turns, a pass each, so that both meet the machine's load alike.
constexpr int receivedRounds = 30;
constexpr int receivedPasses = 8;

// A child that writes the message, one line each, `rounds` times into the pipe it returns.
int pipeFromWriter(const std::string& text, int rounds, pid_t& child) {
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::string line = text + "\n";
        for (int i = 0; i < rounds; ++i)
            if (!zent::writeFully(ends[1], line)) ::_exit(1);
        ::_exit(0);
    }
    ::close(ends[1]);
    return ends[0];
}

// Per message: seconds parsing, page faults over the cycle. A pass's first two messages set
// up buffers and are left out.
struct ReceivedFigures {
    std::vector<double> parses;
    std::vector<double> faults;
    long peakKB = 0;

    void add(double parse, double faultCount) {
        parses.push_back(parse);
        faults.push_back(faultCount);
    }
    void print(const char* who, double mb) const {
        if (parses.empty()) return;
        const double best = *std::min_element(parses.begin(), parses.end());
        std::printf("json: %-22s %6.0f MB/s best, %.0f MB/s median (%.2f ms), %.0f page faults per message, peak RSS %ld KB\n",
                    who, mb / best, mb / percentile(parses, 0.5), best * 1e3, percentile(faults, 0.5), peakKB);
    }
};

long peakResidentKB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void ourReceivedPass(const std::string& text, ReceivedFigures& figures) {
    pid_t writer;
    int input = pipeFromWriter(text, receivedRounds, writer);
    // On a thread of its own, as a backend's reader: its heap is not the main thread's.
    std::thread reader([&] {
        zent::LineFramer framer(zent::RPC::maxFrameBytes);
        std::string chunk(64 * 1024, '\0');
        long cycleStart = minorFaults();
        int message = 0;
        for (;;) {
            ssize_t count = ::read(input, chunk.data(), chunk.size());
            if (count <= 0) break;
            for (std::string& line : framer.push(std::string_view(chunk.data(), static_cast<std::size_t>(count)))) {
                auto start = Clock::now();
                JSONValue value = JSONValue::parse(line);
                double parse = seconds(Clock::now() - start);
                // In a backend's order: the frame's tree goes with the request, then the line.
                value = JSONValue();
                std::string().swap(line);
                long now = minorFaults();
                if (message++ >= 2) figures.add(parse, static_cast<double>(now - cycleStart));
                cycleStart = now;
            }
        }
    });
    reader.join();
    ::close(input);
    ::waitpid(writer, nullptr, 0);
    figures.peakKB = std::max(figures.peakKB, peakResidentKB());
}

// Node the same way: the same message written into its stdin by another process, each line a
// fresh string when it completes, parsed and dropped. It prints one line per message.
bool nodeReceivedPass(const std::string& text, const std::string& scriptFile, ReceivedFigures& figures) {
    pid_t nodeWriter;
    int nodeInput = pipeFromWriter(text, receivedRounds, nodeWriter);
    int results[2];
    if (::pipe(results) != 0) std::abort();
    pid_t node = ::fork();
    if (node == 0) {
        ::dup2(nodeInput, STDIN_FILENO);
        ::dup2(results[1], STDOUT_FILENO);
        ::close(results[0]);
        ::execlp("node", "node", scriptFile.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(nodeInput);
    ::close(results[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(results[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    ::close(results[0]);
    int status = 0;
    ::waitpid(node, &status, 0);
    ::waitpid(nodeWriter, nullptr, 0);
    if (status != 0) return false;
    std::istringstream lines(output);
    std::string kind;
    for (int message = 0; lines >> kind;) {
        if (kind == "peak") {
            long kb = 0;
            lines >> kb;
            figures.peakKB = std::max(figures.peakKB, kb);
            continue;
        }
        double parse = std::stod(kind), faultCount = 0;
        lines >> faultCount;
        if (message++ >= 2) figures.add(parse, faultCount);
    }
    return true;
}

void receivedFigures(const std::string& text) {
    const double mb = text.size() / 1e6;
    const bool node = haveNode();
    const char* script =
        "const fs=require('fs');const b=Buffer.alloc(65536);let parts=[];"
        "let last=process.resourceUsage().minorPageFault;"
        "for(;;){let n;try{n=fs.readSync(0,b,0,b.length,null);}catch(e){if(e.code==='EAGAIN')continue;throw e;}"
        "if(n<=0)break;let from=0;for(;;){const at=b.indexOf(10,from);if(at<0||at>=n){parts.push(Buffer.from(b.subarray(from,n)));break;}"
        "parts.push(Buffer.from(b.subarray(from,at)));const t=Buffer.concat(parts).toString('utf8');parts=[];"
        "const s=process.hrtime.bigint();let v=JSON.parse(t);const d=Number(process.hrtime.bigint()-s)/1e9;v=null;"
        "const f=process.resourceUsage().minorPageFault;console.log(d+' '+(f-last));last=f;from=at+1;}}"
        "console.log('peak '+process.resourceUsage().maxRSS);";
    std::string scriptFile = "/tmp/zent-bench-received-" + std::to_string(::getpid()) + ".js";
    if (node) std::ofstream(scriptFile) << script;
    ReceivedFigures ours, theirs;
    bool nodeRan = node;
    // The machine has slow spells of seconds (other work on the same cores) that can halve
    // either side's speed: a pass's ratio compares two neighbours in time.
    std::vector<double> passRatios;
    for (int pass = 0; pass < receivedPasses; ++pass) {
        const std::size_t oursBefore = ours.parses.size(), theirsBefore = theirs.parses.size();
        ourReceivedPass(text, ours);
        if (nodeRan) nodeRan = nodeReceivedPass(text, scriptFile, theirs);
        if (!nodeRan) continue;
        const std::vector<double> oursNow(ours.parses.begin() + static_cast<std::ptrdiff_t>(oursBefore), ours.parses.end());
        const std::vector<double> theirsNow(theirs.parses.begin() + static_cast<std::ptrdiff_t>(theirsBefore),
                                            theirs.parses.end());
        if (!oursNow.empty() && !theirsNow.empty()) passRatios.push_back(percentile(theirsNow, 0.5) / percentile(oursNow, 0.5));
    }
    if (node) std::remove(scriptFile.c_str());
    std::printf("json: received: %d passes of %d messages each, ours and node's by turns\n", receivedPasses, receivedRounds);
    ours.print("received from a pipe", mb);
    if (node && !nodeRan) std::printf("json: node failed\n");
    if (!nodeRan) return;
    theirs.print("node received", mb);
    const double bestRatio = *std::min_element(theirs.parses.begin(), theirs.parses.end()) /
                             *std::min_element(ours.parses.begin(), ours.parses.end());
    std::printf("json: received, ours over node: %.2fx best, %.2fx median, %.2fx median of the passes' ratios (%.2f-%.2f)\n",
                bestRatio, percentile(theirs.parses, 0.5) / percentile(ours.parses, 0.5), percentile(passRatios, 0.5),
                *std::min_element(passRatios.begin(), passRatios.end()),
                *std::max_element(passRatios.begin(), passRatios.end()));
}

zent::shell::FakeShell::Options backendOptions() {
    zent::shell::FakeShell::Options options;
    options.executable = std::string(ZENT_BIN_DIR) + "/zent-test-backend";
    options.dataDir = "/tmp/zent-bench-data";
    return options;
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

// Minor page faults of another process so far.
long minorFaultsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 10; ++i) fields >> field;  // the tenth field is minflt
    return std::stol(field);
}

// Traffic through a real backend: the 3 MB message echoed one at a time (page faults per
// request in the backend), then 20 rounds of 16 medium frames (about 300 KB each) in flight.
// What it holds right after, and once its input has been quiet for 10 s.
void memoryAfterTrafficFigures(const std::string& text) {
    zent::shell::FakeShell shell(backendOptions());
    auto& backend = shell.backend();
    shell.request("test.echo", JSONValue(0));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long idle = residentKB(backend.pid());
    const JSONValue message = JSONValue::parse(text);
    constexpr int largeRounds = 12;
    std::vector<double> faults;
    for (int i = 0; i < largeRounds; ++i) {
        long before = minorFaultsOf(backend.pid());
        shell.request("test.echo", message, 30.0);
        if (i >= 2) faults.push_back(minorFaultsOf(backend.pid()) - before);
    }
    JSONValue::Array items;
    for (int i = 0; i < 5000; ++i) items.push_back(JSONValue::object({{"id", i}, {"preview", "会议纪要:下午三点 plain words"}}));
    const JSONValue medium = JSONValue::object({{"items", JSONValue(std::move(items))}});
    for (int round = 0; round < 20; ++round) {
        std::vector<std::uint64_t> ids;
        for (int i = 0; i < 16; ++i) ids.push_back(backend.startRequest("test.echo", medium));
        for (std::uint64_t id : ids) backend.awaitAnswer(id, "test.echo", 30.0);
    }
    long busy = residentKB(backend.pid());
    std::this_thread::sleep_for(std::chrono::seconds(10));
    long after = residentKB(backend.pid());
    std::printf("memory: backend takes %.0f page faults per %.1f MB echo request (median)\n", percentile(faults, 0.5),
                text.size() / 1e6);
    std::printf("memory: backend RSS %ld KB idle, %ld KB after the traffic, %ld KB 10 s later (%+ld KB over idle)\n",
                idle, busy, after, after - idle);
}

}  // namespace

// Every part by default; names on the command line (json, received, rpc, start, memory) pick some.
int main(int argc, char** argv) {
    // The allocator set up as in every backend and the shell: its thresholds decide whether a
    // message's memory is kept for the next one or faulted in again.
    zent::configureAllocator();
    auto wanted = [&](std::string_view part) {
        return argc == 1 || std::find(argv + 1, argv + argc, part) != argv + argc;
    };
    if (wanted("json")) jsonFigures();
    if (wanted("received")) receivedFigures(realisticMessage());
    if (wanted("rpc")) roundTripFigures();
    if (wanted("start")) startupFigures();
    if (wanted("memory")) memoryAfterTrafficFigures(realisticMessage());
}
