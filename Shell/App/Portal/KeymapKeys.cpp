/*
 * Scans the keymap from its lowest keycode up and returns the first match; a name xkbcommon
 * doesn't know and a key the keymap lacks both throw.
 */
#include "Portal/KeymapKeys.h"

#include <xkbcommon/xkbcommon.h>

#include <stdexcept>

namespace zent::shell {

std::uint32_t keycodeOf(xkb_keymap* keymap, const std::string& keysymName) {
    xkb_keysym_t wanted = xkb_keysym_from_name(keysymName.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (wanted == XKB_KEY_NoSymbol) throw std::runtime_error("no key named " + keysymName);
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = nullptr;
        // Layout 0, level 0: a keysym reached only with Shift isn't found.
        int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        for (int i = 0; i < count; ++i)
            if (syms[i] == wanted) return code;
    }
    throw std::runtime_error("the keymap has no key " + keysymName);
}

}  // namespace zent::shell
