/*
 * Finds out whether transparent windows get composed, and keeps the answer. running() passes the
 * Qt platform name to decide(), which calls managerOwnsSelection() on xcb alone; that one needs a
 * round trip to the X server for the atom and another for its owner.
 */
#include "ZentKit/Theme/ZentCompositor.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace zent {
namespace {

// Empty means not asked yet. The test setter writes here directly, so it replaces an answer
// already kept.
std::optional<bool> known;

// The screen number of DISPLAY (":0.1" is screen 1); 0 when it names none.
int screenNumber() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    std::string text(display);
    auto colon = text.rfind(':');
    // The search starts at the colon because a host name may hold dots itself: "a.b:0" gives 0 and
    // "a.b:0.1" gives 1.
    auto dot = text.find('.', colon == std::string::npos ? 0 : colon);
    if (dot == std::string::npos) return 0;
    return std::atoi(text.c_str() + dot + 1);
}

bool managerOwnsSelection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber());
    // xcb replies are allocated with malloc and belong to the caller, hence std::free; a failed
    // request gives null, which counts as no manager.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr),
        &std::free);
    if (!atom) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

}  // namespace

bool ZentCompositor::decide(const QString& platform, const std::function<bool()>& x11ManagerOwnsSelection) {
    if (platform != QLatin1String("xcb")) return true;
    return x11ManagerOwnsSelection();
}

bool ZentCompositor::running() {
    // Call this only once the application object exists: without one the answer is false, and it
    // is kept.
    if (!known) known = qGuiApp && decide(QGuiApplication::platformName(), managerOwnsSelection);
    return *known;
}

void ZentCompositor::setRunningForTests(std::optional<bool> running) {
    known = running;
}

}  // namespace zent
