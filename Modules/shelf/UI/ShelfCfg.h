#pragma once
// The shelf's own settings: read by the bundle alone (the backend reads none). Absent fields are
// left out when written, so a patch with one field set carries exactly that key.
#include "ZentProto/RecordCodec.h"

#include <optional>
#include <string>

namespace shelf {

struct ShelfCfg {
    std::optional<bool> autoOpen;
    std::optional<std::string> clearMode;  // "ask", "record" or "delete"; anything else acts as "ask"

    bool opensAtStart() const { return autoOpen.value_or(false); }
    std::string clearModeOrAsk() const { return clearMode.value_or("ask"); }

    bool operator==(const ShelfCfg&) const = default;
    template <class V>
    void fields(V& v) {
        v.optional("autoOpen", autoOpen);
        v.optional("clearMode", clearMode);
    }
};

}  // namespace shelf
