/*
 * Finds out how many milliseconds the user has been idle by asking the session bus first and the X
 * server second. The libraries are opened at run time and their functions bound to pointers, so
 * the first question also pays for loading and connecting. State remembers both attempts, failed
 * ones too, until release() tears everything down and lets the next question try afresh. One mutex
 * covers questions and release, so no library is unloaded under a running call.
 */
#include "pomodoro/Core/DesktopIdle.h"

#include "ZentBase/SharedLibrary.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <dbus/dbus.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace pomodoro {
namespace {

// A desktop that does not answer within this is taken as silent; the tick waits on it.
constexpr int busTimeoutMs = 500;

// Taking the pointer types from the real declarations keeps the signatures checked by the
// compiler. The pointers are good only as long as library stays open. sessionBus() treats a
// runtime_error from building this as a desktop without libdbus.
struct DBusLibrary {
    zent::SharedLibrary library{"libdbus-1.so.3"};
    decltype(&::dbus_error_init) errorInit = nullptr;
    decltype(&::dbus_error_free) errorFree = nullptr;
    decltype(&::dbus_bus_get_private) busGetPrivate = nullptr;
    decltype(&::dbus_connection_set_exit_on_disconnect) setExitOnDisconnect = nullptr;
    decltype(&::dbus_connection_send_with_reply_and_block) sendWithReplyAndBlock = nullptr;
    decltype(&::dbus_connection_close) connectionClose = nullptr;
    decltype(&::dbus_connection_unref) connectionUnref = nullptr;
    decltype(&::dbus_message_new_method_call) newMethodCall = nullptr;
    decltype(&::dbus_message_unref) messageUnref = nullptr;
    decltype(&::dbus_message_iter_init) iterInit = nullptr;
    decltype(&::dbus_message_iter_get_arg_type) iterArgType = nullptr;
    decltype(&::dbus_message_iter_get_basic) iterGetBasic = nullptr;
    decltype(&::dbus_shutdown) shutdown = nullptr;

    DBusLibrary() {
        library.bind("dbus_error_init", errorInit);
        library.bind("dbus_error_free", errorFree);
        library.bind("dbus_bus_get_private", busGetPrivate);
        library.bind("dbus_connection_set_exit_on_disconnect", setExitOnDisconnect);
        library.bind("dbus_connection_send_with_reply_and_block", sendWithReplyAndBlock);
        library.bind("dbus_connection_close", connectionClose);
        library.bind("dbus_connection_unref", connectionUnref);
        library.bind("dbus_message_new_method_call", newMethodCall);
        library.bind("dbus_message_unref", messageUnref);
        library.bind("dbus_message_iter_init", iterInit);
        library.bind("dbus_message_iter_get_arg_type", iterArgType);
        library.bind("dbus_message_iter_get_basic", iterGetBasic);
        library.bind("dbus_shutdown", shutdown);
    }
};

struct XLibraries {
    zent::SharedLibrary x11{"libX11.so.6"};
    zent::SharedLibrary screenSaver{"libXss.so.1"};
    decltype(&::XOpenDisplay) openDisplay = nullptr;
    decltype(&::XCloseDisplay) closeDisplay = nullptr;
    decltype(&::XFree) free = nullptr;
    decltype(&::XScreenSaverQueryExtension) queryExtension = nullptr;
    decltype(&::XScreenSaverAllocInfo) allocInfo = nullptr;
    decltype(&::XScreenSaverQueryInfo) queryInfo = nullptr;

    XLibraries() {
        x11.bind("XOpenDisplay", openDisplay);
        x11.bind("XCloseDisplay", closeDisplay);
        x11.bind("XFree", free);
        screenSaver.bind("XScreenSaverQueryExtension", queryExtension);
        screenSaver.bind("XScreenSaverAllocInfo", allocInfo);
        screenSaver.bind("XScreenSaverQueryInfo", queryInfo);
    }
};

// One method call without arguments answered by one unsigned number.
std::optional<std::uint64_t> askBus(const DBusLibrary& d, DBusConnection* bus, const char* service, const char* path,
                                    const char* interface, const char* method) {
    DBusMessage* call = d.newMethodCall(service, path, interface, method);
    if (!call) return std::nullopt;
    DBusError error;
    d.errorInit(&error);
    DBusMessage* reply = d.sendWithReplyAndBlock(bus, call, busTimeoutMs, &error);
    // The call message stays ours after sending and is released whether or not an answer came.
    d.messageUnref(call);
    if (!reply) {
        d.errorFree(&error);
        return std::nullopt;
    }
    std::optional<std::uint64_t> value;
    DBusMessageIter args;
    if (d.iterInit(reply, &args)) {
        // The number may come in either width. A reply of another type, or one without arguments,
        // leaves value empty, which the caller treats like no answer.
        const int type = d.iterArgType(&args);
        if (type == DBUS_TYPE_UINT64) {
            dbus_uint64_t number;
            d.iterGetBasic(&args, &number);
            value = number;
        } else if (type == DBUS_TYPE_UINT32) {
            dbus_uint32_t number;
            d.iterGetBasic(&args, &number);
            value = number;
        }
    }
    d.messageUnref(reply);
    return value;
}

}  // namespace

