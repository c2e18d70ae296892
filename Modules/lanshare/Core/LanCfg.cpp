/*
 * Reads each module setting on its own, so one of a wrong type keeps its default while the others
 * still apply, then converts the result into what the HTTP server takes.
 */
#include "lanshare/Core/LanCfg.h"

#include <algorithm>

namespace lanshare {

LanCfg::LanCfg(const zent::JSONValue& settings) {
    const zent::JSONValue* mine = settings.get({"moduleSettings", "lanshare"});
    if (mine == nullptr || mine->objectValue() == nullptr) return;
    // Kept even when out of range; listenPort() does the clamping.
    if (const zent::JSONValue* value = mine->get("port"))
        if (auto number = value->intValue()) port = *number;
    if (const zent::JSONValue* value = mine->get("portRandom"))
        if (auto flag = value->boolValue()) random = *flag;
    if (const zent::JSONValue* value = mine->get("dir"))
        if (const std::string* text = value->stringValue()) dir = *text;
    if (const zent::JSONValue* value = mine->get("upload"))
        if (auto flag = value->boolValue()) upload = *flag;
    // A limit that is no size keeps the default; up to 1 TiB.
    if (const zent::JSONValue* value = mine->get("uploadMaxMB"))
        if (auto number = value->intValue(); number && *number > 0) uploadMaxMB = std::min<std::int64_t>(*number, 1 << 20);
    if (const zent::JSONValue* value = mine->get("pin"))
        if (const std::string* text = value->stringValue()) pin = *text;
    // Zero or less leaves the default 0, so no stop is armed; 5000 becomes 1440, one day.
    if (const zent::JSONValue* value = mine->get("autoStopMin"))
        if (auto number = value->intValue(); number && *number > 0) autoStopMin = std::min<std::int64_t>(*number, 24 * 60);
}

ShareFeatures LanCfg::features() const {
    ShareFeatures features;
    features.upload = upload;
    // MiB to bytes: 100 gives 104857600. The constructor's cap keeps a configured limit within
    // 2^40, so the shift cannot overflow.
    features.uploadLimitBytes = uploadMaxMB << 20;
    features.pin = pin;
    return features;
}

std::uint16_t LanCfg::listenPort() const {
    if (random) return 0;
    // Clamped before narrowing, as 70000 would otherwise wrap to 4464; it becomes 65535, and a
    // negative port becomes 0.
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(port, 0, 65535));
}

}  // namespace lanshare
