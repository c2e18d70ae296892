#include "battery/Core/PowerSupply.h"

#include "battery/Core/PeripheralKind.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

namespace battery {
namespace {

namespace fs = std::filesystem;

// Longer spans are estimates the system itself does not trust.
constexpr std::int64_t longestRemainingMin = 2400;

// One attribute file, without its trailing line feed; none when absent or unreadable.
std::optional<std::string> attribute(const fs::path& supply, const char* name) {
    std::ifstream in(supply / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    std::string text = out.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::optional<std::int64_t> integer(const fs::path& supply, const char* name) {
    std::optional<std::string> text = attribute(supply, name);
    if (!text) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (text->empty() || error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

bool isDeviceScope(const fs::path& supply) {
    return attribute(supply, "scope") == "Device";
}

std::vector<fs::path> supplies(const fs::path& root) {
    std::vector<fs::path> list;
    std::error_code error;
    fs::directory_iterator it(root / "sys/class/power_supply", error), end;
    for (; !error && it != end; it.increment(error)) list.push_back(it->path());
    std::sort(list.begin(), list.end());
    return list;
}

std::int64_t roundedPercent(double part, double whole) {
    return static_cast<std::int64_t>(std::round(part / whole * 100.0));
}

// (current, max) as a percentage pair: the kernel's own percentage when it gives one,
// otherwise energy or charge against the last full charge.
std::pair<std::int64_t, std::int64_t> capacity(const fs::path& battery) {
    if (auto percent = integer(battery, "capacity")) return {*percent, 100};
    for (auto [now, full] : {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
        auto n = integer(battery, now), f = integer(battery, full);
        if (n && f) return {*n, *f};
    }
    return {0, 100};
}

// Minutes until full (toFull) or until empty, from the kernel's estimate or from the energy
// (or charge) left and the present draw.
std::optional<std::int64_t> minutesLeft(const fs::path& battery, bool toFull) {
    if (auto seconds = integer(battery, toFull ? "time_to_full_now" : "time_to_empty_now")) return *seconds / 60;
    for (auto [now, full, rate] : {std::tuple{"energy_now", "energy_full", "power_now"},
                                   std::tuple{"charge_now", "charge_full", "current_now"}}) {
        auto n = integer(battery, now), f = integer(battery, full), r = integer(battery, rate);
        if (!n || !r) continue;
        // Some drivers report the draw of a discharging battery as a negative number.
        double draw = static_cast<double>(std::llabs(*r));
        if (draw == 0) return std::nullopt;
        double left = toFull ? (f ? static_cast<double>(*f - *n) : -1.0) : static_cast<double>(*n);
        if (left < 0) return std::nullopt;
        return static_cast<std::int64_t>(std::round(left / draw * 60.0));
    }
    return std::nullopt;
}

bool onExternalPower(const fs::path& root) {
    for (const fs::path& supply : supplies(root)) {
        std::string type = attribute(supply, "type").value_or("");
        if ((type == "Mains" || type.starts_with("USB")) && !isDeviceScope(supply) && integer(supply, "online") == 1)
            return true;
    }
    return false;
}

}  // namespace

fs::path systemRoot() {
    const char* root = std::getenv("ZENT_SYSTEM_ROOT");
    return root && *root ? fs::path(root) : fs::path("/");
}

std::optional<std::int64_t> batteryHealth(const fs::path& supply) {
    for (auto [full, design] : {std::pair{"energy_full", "energy_full_design"},
                                std::pair{"charge_full", "charge_full_design"}}) {
        auto d = integer(supply, design);
        if (!d) continue;
        if (*d <= 0) return std::nullopt;
        std::int64_t f = integer(supply, full).value_or(0);
        // A tiny full capacity is a driver that does not know it, not a worn-out battery.
        if (f <= 100) return std::nullopt;
        return std::min<std::int64_t>(roundedPercent(static_cast<double>(f), static_cast<double>(*d)), 100);
    }
    return std::nullopt;
}

std::optional<InternalBattery> internalBattery(const fs::path& root) {
    fs::path battery;
    for (const fs::path& supply : supplies(root)) {
        if (attribute(supply, "type") == "Battery" && !isDeviceScope(supply)) {
            battery = supply;
            break;
        }
    }
    if (battery.empty()) return std::nullopt;

    auto [current, max] = capacity(battery);
    InternalBattery result;
    result.percent = max <= 0 ? 0 : std::min<std::int64_t>(roundedPercent(static_cast<double>(current), static_cast<double>(max)), 100);

    const std::string status = attribute(battery, "status").value_or("");
    const bool charging = status == "Charging";
    const bool charged = status == "Full";
    const bool onPower = onExternalPower(root);
    // The state, and which estimate applies: none, until full, or until empty.
    enum class Toward { nothing, full, empty };
    auto [state, toward] = [&]() -> std::pair<const char*, Toward> {
        if (charged) return {"full", Toward::nothing};
        if (onPower && charging) return {"charging", Toward::full};
        // On power but not charging: a charge limit or a full battery the driver did not flag.
        if (onPower) return result.percent >= 100 ? std::pair{"full", Toward::nothing} : std::pair{"unknown", Toward::empty};
        if (charging) return {"charging", Toward::full};
        if (result.percent != 0) return {"discharging", Toward::empty};
        return {"empty", Toward::empty};
    }();
    result.state = state;

    if (toward != Toward::nothing) {
        std::optional<std::int64_t> minutes = minutesLeft(battery, toward == Toward::full);
        if (minutes && *minutes >= 1 && *minutes <= longestRemainingMin) result.timeRemainingMin = minutes;
    }
    result.health = batteryHealth(battery);
    return result;
}

std::optional<CoarseLevel> coarseLevel(std::string_view capacityLevel) {
    // The kernel's words; "Unknown" tells nothing.
    static const std::pair<std::string_view, CoarseLevel> levels[] = {
        {"Critical", {"critical", 5}}, {"Low", {"low", 20}}, {"Normal", {"normal", 50}},
        {"High", {"high", 80}},        {"Full", {"full", 100}},
    };
    std::string_view word = capacityLevel.substr(0, capacityLevel.find_last_not_of(" \n") + 1);
    for (const auto& [kernel, level] : levels)
        if (word == kernel) return level;
    return std::nullopt;
}

std::vector<Peripheral> devicePeripherals(const fs::path& root) {
    std::vector<Peripheral> list;
    for (const fs::path& supply : supplies(root)) {
        if (!isDeviceScope(supply)) continue;
        std::optional<std::int64_t> percent = integer(supply, "capacity");
        std::optional<CoarseLevel> coarse;
        // Some devices tell only a level ("Low", "Full"): shown as that level, not left out.
        if (!percent) coarse = coarseLevel(attribute(supply, "capacity_level").value_or(""));
        if (!percent && !coarse) continue;
        std::string name = attribute(supply, "model_name").value_or("");
        if (name.empty()) name = "蓝牙设备";
        std::string kind = guessKind(name);
        Peripheral device{std::move(name), percent ? std::clamp<std::int64_t>(*percent, 0, 100) : coarse->percent,
                          std::move(kind), true};
        if (coarse) device.level = coarse->name;
        list.push_back(std::move(device));
    }
    return list;
}

}  // namespace battery
