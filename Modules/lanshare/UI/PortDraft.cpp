/*
 * Parses the port field's text strictly, then checks the range.
 */
#include "PortDraft.h"

#include <charconv>
#include <string>

namespace lanshare {

// An empty text or a lone sign has no digits and gives none. "+8080" is parsed as "8080".
std::optional<std::int64_t> PortDraft::number(const QString& text) {
    std::string s = text.toStdString();
    std::size_t digits = 0;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        digits = 1;
    }
    if (digits == s.size()) return std::nullopt;
    for (std::size_t i = digits; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    // from_chars takes "-" but not "+", so the sign is put back only when negative.
    std::string plain = (negative ? "-" : "") + s.substr(digits);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A number beyond 64 bits is reported as an error here, not wrapped.
    if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
    return value;
}

// Both bounds are included: 1024 and 65535 pass, 1023 does not.
std::optional<std::int64_t> PortDraft::port(const QString& text) {
    auto value = number(text);
    if (!value || *value < lowest || *value > highest) return std::nullopt;
    return value;
}

}  // namespace lanshare
