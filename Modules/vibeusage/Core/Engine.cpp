#include "vibeusage/Core/Engine.h"

#include "ZentBase/AtomicWrite.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace vibeusage {

Engine::Engine(zent::ShellOutlet& outlet, const std::filesystem::path& dataDir, std::filesystem::path home,
               const zent::Clock& clock)
    : outlet_(outlet),
      configFile_(dataDir / "config.json"),
      home_(std::move(home)),
      clock_(clock),
      config_(loadConfig(configFile_)),
      box_(UsageSnapshot{}) {
    snapshot_.config = config_;
    box_.set(snapshot_);
    const auto warn = [&outlet](std::string_view line) { outlet.log(line); };
    claude_.reader.setWarn(warn);
    codex_.reader.setWarn(warn);
    claude_.tree.watch();
    codex_.tree.watch();
}

std::vector<int> Engine::logEventDescriptors() const {
    std::vector<int> descriptors;
    for (const LogTree* tree : {&claude_.tree, &codex_.tree})
        if (tree->descriptor() >= 0) descriptors.push_back(tree->descriptor());
    return descriptors;
}

bool Engine::takeLogEvents() {
    const bool claude = claude_.tree.drain();
    const bool codex = codex_.tree.drain();
    return claude || codex;
}

bool Engine::needsTimedScans() const {
    std::lock_guard turn(turn_);
    // Without events held the figures are the same at any time; but a file read before must
    // still be seen leaving the listing when it grows old, which forgets its offset.
    const bool slides = !claude_.events.empty() || !codex_.last.empty();
    const bool following = claude_.reader.followsAny() || codex_.reader.followsAny();
    return slides || following || !claude_.tree.watched() || !codex_.tree.watched();
}

UsageConfig Engine::loadConfig(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    try {
        // Taken as written: a threshold outside 50...100 holds until the next change.
        return zent::decodeJSON<UsageConfig>(text.str());
    } catch (const std::exception&) {
        return {};  // an unreadable file means the defaults; the next change rewrites it
    }
}

void Engine::scan() {
    std::vector<Alert> due;
    {
        std::lock_guard turn(turn_);
        // Whoever else reads the events, this pass must see every change made before it.
        takeLogEvents();
        scanClaude(claude_, home_, clock_);
        scanCodex(codex_, home_, clock_);
        snapshot_.claude = claudeUsage(claude_, config_, clock_);
        snapshot_.codex = codexUsage(codex_, clock_);
        snapshot_.config = config_;
        snapshot_.updatedAt = clock_.nowMs();
        box_.set(snapshot_);
        // Keys are marked fired here, before the shell is asked, so a scan that runs while a
        // notification is pending does not send the same one again.
        due = alerts_.check(snapshot_);
    }
    for (const Alert& alert : due) outlet_.notify(alert.title, alert.body);
    outlet_.emit("changed", zent::JSONValue());
}

UsageSnapshot Engine::refresh() {
    scan();
    std::lock_guard turn(turn_);
    return snapshot_;
}

UsageConfig Engine::setConfig(const UsageConfigPatch& patch) {
    UsageConfig result;
    {
        std::lock_guard turn(turn_);
        if (patch.threshold) config_.threshold = std::clamp<std::int64_t>(*patch.threshold, 50, 100);
        if (patch.notify) config_.notify = *patch.notify;
        if (patch.claudeLimit) config_.claudeLimit = std::max<std::int64_t>(*patch.claudeLimit, 0);
        try {
            zent::atomicWrite(zent::encodeJSON(config_, {.pretty = true}), configFile_);
        } catch (const std::exception& error) {
            // The settings still hold in memory; the next change tries the file again.
            outlet_.log(std::string("config.json 写入失败:") + error.what());
        }
        // The figures wait for the next scan: a new limit shows in claude.pct from then on.
        snapshot_.config = config_;
        box_.set(snapshot_);
        result = config_;
    }
    outlet_.emit("changed", zent::JSONValue());
    return result;
}

UsageConfig Engine::config() const {
    std::lock_guard turn(turn_);
    return config_;
}

}  // namespace vibeusage
