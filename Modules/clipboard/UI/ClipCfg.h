#pragma once
// The module's own settings object as the shell stores it. Every field is optional, so that a
// change is written as a patch holding only the key that changed.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace clipboard {

struct ClipCfg {
    std::optional<std::int64_t> retentionDays;
    std::optional<bool> ocr;
    std::optional<bool> paused;
    // Source names (as the history shows them) whose copies are not recorded.
    std::optional<std::vector<std::string>> ignoredSources;
    // Ctrl+1…9 in the history paste the n-th row shown; off unless turned on.
    std::optional<bool> quickPaste;
    // Shift+Return pastes the text alone (an image's recognised text); off: it pastes as Return.
    std::optional<bool> shiftPastesText;

    bool operator==(const ClipCfg&) const = default;
    template <class V>
    void fields(V& v) {
        v.optional("retentionDays", retentionDays);
        v.optional("ocr", ocr);
        v.optional("paused", paused);
        v.optional("ignoredSources", ignoredSources);
        v.optional("quickPaste", quickPaste);
        v.optional("shiftPastesText", shiftPastesText);
    }
};

}  // namespace clipboard
