#pragma once
// The usage engine: the configuration file, the scans of both tools' logs, the latest figures
// and the threshold notifications. Scans and configuration changes run one at a time; the
// shell is called only outside that turn, so a slow notification holds up nothing but the
// scan that sent it.
#include "vibeusage/Core/Alerts.h"
#include "vibeusage/Core/ClaudeLogs.h"
#include "vibeusage/Core/CodexLogs.h"
#include "vibeusage/Core/SnapshotBox.h"
#include "vibeusage/Shared/UsageTypes.h"

#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/ShellOutlet.h"

#include <filesystem>
#include <mutex>
#include <vector>

namespace vibeusage {

class Engine {
public:
    // Reads <dataDir>/config.json; the logs are looked for below `home`.
    Engine(zent::ShellOutlet& outlet, const std::filesystem::path& dataDir, std::filesystem::path home, const zent::Clock& clock);

    // The latest stored figures, without waiting for a scan in progress.
    UsageSnapshot latest() const { return box_.get(); }

    // One full pass: read what is new, store the figures, send due notifications, announce.
    void scan();
    // A full pass, then the engine's figures.
    UsageSnapshot refresh();
    UsageConfig setConfig(const UsageConfigPatch& patch);

    UsageConfig config() const;

    // Readable when the log folders changed; none when they are not watched.
    std::vector<int> logEventDescriptors() const;
    // Takes the waiting events of the log folders; true when a scan may find something new.
    bool takeLogEvents();
    // Whether scans are needed even while no folder reports a change: figures that slide with
    // the clock, or logs that are not (all) watched.
    bool needsTimedScans() const;

private:
    static UsageConfig loadConfig(const std::filesystem::path& file);

    zent::ShellOutlet& outlet_;
    const std::filesystem::path configFile_;
    const std::filesystem::path home_;
    const zent::Clock& clock_;

    mutable std::mutex turn_;  // one scan or configuration change at a time
    UsageConfig config_;
    UsageSnapshot snapshot_;
    ClaudeState claude_;
    CodexState codex_;
    Alerts alerts_;
    SnapshotBox box_;
};

}  // namespace vibeusage
