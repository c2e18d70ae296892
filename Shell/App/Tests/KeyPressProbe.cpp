// Presses keys in the Wayland session named by WAYLAND_DISPLAY, as a user would, through one
// virtual keyboard with a full keymap: each argument is a chord of keysym names, such as
// "Return" or "Control_L+Shift_L+v", pressed and let go in turn.
#include "Wayland/VirtualKeyboard.h"

#include <chrono>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    try {
        zent::shell::VirtualKeyboard keyboard(zent::shell::WaylandConnection::openFromEnvironment(2s), 2s);
        for (int i = 1; i < argc; ++i) {
            std::vector<std::string> keys;
            std::stringstream chord(argv[i]);
            for (std::string key; std::getline(chord, key, '+');) keys.push_back(key);
            keyboard.press(keys, 2s);
        }
    } catch (const std::exception& e) {
        std::cerr << "zent-key-probe: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
