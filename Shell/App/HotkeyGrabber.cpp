/*
 * Grabs key chords on the X11 root window and reports presses by the caller's id. create refuses
 * to build a grabber without an X11 connection and hooks the new one into Qt's native events. grab
 * turns a chord into a keycode and modifier mask, stores it in grabs_ and asks the server for it.
 * The event filter matches presses against that same map, so an entry must exist exactly as long
 * as its grab.
 */
#include "HotkeyGrabber.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace zent::shell {
namespace {

xcb_connection_t* xcb(void* connection) {
    return static_cast<xcb_connection_t*>(connection);
}

// The modifier bit NumLock sits on in this keyboard map (Mod2 on most, but not all).
std::uint16_t numLockMask(Display* display) {
    std::uint16_t mask = 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return Mod2Mask;
    // Unused slots in the modifier map hold keycode 0, which is also the answer for a keyboard
    // without NumLock, so 0 must not count as a match.
    KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (numLock != 0 && map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                mask = static_cast<std::uint16_t>(1 << modifier);
    XFreeModifiermap(map);
    return mask ? mask : Mod2Mask;
}

}  // namespace

std::unique_ptr<HotkeyGrabber> HotkeyGrabber::create(std::function<void(int id)> pressed) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !x11->display()) return nullptr;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x11->connection())).data;
    if (!screen) return nullptr;
    std::unique_ptr<HotkeyGrabber> grabber(new HotkeyGrabber(x11->connection(), x11->display(), screen->root, std::move(pressed)));
    QCoreApplication::instance()->installNativeEventFilter(grabber.get());
    return grabber;
}

HotkeyGrabber::HotkeyGrabber(void* connection, void* display, std::uint32_t root, std::function<void(int id)> pressed)
    : connection_(connection), display_(display), root_(root), pressed_(std::move(pressed)) {}

// The application holds a bare pointer to this filter, so it has to be removed before the object
// goes; the application itself may already be gone.
HotkeyGrabber::~HotkeyGrabber() {
    releaseAll();
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

// X matches a grab's modifiers exactly, so each lock state needs its own grab. With NumLock on
// Mod2, Meta+Shift (0x41) is grabbed as 0x41, 0x43, 0x51 and 0x53.
std::vector<std::uint16_t> HotkeyGrabber::lockVariants() const {
    std::uint16_t numLock = numLockMask(static_cast<Display*>(display_));
    return {0, LockMask, numLock, static_cast<std::uint16_t>(LockMask | numLock)};
}

std::optional<QString> HotkeyGrabber::grab(int id, QKeyCombination chord) {
    // The id's old key goes first, so a failure below leaves the id with no key at all.
    release(id);
    std::optional<X11Chord> keys = HotkeyChord::x11(chord);
    if (!keys) return QStringLiteral("此按键无法设为全局快捷键");
    KeyCode keycode = XKeysymToKeycode(static_cast<Display*>(display_), keys->keysym);
    if (keycode == 0) return QStringLiteral("键盘上没有这个键");
    // All requests are sent before the first answer is awaited. Being checked, a refusal comes
    // back here instead of in the event queue.
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t lock : lockVariants())
        cookies.push_back(xcb_grab_key_checked(xcb(connection_), 0, root_, keys->modifiers | lock, keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = false;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(xcb(connection_), cookie)) {
            taken = true;
            std::free(error);
        }
    }
    // Stored even when a variant was refused, because release finds what to ungrab through this
    // entry.
    grabs_[id] = {keycode, keys->modifiers};
    if (taken) {
        // Some variants may have gone through: none is kept, a half-working key would confuse.
        release(id);
        return QStringLiteral("已被其他程序占用");
    }
    return std::nullopt;
}

void HotkeyGrabber::release(int id) {
    auto it = grabs_.find(id);
    if (it == grabs_.end()) return;
    for (std::uint16_t lock : lockVariants())
        xcb_ungrab_key(xcb(connection_), it->second.keycode, root_, it->second.modifiers | lock);
    // Ungrab requests wait in xcb's buffer; without the flush the server could go on holding the
    // key.
    xcb_flush(xcb(connection_));
    grabs_.erase(it);
}

void HotkeyGrabber::releaseAll() {
    while (!grabs_.empty()) release(grabs_.begin()->first);
}

bool HotkeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (press->event != root_) return false;
    // Drops the lock bits so that one stored mask fits every variant: 0x53 becomes 0x41 again.
    std::uint16_t wanted = press->state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    for (const auto& [id, grab] : grabs_) {
        if (grab.keycode == press->detail && grab.modifiers == wanted) {
            int pressedID = id;
            // Out of the event filter: the action may open windows and spin the event loop.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [pressed = pressed_, pressedID] { pressed(pressedID); },
                                      Qt::QueuedConnection);
            return true;
        }
    }
    return false;
}

}  // namespace zent::shell
