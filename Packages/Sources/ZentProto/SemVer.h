#pragma once
// Version texts such as "1.0.1", "2" or "1.2.3-beta.1", compared part by part.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zent {

struct SemVer {
    // Never fails: pieces that are no number count as 0; at least three parts.
    explicit SemVer(std::string_view text);

    std::vector<std::int64_t> parts;

    std::string description() const;

    // Missing positions count as 0 here, so 1.0.0 and 1.0.0.0 are neither lower nor higher...
    std::weak_ordering operator<=>(const SemVer& other) const;
    // ...yet they are not equal: equality compares the lists as they are.
    bool operator==(const SemVer& other) const { return parts == other.parts; }
    std::size_t hash() const;
};

namespace Capability {
inline constexpr const char* notification = "notification";
inline constexpr const char* trayPush = "tray.push";
inline constexpr const char* bleBattery = "ble.battery";
inline constexpr const char* hidLogitech = "hid.logitech";
inline constexpr const char* pasteboardWrite = "pasteboard.write";
inline constexpr const char* pasteboardPasteInto = "pasteboard.pasteInto";
inline constexpr const char* pasteboardWatch = "pasteboard.watch";
inline constexpr const char* aiConfig = "ai.config";
inline constexpr const char* capture = "capture";
inline constexpr const char* floatImage = "floatImage";
inline constexpr const char* powerAssertion = "power.assertion";
}  // namespace Capability

}  // namespace zent
