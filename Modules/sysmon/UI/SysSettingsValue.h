#pragma once
// The bundle's view of its own settings object. A refreshSec that is not a whole number spoils
// the whole record, so that the period falls back to its default.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <optional>

namespace sysmon {

struct SysSettingsValue {
    std::optional<std::int64_t> refreshSec;

    bool operator==(const SysSettingsValue&) const = default;
    template <class V>
    void fields(V& v) {
        v.optional("refreshSec", refreshSec);
    }
};

}  // namespace sysmon
