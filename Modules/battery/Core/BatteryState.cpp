/*
 * Merges battery readings from the kernel and the shell into one list and serves snapshots of it.
 * scanPeripherals replaces current_ with the latest list; snapshot copies that list into seen_,
 * drops records that are too old and reports what remains, marking names absent from current_ as
 * offline. The mutex guards current_, seen_ and offlineMinutes_. Records are refreshed and aged
 * only in snapshot, so a device's last-seen time is that of a snapshot, not of a scan.
 */
#include "battery/Core/BatteryState.h"

#include "battery/Core/PowerSupply.h"

#include "ZentProto/UnicodeText.h"

#include <algorithm>
#include <limits>
#include <set>

namespace battery {
namespace {

constexpr std::int64_t defaultOfflineMinutes = 10;
// In this order: the shell's readers add only what the machine's own sources lack.
constexpr const char* shellReaders[] = {"host.ble.batteries", "host.hid.logitechBatteries"};

// Expects lowerName already lowercased; only the list's names are folded here.
bool sameNameIgnoringCase(const std::vector<Peripheral>& list, const std::string& lowerName) {
    return std::any_of(list.begin(), list.end(),
                       [&](const Peripheral& p) { return zent::lowerCased(p.name) == lowerName; });
}

}  // namespace

std::int64_t offlineMinutes(const zent::JSONValue& settings) {
    const zent::JSONValue* value = settings.get({"moduleSettings", "battery", "offlineMin"});
    std::optional<std::int64_t> minutes = value ? value->intValue() : std::nullopt;
    return minutes.value_or(defaultOfflineMinutes);
}

BatteryState::BatteryState(std::filesystem::path root, const zent::Clock& clock, ShellReader reader,
                           std::int64_t offlineMinutes)
    : root_(std::move(root)), clock_(clock), reader_(std::move(reader)), offlineMinutes_(offlineMinutes) {}

void BatteryState::scanPeripherals() {
    std::vector<Peripheral> list;
    for (Peripheral& p : devicePeripherals(root_))
        if (!sameNameIgnoringCase(list, zent::lowerCased(p.name))) list.push_back(std::move(p));

    for (const char* method : shellReaders) {
        std::vector<Peripheral> reply;
        try {
            reply = zent::decode<std::vector<Peripheral>>(reader_(method));
        } catch (const std::exception&) {
            continue;  // a reader that fails, times out or answers nonsense only adds nothing
        }
        // Checked against the growing list, so duplicates within one reply are dropped too and the
        // earliest entry wins.
        for (Peripheral& p : reply)
            if (!sameNameIgnoringCase(list, zent::lowerCased(p.name))) list.push_back(std::move(p));
    }

    std::lock_guard guard(mutex_);
    current_ = std::move(list);
}

BatterySnapshot BatteryState::snapshot() {
    std::vector<Peripheral> peripherals;
    {
        std::lock_guard guard(mutex_);
        const std::int64_t now = clock_.nowMs();
        std::set<std::string> online;
        for (const Peripheral& p : current_) {
            online.insert(p.name);
            seen_[p.name] = Seen{p.percent, p.kind, p.level, now};
        }
        // Saturated: a huge setting means "keep them", never an overflow that drops them all.
        constexpr std::int64_t minuteMs = 60000;
        // With 10 minutes the window is 600000 ms: a record exactly that old stays, one a
        // millisecond older goes. Negative settings become 0, which keeps only records stamped
        // with the current time.
        const std::int64_t minutes = std::clamp<std::int64_t>(offlineMinutes_, 0, std::numeric_limits<std::int64_t>::max() / minuteMs);
        const std::int64_t window = minutes * minuteMs;
        std::erase_if(seen_, [&](const auto& entry) { return now - entry.second.lastSeen > window; });
        for (const auto& [name, record] : seen_)
            peripherals.push_back({name, record.percent, record.kind, online.count(name) > 0, record.level});
    }
    // Online first, then by name in code-point order of the canonical form (case-sensitive).
    std::vector<std::pair<std::string, Peripheral>> keyed;
    // std::move is only a cast, so toNFC still reads the intact name; p is moved from when the
    // pair is built.
    for (Peripheral& p : peripherals) keyed.emplace_back(zent::toNFC(p.name), std::move(p));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.online != b.second.online) return a.second.online;
        return a.first < b.first;
    });
    BatterySnapshot snapshot;
    for (auto& [key, p] : keyed) snapshot.peripherals.push_back(std::move(p));
    // Read afresh from the system on every call, outside the lock.
    snapshot.internal = internalBattery(root_);
    return snapshot;
}

// Takes effect at the next snapshot; a longer setting does not bring back records already dropped.
void BatteryState::setOfflineMinutes(std::int64_t minutes) {
    std::lock_guard guard(mutex_);
    offlineMinutes_ = minutes;
}

}  // namespace battery
