#pragma once
// Canonical equivalence for the protocol's strings: two texts that differ only in
// composition (precomposed "é" against "e" + combining acute) are the same text.
#include <cstddef>
#include <string>
#include <string_view>

namespace zent {

bool isASCII(std::string_view text) noexcept;

// The NFC form of UTF-8 text; invalid UTF-8 is returned unchanged.
std::string toNFC(std::string_view text);

bool canonicallyEqual(std::string_view a, std::string_view b);

// Equal for canonically equivalent texts.
std::size_t canonicalHash(std::string_view text);

// Full Unicode lower-case mapping, independent of the locale.
std::string lowerCased(std::string_view text);

}  // namespace zent
