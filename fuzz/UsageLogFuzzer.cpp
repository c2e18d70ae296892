// libFuzzer entry: the coding-usage logs, read by the readers that take them from disk: each
// line as a Claude log line, and the whole input as one Codex session file.
#include "vibeusage/Core/ClaudeLogs.h"
#include "vibeusage/Core/CodexLogs.h"
#include "vibeusage/Core/ObjectSlice.h"

#include "ZentBase/Clock.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

const std::filesystem::path& home() {
    static const std::filesystem::path path = [] {
        auto folder = std::filesystem::temp_directory_path() / ("zent-fuzz-usage-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / ".codex" / "sessions");
        return folder;
    }();
    return path;
}

// A few log lines reach every path of both readers; a longer input only costs time, since each
// is written out and scanned whole, and a run of ten minutes should try many.
constexpr std::size_t maxInputBytes = 8 * 1024;

// One state for every input: a fresh one would take a fresh 4 MiB read buffer each time, whose
// pages cost more than the reading. Forgetting the file and the figures makes it as good as new.
vibeusage::CodexState& codexState(const std::filesystem::path& file) {
    static vibeusage::CodexState state;
    state.reader.forget(file.string());
    state.last.clear();
    state.events.clear();
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > maxInputBytes) return 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::int64_t now = 1'765'000'000'000;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        vibeusage::claudeEvent(line, now);
        // The plain reading of a usage object, where it answers, is the parser's.
        if (auto at = line.find('{'); at != std::string_view::npos)
            if (auto object = vibeusage::objectSlice(line, at))
                if (auto plain = vibeusage::plainUsageTokens(*object); plain && plain != vibeusage::parsedUsageTokens(*object))
                    __builtin_trap();
        start = end + 1;
    }
    std::filesystem::path file = home() / ".codex" / "sessions" / "rollout.jsonl";
    // A new file each time, not the old one cut short: cutting a file makes ext4 write its
    // pages out at close, which would cost more than everything else of the run.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    vibeusage::CodexState& state = codexState(file);
    vibeusage::scanCodex(state, home(), zent::SystemClock::shared());
    vibeusage::codexUsage(state, zent::SystemClock::shared());
    return 0;
}
