#include "pomodoro/Core/DesktopIdle.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <dbus/dbus.h>

#include <cstdlib>
#include <mutex>

namespace pomodoro {
namespace {

// A desktop that does not answer within this is taken as silent; the tick waits on it.
constexpr int busTimeoutMs = 500;

// One method call without arguments answered by one unsigned number.
std::optional<std::uint64_t> askBus(DBusConnection* bus, const char* service, const char* path, const char* interface,
                                    const char* method) {
    DBusMessage* call = dbus_message_new_method_call(service, path, interface, method);
    if (!call) return std::nullopt;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, busTimeoutMs, &error);
    dbus_message_unref(call);
    if (!reply) {
        dbus_error_free(&error);
        return std::nullopt;
    }
    std::optional<std::uint64_t> value;
    DBusMessageIter args;
    if (dbus_message_iter_init(reply, &args)) {
        const int type = dbus_message_iter_get_arg_type(&args);
        if (type == DBUS_TYPE_UINT64) {
            dbus_uint64_t number;
            dbus_message_iter_get_basic(&args, &number);
            value = number;
        } else if (type == DBUS_TYPE_UINT32) {
            dbus_uint32_t number;
            dbus_message_iter_get_basic(&args, &number);
            value = number;
        }
    }
    dbus_message_unref(reply);
    return value;
}

}  // namespace

struct DesktopIdle::State {
    std::mutex mutex;
    DBusConnection* bus = nullptr;
    bool busTried = false;
    Display* display = nullptr;
    bool displayTried = false;
    XScreenSaverInfo* info = nullptr;

    ~State() {
        if (info) XFree(info);
        if (display) XCloseDisplay(display);
        if (bus) {
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
        }
    }

    DBusConnection* sessionBus() {
        if (!busTried) {
            busTried = true;
            if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
                DBusError error;
                dbus_error_init(&error);
                bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
                dbus_error_free(&error);
                if (bus) dbus_connection_set_exit_on_disconnect(bus, false);
            }
        }
        return bus;
    }

    std::optional<std::int64_t> fromBus() {
        DBusConnection* connection = sessionBus();
        if (!connection) return std::nullopt;
        if (auto ms = askBus(connection, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                             "org.gnome.Mutter.IdleMonitor", "GetIdletime"))
            return static_cast<std::int64_t>(*ms);
        // Seconds, in the screensaver interface.
        if (auto seconds = askBus(connection, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                  "org.freedesktop.ScreenSaver", "GetSessionIdleTime"))
            return static_cast<std::int64_t>(*seconds) * 1000;
        return std::nullopt;
    }

    std::optional<std::int64_t> fromX() {
        if (!displayTried) {
            displayTried = true;
            if (std::getenv("DISPLAY")) display = XOpenDisplay(nullptr);
            int event = 0, error = 0;
            if (display && XScreenSaverQueryExtension(display, &event, &error)) info = XScreenSaverAllocInfo();
        }
        if (!display || !info) return std::nullopt;
        if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) return std::nullopt;
        return static_cast<std::int64_t>(info->idle);
    }
};

DesktopIdle::DesktopIdle() : state_(std::make_unique<State>()) {}
DesktopIdle::~DesktopIdle() = default;

std::optional<std::int64_t> DesktopIdle::idleMs() {
    std::lock_guard guard(state_->mutex);
    if (auto ms = state_->fromBus()) return ms;
    return state_->fromX();
}

}  // namespace pomodoro
