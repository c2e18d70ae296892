// libFuzzer entry: the coding-usage logs, read by the readers that take them from disk: each
// line as a Claude log line, and the whole input as one Codex session file.
#include "vibeusage/Core/ClaudeLogs.h"
#include "vibeusage/Core/CodexLogs.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::int64_t now = 1'765'000'000'000;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        vibeusage::claudeEvent(text.substr(start, end - start), now);
        start = end + 1;
    }
    std::filesystem::path file = home() / ".codex" / "sessions" / "rollout.jsonl";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
    vibeusage::CodexState state;
    vibeusage::scanCodex(state, home(), zent::SystemClock::shared());
    vibeusage::codexUsage(state, zent::SystemClock::shared());
    return 0;
}
