#pragma once
// What the HTTP port field accepts when Return is pressed.
#include <QString>

#include <cstdint>
#include <optional>

namespace lanshare {

class PortDraft {
public:
    static constexpr std::int64_t lowest = 1024;
    static constexpr std::int64_t highest = 65535;

    // A decimal integer: an optional sign and ASCII digits, nothing around them, in 64 bits.
    static std::optional<std::int64_t> number(const QString& text);
    // The number when it is a port the page may store, else none.
    static std::optional<std::int64_t> port(const QString& text);
};

}  // namespace lanshare
