#pragma once
// A hotkey's key combination: read from a manifest's "cmd+shift+v" (cmd is Super here) or from
// the stored "Meta+Shift+V", shown as "Meta+Shift+V", and turned into what X11 grabs.
#include <QKeyCombination>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace zent::shell {

struct X11Chord {
    std::uint32_t keysym = 0;
    std::uint16_t modifiers = 0;  // X11 masks: Shift, Control, Mod1 (Alt), Mod4 (Super)
};

class HotkeyChord {
public:
    // None for an empty text; throws std::invalid_argument for one that names no key.
    static std::optional<QKeyCombination> parse(const std::string& text);
    // "Meta+Shift+V": the names the user sees and the form that is stored.
    static QString text(QKeyCombination chord);
    // None for a key X11 has no keysym for here.
    static std::optional<X11Chord> x11(QKeyCombination chord);
};

}  // namespace zent::shell
