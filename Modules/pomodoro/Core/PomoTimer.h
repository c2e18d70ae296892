#pragma once
// The running timer as task.json keeps it; the backend's own record, never sent as is.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <string>

namespace pomodoro {

struct PomoTimer {
    std::string label;
    std::string mode;
    std::int64_t workMin = 0;
    std::int64_t restMin = 0;
    std::int64_t rounds = 0;
    std::string reminder;
    std::int64_t round = 0;  // during a rest: the round just finished
    std::string phase;
    bool paused = false;
    std::int64_t endsAt = 0;       // meaningful while running
    std::int64_t remainingMs = 0;  // meaningful while paused; kept after a resume
    std::int64_t startedAt = 0;
    std::int64_t doneRounds = 0;
    // The run's long break: after every longRestEvery-th focus round (0 = never) a rest of
    // longRestMin. Absent in files from before long breaks existed.
    std::int64_t longRestEvery = 0;
    std::int64_t longRestMin = 0;
    // Held after a rest the user spent away: the focus waits, paused, to be asked for on return.
    bool waitingForUser = false;

    bool operator==(const PomoTimer&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("label", label);
        v.required("mode", mode);
        v.required("workMin", workMin);
        v.required("restMin", restMin);
        v.required("rounds", rounds);
        v.required("reminder", reminder);
        v.required("round", round);
        v.required("phase", phase);
        v.required("paused", paused);
        v.required("endsAt", endsAt);
        v.required("remainingMs", remainingMs);
        v.required("startedAt", startedAt);
        v.required("doneRounds", doneRounds);
        v.defaulted("longRestEvery", longRestEvery, 0);
        v.defaulted("longRestMin", longRestMin, 0);
        v.defaulted("waitingForUser", waitingForUser, false);
    }
};

}  // namespace pomodoro
