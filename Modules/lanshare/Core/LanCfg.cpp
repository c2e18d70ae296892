#include "lanshare/Core/LanCfg.h"

#include <algorithm>

namespace lanshare {

LanCfg::LanCfg(const zent::JSONValue& settings) {
    const zent::JSONValue* mine = settings.get({"moduleSettings", "lanshare"});
    if (mine == nullptr || mine->objectValue() == nullptr) return;
    if (const zent::JSONValue* value = mine->get("port"))
        if (auto number = value->intValue()) port = *number;
    if (const zent::JSONValue* value = mine->get("portRandom"))
        if (auto flag = value->boolValue()) random = *flag;
    if (const zent::JSONValue* value = mine->get("dir"))
        if (const std::string* text = value->stringValue()) dir = *text;
}

std::uint16_t LanCfg::listenPort() const {
    if (random) return 0;
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(port, 0, 65535));
}

}  // namespace lanshare
