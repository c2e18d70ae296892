#pragma once
// How an entry's one-line preview, its search text and its duplicate fingerprint are made.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clipboard {

inline constexpr std::size_t previewLength = 140;
inline constexpr std::size_t searchLength = 800;

// 64-bit FNV-1a of the UTF-8 bytes, as the signed value the table stores.
std::int64_t thash(std::string_view text);

std::string previewOf(std::string_view kind, const std::optional<std::string>& text,
                      const std::optional<std::string>& path);

// The lower-case text that search matches: the start of the text, or the preview when the text
// has none (so an image is found by its file name until recognition gives it words).
std::string buildSearch(const std::optional<std::string>& text, const std::string& preview);

// Preview and search text of recognised text, flattened to one line.
struct FlatText {
    std::string preview;
    std::string search;
};
FlatText flattenRecognised(std::string_view text);

}  // namespace clipboard
