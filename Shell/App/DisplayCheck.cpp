/*
 * Decides from environment variables, and for X11 from one trial connection, whether windows can
 * be opened.
 */
#include "DisplayCheck.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace zent::shell {
namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

std::optional<std::string> missingDisplay() {
    if (isSet("QT_QPA_PLATFORM") || isSet("WAYLAND_DISPLAY")) return std::nullopt;
    if (!isSet("DISPLAY"))
        return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set; start zent-shell in a desktop session "
               "(or with QT_QPA_PLATFORM=offscreen to run without a screen)";
    // xcb_connect returns an object even when it fails, so success is read from its error state
    // and the object is released on both paths.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!reached) return "no display: the X server of DISPLAY=" + std::string(std::getenv("DISPLAY")) + " cannot be reached";
    return std::nullopt;
}

}  // namespace zent::shell
