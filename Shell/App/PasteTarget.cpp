/*
 * Keeps track of the last active window that belongs to another program, and hands the focus back
 * to it on request. A native event filter watches the root window's _NET_ACTIVE_WINDOW property,
 * and each change runs remember, which stores the window in target_ unless it is ours, a dock or
 * the desktop. activate then asks the window manager to raise that window, and waitFocus polls
 * until it is active or the tries run out. The property lookups wait for the X server's reply, so
 * they block for a round trip.
 */
#include "PasteTarget.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zent::shell {
namespace {

xcb_connection_t* xcb(void* connection) {
    return static_cast<xcb_connection_t*>(connection);
}

// The focus may take a few round trips through the window manager.
constexpr int focusTries = 50;
// Fifty tries of 20 ms give the window about a second to become active.
constexpr int focusStepMs = 20;

}  // namespace

// The connection is borrowed from Qt and is not closed here. The root is that of the first screen
// the server lists.
std::unique_ptr<PasteTarget> PasteTarget::create() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return nullptr;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x11->connection())).data;
    if (!screen) return nullptr;
    return std::unique_ptr<PasteTarget>(new PasteTarget(x11->connection(), screen->root));
}

// The closing call to remember picks up the window that is already active, since the filter only
// hears of later changes. activeAtom_ is looked up through connection_, so connection_ must stay
// declared before it.
PasteTarget::PasteTarget(void* connection, std::uint32_t root)
    : connection_(connection), root_(root), activeAtom_(atom("_NET_ACTIVE_WINDOW")) {
    // The window manager announces each new active window on the root. Our connection's mask
    // there is Qt's as well: add to it, never replace it.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(xcb(connection_), xcb_get_window_attributes(xcb(connection_), root_), nullptr);
    std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(xcb(connection_), root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(xcb(connection_));
    QCoreApplication::instance()->installNativeEventFilter(this);
    remember();
}

PasteTarget::~PasteTarget() {
    // The application object may already be gone when this is destroyed.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool PasteTarget::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client. PropertyNotify is 28, so a sent one
    // arrives as 156, and 156 & 0x7f is 28 again.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    auto* change = static_cast<xcb_property_notify_event_t*>(message);
    if (change->window == root_ && change->atom == activeAtom_) remember();
    return false;  // Qt follows the root's properties too
}

std::uint32_t PasteTarget::atom(const char* name) const {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(xcb(connection_), xcb_intern_atom(xcb(connection_), 0, std::strlen(name), name), nullptr);
    if (!reply) return XCB_NONE;
    std::uint32_t value = reply->atom;
    std::free(reply);
    return value;
}

// Asks for a single 32-bit item. A missing property, another type or a failed request all give no
// value.
std::optional<std::uint32_t> PasteTarget::windowProperty(std::uint32_t window, const char* name, std::uint32_t type) const {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        xcb(connection_), xcb_get_property(xcb(connection_), 0, window, atom(name), type, 0, 1), nullptr);
    if (!reply) return std::nullopt;
    std::optional<std::uint32_t> value;
    if (reply->type == type && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

// Empty when nothing fit to paste into has the focus. With a window manager its property decides;
// the X input focus is asked only when none announces itself.
std::optional<std::uint32_t> PasteTarget::activeWindow() const {
    if (windowProperty(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW)) {
        auto active = windowProperty(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        if (active && *active != XCB_NONE) return active;
        return std::nullopt;  // the window manager's own focus holder is no place to paste
    }
    // Without a window manager the focus is all there is.
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(xcb(connection_), xcb_get_input_focus(xcb(connection_)), nullptr);
    if (!focus) return std::nullopt;
    std::uint32_t window = focus->focus;
    std::free(focus);
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == root_) return std::nullopt;
    return window;
}

bool PasteTarget::isOurs(std::uint32_t window) const {
    // Every window made through our connection, Qt's own helpers (the tray icon) included.
    const xcb_setup_t* setup = xcb_get_setup(xcb(connection_));
    // The server gives each client its own range of IDs. With base 0x3a00000 and mask 0x1fffff,
    // window 0x3a00007 gives 0x3a00000 once the mask's bits are cleared, and so is ours.
    if ((window & ~setup->resource_id_mask) == setup->resource_id_base) return true;
    for (QWindow* ours : QGuiApplication::allWindows())
        if (ours->handle() && ours->winId() == window) return true;
    auto pid = windowProperty(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    return pid && static_cast<pid_t>(*pid) == ::getpid();
}

// A window may list several types, so up to 32 are read and one match is enough. A window that
// lists none counts as an ordinary one.
bool PasteTarget::isPanelOrDesktop(std::uint32_t window) const {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        xcb(connection_), xcb_get_property(xcb(connection_), 0, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 32),
        nullptr);
    if (!reply) return false;
    bool found = false;
    if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const std::uint32_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK"), desktop = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        auto* types = static_cast<std::uint32_t*>(xcb_get_property_value(reply));
        int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count && !found; ++i) found = types[i] == dock || types[i] == desktop;
    }
    std::free(reply);
    return found;
}

// Viewable means mapped along with all its ancestors, so a window that is merely unmapped gives
// false just like a destroyed one.
bool PasteTarget::exists(std::uint32_t window) const {
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        xcb(connection_), xcb_get_window_attributes(xcb(connection_), window), nullptr);
    bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// When the active window does not qualify, target_ keeps the earlier one. That is how the target
// outlasts our own windows taking the focus.
void PasteTarget::remember() {
    auto active = activeWindow();
    // A click on a tray host or a panel makes it active on some desktops; no text goes there.
    if (active && !isOurs(*active) && !isPanelOrDesktop(*active)) target_ = active;
}

// done may run before this returns: when there is no target, when the target is gone, or when it
// is active already.
void PasteTarget::activate(Done done) {
    if (!target_) return done(QStringLiteral("不知道要粘贴到哪个窗口"));
    std::uint32_t window = *target_;
    if (!exists(window)) {
        target_.reset();
        return done(QStringLiteral("原来的窗口已关闭"));
    }
    // Source 2 (a pager) so that the window manager does not treat it as focus stealing.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(xcb(connection_), 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // Without a window manager nobody reads that message: set the focus directly as well.
    if (!windowProperty(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW))
        xcb_set_input_focus(xcb(connection_), XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    // xcb only queues requests, so without the flush the message could sit in the buffer while the
    // polling starts.
    xcb_flush(xcb(connection_));
    waitFocus(window, focusTries, std::move(done));
}

// Looks first and waits afterwards, so a window that is already active costs no delay. The timer
// is bound to this object: if it is destroyed in the meantime, done is not called.
void PasteTarget::waitFocus(std::uint32_t window, int triesLeft, Done done) {
    if (activeWindow() == window) return done(std::nullopt);
    if (triesLeft <= 0) return done(QStringLiteral("无法切回原来的窗口"));
    QTimer::singleShot(focusStepMs, this, [this, window, triesLeft, done = std::move(done)]() mutable {
        waitFocus(window, triesLeft - 1, std::move(done));
    });
}

}  // namespace zent::shell
