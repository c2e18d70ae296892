#pragma once
#include <string>
#include <string_view>

namespace battery {

// "keyboard", "trackpad", "mouse", "headphones" or "device", from words in a device's name.
std::string guessKind(std::string_view name);

}  // namespace battery
