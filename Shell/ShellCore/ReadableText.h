#pragma once
// Texts a backend hands the shell to show (tray texts, notifications, error messages) are cut
// to what a person can read before anything draws them: a backend's text of a million
// characters must cost the desktop no more than a screenful.
#include <cstddef>
#include <string>
#include <string_view>

namespace zent::shell {

struct TextLimit {
    std::size_t characters;  // Unicode characters, not bytes
    std::size_t lines;       // 1: line breaks and other control characters become spaces
};

namespace readable {
inline constexpr TextLimit trayText{40, 1};
inline constexpr TextLimit title{120, 1};
inline constexpr TextLimit body{1000, 12};
inline constexpr TextLimit message{500, 6};  // an error a backend answers with
}  // namespace readable

// The text within the limit; a cut text ends in "…". Never splits a UTF-8 sequence.
std::string readableText(std::string_view text, TextLimit limit);

}  // namespace zent::shell
