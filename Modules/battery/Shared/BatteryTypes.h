#pragma once
// The battery module's wire records, shared by the backend and the bundle. A Peripheral is
// also what the shell's battery readers answer with, so all four of its keys are required.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace battery {

struct InternalBattery {
    std::int64_t percent = 0;
    std::string state;  // "full", "charging", "unknown", "discharging" or "empty"
    std::optional<std::int64_t> health;
    std::optional<std::int64_t> timeRemainingMin;

    bool operator==(const InternalBattery&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("percent", percent);
        v.required("state", state);
        v.optional("health", health);
        v.optional("timeRemainingMin", timeRemainingMin);
    }
};

struct Peripheral {
    std::string name;
    std::int64_t percent = 0;
    std::string kind;
    bool online = true;
    // Only for a device that tells a coarse level instead of a percentage: "critical", "low",
    // "normal", "high" or "full"; `percent` then stands for the middle of that level.
    std::optional<std::string> level{};

    bool operator==(const Peripheral&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("name", name);
        v.required("percent", percent);
        v.required("kind", kind);
        v.required("online", online);
        v.optional("level", level);
    }
};

struct BatterySnapshot {
    std::optional<InternalBattery> internal;
    std::vector<Peripheral> peripherals;

    bool operator==(const BatterySnapshot&) const = default;
    template <class V>
    void fields(V& v) {
        v.optional("internal", internal);
        v.required("peripherals", peripherals);
    }
};

}  // namespace battery
