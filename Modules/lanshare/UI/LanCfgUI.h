#pragma once
// The bundle's reading of its settings object, and at the same time the patch it writes: only
// the fields present are encoded, so a patch with one field set carries exactly that key.
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lanshare {

struct LanCfgUI {
    static constexpr std::int64_t defaultPort = 8787;

    std::optional<std::int64_t> port;
    std::optional<bool> portRandom;
    std::optional<std::string> dir;  // empty: the backend's default share folder
    std::optional<bool> upload;
    std::optional<std::int64_t> uploadMaxMB;
    std::optional<std::string> pin;  // 4 to 6 digits; empty: no PIN
    std::optional<std::int64_t> autoStopMin;  // 0: never

    std::int64_t portOrDefault() const { return port.value_or(defaultPort); }
    bool randomPort() const { return portRandom.value_or(false); }
    // The chosen folder, or none when the default folder is in use.
    std::optional<std::string> customDir() const {
        if (dir && !dir->empty()) return dir;
        return std::nullopt;
    }

    static constexpr std::int64_t defaultUploadMaxMB = 2048;
    bool uploadOn() const { return upload.value_or(false); }
    std::int64_t uploadLimitMB() const { return uploadMaxMB.value_or(defaultUploadMaxMB); }
    std::string pinOrNone() const { return pin.value_or(std::string()); }
    std::int64_t autoStopMinutes() const { return autoStopMin.value_or(0); }

    bool operator==(const LanCfgUI&) const = default;
    template <class V>
    void fields(V& v) {
        v.optional("port", port);
        v.optional("portRandom", portRandom);
        v.optional("dir", dir);
        v.optional("upload", upload);
        v.optional("uploadMaxMB", uploadMaxMB);
        v.optional("pin", pin);
        v.optional("autoStopMin", autoStopMin);
    }
};

}  // namespace lanshare
