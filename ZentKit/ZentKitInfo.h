#pragma once

namespace zent {

struct ZentKitInfo {
    // Bundles name the lowest kit they need in their manifest's ui.kitMin.
    static constexpr const char* version = "1.0";
};

}  // namespace zent
