#pragma once
// The module's settings record. Every key is optional; one of the wrong kind spoils the whole
// record, which then reads as empty so that every fallback applies.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <optional>

namespace battery {

struct BatteryCfg {
    std::optional<bool> preventSleep;        // acted on by the shell alone
    std::optional<std::int64_t> refreshSec;  // this bundle's poll period
    std::optional<std::int64_t> offlineMin;  // how long the backend keeps unseen peripherals

    bool operator==(const BatteryCfg&) const = default;
    template <class V>
    void fields(V& v) {
        v.optional("preventSleep", preventSleep);
        v.optional("refreshSec", refreshSec);
        v.optional("offlineMin", offlineMin);
    }
};

}  // namespace battery
