#pragma once
// The pomodoro module's wire and stored records, shared by the backend and the bundle, with the
// countdown arithmetic both sides show.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pomodoro {

// The defaults for a new timer: config.json and the `config` of every snapshot.
struct PomoConfig {
    std::int64_t workMin = 25;
    std::int64_t restMin = 5;
    std::int64_t rounds = 4;
    std::string reminder = "both";
    bool autoFloat = true;
    // Alert sounds by name ("" = silent) at the end of a focus phase and of a rest, a soft tick
    // each second of focus, and their loudness in percent.
    std::string focusEndSound;
    std::string restEndSound;
    bool ticking = false;
    std::int64_t volume = 80;
    // Every longBreakEvery-th finished focus round is followed by a rest of longRestMin.
    bool longBreak = false;
    std::int64_t longBreakEvery = 4;
    std::int64_t longRestMin = 15;
    // A focus that would start after a rest the user was away for throughout waits to be resumed.
    bool idleWait = false;

    bool operator==(const PomoConfig&) const = default;
    template <class V>
    void fields(V& v) {
        v.defaulted("workMin", workMin, 25);
        v.defaulted("restMin", restMin, 5);
        v.defaulted("rounds", rounds, 4);
        v.defaulted("reminder", reminder, "both");
        v.defaulted("autoFloat", autoFloat, true);
        v.defaulted("focusEndSound", focusEndSound, "");
        v.defaulted("restEndSound", restEndSound, "");
        v.defaulted("ticking", ticking, false);
        v.defaulted("volume", volume, 80);
        v.defaulted("longBreak", longBreak, false);
        v.defaulted("longBreakEvery", longBreakEvery, 4);
        v.defaulted("longRestMin", longRestMin, 15);
        v.defaulted("idleWait", idleWait, false);
    }
};

// pomo.setDefaults: an absent field leaves that default alone.
struct PomoConfigPatch {
    std::optional<std::int64_t> workMin;
    std::optional<std::int64_t> restMin;
    std::optional<std::int64_t> rounds;
    std::optional<std::string> reminder;
    std::optional<bool> autoFloat;
    std::optional<std::string> focusEndSound;
    std::optional<std::string> restEndSound;
    std::optional<bool> ticking;
    std::optional<std::int64_t> volume;
    std::optional<bool> longBreak;
    std::optional<std::int64_t> longBreakEvery;
    std::optional<std::int64_t> longRestMin;
    std::optional<bool> idleWait;

    bool operator==(const PomoConfigPatch&) const = default;
    template <class V>
    void fields(V& v) {
        v.optional("workMin", workMin);
        v.optional("restMin", restMin);
        v.optional("rounds", rounds);
        v.optional("reminder", reminder);
        v.optional("autoFloat", autoFloat);
        v.optional("focusEndSound", focusEndSound);
        v.optional("restEndSound", restEndSound);
        v.optional("ticking", ticking);
        v.optional("volume", volume);
        v.optional("longBreak", longBreak);
        v.optional("longBreakEvery", longBreakEvery);
        v.optional("longRestMin", longRestMin);
        v.optional("idleWait", idleWait);
    }
};

// pomo.start: the engine fills in what is absent or unusable.
struct PomoStart {
    std::optional<std::string> label;
    std::optional<std::string> mode;
    std::optional<std::int64_t> workMin;
    std::optional<std::int64_t> restMin;
    std::optional<std::int64_t> rounds;
    std::optional<std::string> reminder;

    bool operator==(const PomoStart&) const = default;
    template <class V>
    void fields(V& v) {
        v.optional("label", label);
        v.optional("mode", mode);
        v.optional("workMin", workMin);
        v.optional("restMin", restMin);
        v.optional("rounds", rounds);
        v.optional("reminder", reminder);
    }
};

// One finished or stopped run; history.json is an array of these, newest first.
struct PomoHistoryItem {
    std::string label;
    std::string mode;
    std::int64_t workMin = 0;
    std::int64_t restMin = 0;
    std::int64_t roundsPlanned = 0;
    std::int64_t roundsDone = 0;
    std::int64_t startedAt = 0;
    std::int64_t finishedAt = 0;
    std::string outcome;

    bool operator==(const PomoHistoryItem&) const = default;
    std::size_t hash() const { return zent::recordHash(*this); }
    template <class V>
    void fields(V& v) {
        v.required("label", label);
        v.required("mode", mode);
        v.required("workMin", workMin);
        v.required("restMin", restMin);
        v.required("roundsPlanned", roundsPlanned);
        v.required("roundsDone", roundsDone);
        v.required("startedAt", startedAt);
        v.required("finishedAt", finishedAt);
        v.required("outcome", outcome);
    }
};

struct PomoHistory {
    std::vector<PomoHistoryItem> items;

    bool operator==(const PomoHistory&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("items", items);
    }
};

// The answer of every timer method; the bundle counts down from it on its own.
struct PomoSnapshot {
    bool active = false;
    std::string label;
    std::string mode;
    std::string phase;
    std::int64_t round = 0;
    std::int64_t rounds = 0;
    std::int64_t doneRounds = 0;
    bool paused = false;
    std::int64_t endsAt = 0;
    std::int64_t remainingMs = 0;
    std::int64_t phaseTotalMs = 0;
    std::string reminder = "both";
    PomoConfig config;

    // Milliseconds left in the current phase at the wall-clock instant nowMs, never negative.
    std::int64_t remaining(std::int64_t nowMs) const;

    bool operator==(const PomoSnapshot&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("active", active);
        v.required("label", label);
        v.required("mode", mode);
        v.required("phase", phase);
        v.required("round", round);
        v.required("rounds", rounds);
        v.required("doneRounds", doneRounds);
        v.required("paused", paused);
        v.required("endsAt", endsAt);
        v.required("remainingMs", remainingMs);
        v.required("phaseTotalMs", phaseTotalMs);
        v.required("reminder", reminder);
        v.required("config", config);
    }
};

// "MM:SS" of a countdown, seconds rounded up so that the display reaches 00:00 only at the
// end; minutes are not capped (100 minutes shows as "100:00").
std::string mmss(std::int64_t ms);

}  // namespace pomodoro

template <>
struct std::hash<pomodoro::PomoHistoryItem> {
    std::size_t operator()(const pomodoro::PomoHistoryItem& item) const { return item.hash(); }
};
