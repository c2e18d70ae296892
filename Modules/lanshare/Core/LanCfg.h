#pragma once
// The backend's reading of the module settings: moduleSettings.lanshare.{port, portRandom, dir,
// upload, uploadMaxMB, pin, autoStopMin}.
#include "lanshare/Core/ShareFeatures.h"

#include "ZentProto/JSONValue.h"

#include <cstdint>
#include <string>

namespace lanshare {

struct LanCfg {
    static constexpr std::int64_t defaultPort = 8787;

    std::int64_t port = defaultPort;
    bool random = false;
    std::string dir;  // empty: the default share folder
    bool upload = false;
    std::int64_t uploadMaxMB = ShareFeatures::defaultUploadLimitMB;
    std::string pin;  // honoured only as 4 to 6 digits
    std::int64_t autoStopMin = 0;  // sharing stops by itself this long after a start; 0: never

    LanCfg() = default;
    // Takes the shell's whole settings object; wrong types fall back to the defaults, never fail.
    explicit LanCfg(const zent::JSONValue& settings);

    // The port to ask the system for: 0 lets it choose.
    std::uint16_t listenPort() const;

    // What the server of a start offers.
    ShareFeatures features() const;

    bool operator==(const LanCfg&) const = default;
};

}  // namespace lanshare
