#include "Module/ShotCfg.h"

#include <algorithm>

namespace screenshot {

int ShotCfg::delaySeconds() const {
    // Only the offered choices count; anything else, negative or huge, means no delay.
    std::int64_t seconds = delay.value_or(0);
    return seconds == 3 || seconds == 5 || seconds == 10 ? static_cast<int>(seconds) : 0;
}

int ShotCfg::jpegQualityPercent() const {
    return static_cast<int>(std::clamp<std::int64_t>(jpegQuality.value_or(90), 1, 100));
}

std::set<std::string> ShotCfg::hiddenTools() const {
    std::set<std::string> hidden;
    if (!tools) return hidden;
    for (const auto& [name, shown] : *tools)
        if (!shown) hidden.insert(name);
    return hidden;
}

}  // namespace screenshot
