#pragma once
// The module's one shared state: the peripherals of the latest scan and the ones seen at
// earlier snapshots, kept for `offlineMinutes` after they drop out so the card can show them
// as offline with their last charge.
#include "battery/Shared/BatteryTypes.h"

#include "ZentBase/Clock.h"
#include "ZentProto/JSONValue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace battery {

// moduleSettings.battery.offlineMin of a whole settings object: 10 when absent or not an
// integer; not clamped here.
std::int64_t offlineMinutes(const zent::JSONValue& settings);

class BatteryState {
public:
    // Asks the shell one of its battery readers; returns its reply, throws when it fails.
    using ShellReader = std::function<zent::JSONValue(const std::string& method)>;

    BatteryState(std::filesystem::path root, const zent::Clock& clock, ShellReader reader, std::int64_t offlineMinutes);

    // Gathers every source and replaces the current list. The shell is asked without the
    // lock held, so snapshots go on meanwhile (and see the previous scan).
    void scanPeripherals();
    BatterySnapshot snapshot();
    void setOfflineMinutes(std::int64_t minutes);

private:
    struct Seen {
        std::int64_t percent = 0;
        std::string kind;
        std::optional<std::string> level;
        std::int64_t lastSeen = 0;
    };

    std::filesystem::path root_;
    const zent::Clock& clock_;
    ShellReader reader_;
    std::mutex mutex_;
    std::vector<Peripheral> current_;
    std::map<std::string, Seen> seen_;
    std::int64_t offlineMinutes_;
};

}  // namespace battery
