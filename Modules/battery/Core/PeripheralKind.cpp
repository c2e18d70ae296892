/*
 * Sorts a device into a kind by looking for known English or Chinese words in its name.
 */
#include "battery/Core/PeripheralKind.h"

#include "ZentProto/UnicodeText.h"

#include <initializer_list>

namespace battery {

std::string guessKind(std::string_view name) {
    const std::string lower = zent::lowerCased(name);
    auto has = [&](std::initializer_list<std::string_view> latin, std::string_view chinese) {
        for (std::string_view word : latin)
            if (lower.find(word) != std::string::npos) return true;
        // Searched in the original name, as Chinese has no letter case.
        return name.find(chinese) != std::string_view::npos;
    };
    // Plain substrings, no word boundaries: the first matching row wins.
    if (has({"keyboard"}, "键盘")) return "keyboard";
    // "Keyboard with Trackpad" never gets here: the row above takes it.
    if (has({"trackpad"}, "触控板")) return "trackpad";
    if (has({"mouse"}, "鼠标")) return "mouse";
    if (has({"airpods", "headphone", "buds"}, "耳机")) return "headphones";
    return "device";
}

}  // namespace battery
