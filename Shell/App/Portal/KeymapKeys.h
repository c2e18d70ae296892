#pragma once
// Where a key is on a keymap: the keycode whose first level, in the first layout, carries a
// keysym ("v", "Control_L"). Keys are pressed by position, so a paste presses the key that
// means V on the user's layout, not the one that does on a US keyboard.
#include <cstdint>
#include <string>

struct xkb_keymap;

namespace zent::shell {

// The xkb keycode (evdev code + 8); throws std::runtime_error when the keymap lacks the key.
std::uint32_t keycodeOf(xkb_keymap* keymap, const std::string& keysymName);

}  // namespace zent::shell
