#pragma once
// A keyboard of the shell's own on the compositor's seat (wlroots' virtual keyboard), kept for
// the shell's life on a connection of its own: a fresh keyboard per press loses keys and makes
// XWayland compile its keymap again. It carries the user's own keymap, so the keys it presses
// mean what the user's would.
#include "Wayland/WaylandConnection.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wl_keyboard;
struct wl_seat;
struct xkb_context;
struct xkb_keymap;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace zent::shell {

class VirtualKeyboard {
public:
    // Creates the keyboard on connection's seat with the seat's keymap, or, where the seat has
    // no keyboard yet, the user's default one (xkbcommon's, from the XKB_DEFAULT_* settings).
    // Throws std::runtime_error when the compositor offers no virtual keyboard or refuses it.
    VirtualKeyboard(std::unique_ptr<WaylandConnection> connection, std::chrono::milliseconds deadline);
    ~VirtualKeyboard();
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

    // Presses the keys in order (modifiers first: "Control_L", "Shift_L", "v") and lets them go
    // in reverse; returns once the compositor has them. Throws std::runtime_error for a key the
    // keymap lacks or a connection that broke.
    void press(const std::vector<std::string>& keys, std::chrono::milliseconds deadline);

    // The seat's keymap arrived or changed (wl_keyboard.keymap): the next press carries it.
    void keymapOffered(std::string text);

private:
    void useKeymap(std::string text);
    std::uint32_t now() const;

    std::unique_ptr<WaylandConnection> connection_;
    wl_seat* seat_ = nullptr;
    std::uint32_t seatCapabilities_ = 0;  // the seat tells them again when they change
    wl_keyboard* seatKeyboard_ = nullptr;
    zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    std::string keymapText_;
    std::string offeredKeymap_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace zent::shell
