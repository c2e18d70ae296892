#pragma once
// The backend's reading of the module settings: moduleSettings.lanshare.{port, portRandom, dir}.
#include "ZentProto/JSONValue.h"

#include <cstdint>
#include <string>

namespace lanshare {

struct LanCfg {
    static constexpr std::int64_t defaultPort = 8787;

    std::int64_t port = defaultPort;
    bool random = false;
    std::string dir;  // empty: the default share folder

    LanCfg() = default;
    // Takes the shell's whole settings object; wrong types fall back to the defaults, never fail.
    explicit LanCfg(const zent::JSONValue& settings);

    // The port to ask the system for: 0 lets it choose.
    std::uint16_t listenPort() const;

    bool operator==(const LanCfg&) const = default;
};

}  // namespace lanshare
