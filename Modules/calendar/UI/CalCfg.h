#pragma once
// The module's own settings object, as the shell stores it.
#include "ZentProto/RecordCodec.h"

#include <optional>

namespace calendar {

struct CalCfg {
    // Absent or unreadable means the fortune marks stay hidden.
    std::optional<bool> fortuneEnabled;

    bool operator==(const CalCfg&) const = default;
    template <class V>
    void fields(V& v) {
        v.optional("fortuneEnabled", fortuneEnabled);
    }
};

}  // namespace calendar