// Each source is a library, a connection made through it and a flag. The flag tells "not tried
// yet" from "tried and failed", which a null pointer alone cannot.
struct DesktopIdle::State {
    std::mutex mutex;
    std::optional<DBusLibrary> dbus;
    DBusConnection* bus = nullptr;
    bool busTried = false;
    std::optional<XLibraries> x;
    Display* display = nullptr;
    bool displayTried = false;
    XScreenSaverInfo* info = nullptr;

    ~State() { release(); }

    // The order matters: info and display are freed through functions in x, and the bus through
    // functions in dbus, so each library goes after what it made. Everything is cleared on the
    // way, so a second call finds nothing to do.
    void release() {
        if (info) x->free(info);
        if (display) x->closeDisplay(display);
        info = nullptr;
        display = nullptr;
        displayTried = false;
        x.reset();
        if (bus) {
            // A private connection has to be closed by whoever opened it before the last reference
            // is dropped.
            dbus->connectionClose(bus);
            dbus->connectionUnref(bus);
            bus = nullptr;
        }
        // Nothing else in the process speaks through libdbus: its global state goes with it.
        if (dbus) dbus->shutdown();
        busTried = false;
        dbus.reset();
    }

    DBusConnection* sessionBus() {
        if (!busTried) {
            // Set before the attempt, so that a failure is not repeated at every question;
            // release() clears it.
            busTried = true;
            if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
                try {
                    dbus.emplace();
                } catch (const std::runtime_error&) {
                    return nullptr;  // no libdbus on this desktop: the X server may still answer
                }
                DBusError error;
                dbus->errorInit(&error);
                bus = dbus->busGetPrivate(DBUS_BUS_SESSION, &error);
                dbus->errorFree(&error);
                // libdbus ends the whole process by default when a bus connection obtained this
                // way is lost.
                if (bus) dbus->setExitOnDisconnect(bus, false);
            }
        }
        return bus;
    }

    // A missing service, a timeout and an unusable reply all count as no answer and lead to the
    // next service. If neither replies, the two calls can take up to 1000 ms together. The second
    // service's answer is scaled, so 90 seconds become 90000.
    std::optional<std::int64_t> fromBus() {
        DBusConnection* connection = sessionBus();
        if (!connection) return std::nullopt;
        if (auto ms = askBus(*dbus, connection, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                             "org.gnome.Mutter.IdleMonitor", "GetIdletime"))
            return static_cast<std::int64_t>(*ms);
        // Seconds, in the screensaver interface.
        if (auto seconds = askBus(*dbus, connection, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                  "org.freedesktop.ScreenSaver", "GetSessionIdleTime"))
            return static_cast<std::int64_t>(*seconds) * 1000;
        return std::nullopt;
    }

    std::optional<std::int64_t> fromX() {
        if (!displayTried) {
            displayTried = true;
            if (std::getenv("DISPLAY")) {
                try {
                    // If this throws, display stays null and displayTried stays set, so later
                    // questions end at the null check below without loading again.
                    x.emplace();
                } catch (const std::runtime_error&) {
                    return std::nullopt;  // no X libraries: no X server to ask
                }
                display = x->openDisplay(nullptr);
            }
            int event = 0, error = 0;
            // The info block is allocated once and refilled by each query.
            if (display && x->queryExtension(display, &event, &error)) info = x->allocInfo();
        }
        if (!display || !info) return std::nullopt;
        if (!x->queryInfo(display, DefaultRootWindow(display), info)) return std::nullopt;
        // The extension already counts in milliseconds, so nothing is scaled here.
        return static_cast<std::int64_t>(info->idle);
    }
};

DesktopIdle::DesktopIdle() : state_(std::make_unique<State>()) {}
DesktopIdle::~DesktopIdle() = default;

std::optional<std::int64_t> DesktopIdle::idleMs() {
    std::lock_guard guard(state_->mutex);
    // The optional is tested and not the number: an idle time of 0 is an answer, and the X server
    // is not asked.
    if (auto ms = state_->fromBus()) return ms;
    return state_->fromX();
}

void DesktopIdle::release() {
    // Waits for a question in progress to finish before anything is closed.
    std::lock_guard guard(state_->mutex);
    state_->release();
}

}  // namespace pomodoro
