#include "Module/ShotCfg.h"

namespace screenshot {

std::set<std::string> ShotCfg::hiddenTools() const {
    std::set<std::string> hidden;
    if (!tools) return hidden;
    for (const auto& [name, shown] : *tools)
        if (!shown) hidden.insert(name);
    return hidden;
}

}  // namespace screenshot
