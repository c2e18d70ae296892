#pragma once
// The module's own settings object as the shell stores it. Every field is optional, so that a
// change is written as a patch holding only the key that changed.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <optional>

namespace clipboard {

struct ClipCfg {
    std::optional<std::int64_t> retentionDays;
    std::optional<bool> ocr;
    std::optional<bool> paused;

    bool operator==(const ClipCfg&) const = default;
    template <class V>
    void fields(V& v) {
        v.optional("retentionDays", retentionDays);
        v.optional("ocr", ocr);
        v.optional("paused", paused);
    }
};

}  // namespace clipboard
