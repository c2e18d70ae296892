/*
 * Reads window order, geometry, titles and classes from the X server through Xlib. The listing
 * opens a connection of its own for each call, while the two class lookups use the caller's
 * display. Xlib's error handler is shared by the whole process, so the listing and the focus
 * lookup swap in a silent one and restore the previous one at the end. The helpers and
 * x11WindowClass install none and depend on their caller for that.
 */
#include "X11WindowList.h"

#include "X11WindowClass.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

namespace zent::shell {
namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct XFreer {
    void operator()(void* data) const {
        if (data) XFree(data);
    }
};

// One property as raw items; empty when absent or of another type.
template <class Item>
std::vector<Item> property(Display* display, Window window, const char* name, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    // True asks for an existing atom only: a name nobody has interned cannot be a property on any
    // window.
    Atom atom = XInternAtom(display, name, True);
    if (atom == 0) return {};
    // The length counts 32-bit units, so at most 4 MiB is read; anything beyond that is dropped.
    if (XGetWindowProperty(display, window, atom, 0, 1 << 20, False, type, &actualType, &format, &count, &after, &raw) !=
        Success)
        return {};
    // Takes ownership before the type check, so the early return frees the buffer too.
    std::unique_ptr<unsigned char, XFreer> data(raw);
    if (!raw || actualType != type) return {};
    // Xlib hands 32-bit items as longs whatever the word size.
    if (format == 32) {
        auto* items = reinterpret_cast<unsigned long*>(raw);
        return std::vector<Item>(items, items + count);
    }
    if (format == 8) return std::vector<Item>(raw, raw + count);
    return {};
}

QString titleOf(Display* display, Window window) {
    // A title stored under another type comes back empty here and falls through to the older
    // WM_NAME.
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    auto name = property<char>(display, window, "_NET_WM_NAME", utf8);
    if (!name.empty()) return QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    char* legacy = nullptr;
    if (XFetchName(display, window, &legacy) && legacy) {
        QString text = QString::fromLocal8Bit(legacy);
        XFree(legacy);
        return text;
    }
    return {};
}

// Bottom to top. A window manager keeps the list of client windows; without one (a bare
// Xvfb, say) the clients are the root's own children, which XQueryTree gives in that order.
std::vector<Window> stacking(Display* display, Window root) {
    auto clients = property<Window>(display, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    if (!clients.empty()) return clients;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return {};
    // A root without children gives a null pointer and a count of 0, which makes an empty list.
    std::vector<Window> list(children, children + count);
    if (children) XFree(children);
    return list;
}

}  // namespace

QString x11WindowClass(Display* display, Window window) {
    XClassHint hint{nullptr, nullptr};
    if (!XGetClassHint(display, window, &hint)) return {};
    QString name = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return name;
}

QString x11FocusedWindowClass(Display* display) {
    auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window root = DefaultRootWindow(display);
    Window window = 0;
    if (auto active = property<Window>(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW); !active.empty()) window = active[0];
    // The property can exist and hold 0 when no window is active, so the value is tested as well
    // as its presence.
    if (window == 0) {
        int revert = 0;
        XGetInputFocus(display, &window, &revert);
    }
    QString name;
    // Toolkits focus an inner window (xterm its text area); the class sits on the top one.
    for (int depth = 0; depth < 16 && window != 0 && window != PointerRoot && window != root && name.isEmpty(); ++depth) {
        // Each pass climbs one parent until a class turns up, the root is reached or 16 levels are
        // done. The loop condition also rules out None and PointerRoot, which XGetInputFocus may
        // return in place of a window.
        name = x11WindowClass(display, window);
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count)) break;
        if (children) XFree(children);
        window = parent;
    }
    // Errors arrive asynchronously; waiting for the server here delivers them while the silent
    // handler is still in place.
    XSync(display, False);
    XSetErrorHandler(previous);
    return name;
}

std::optional<std::vector<X11Window>> listX11Windows() {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return std::nullopt;
    Display* d = display.get();
    Window root = DefaultRootWindow(d);
    // A window that goes away while we read it must not end the program.
    auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::vector<X11Window> windows;
    std::vector<Window> order = stacking(d, root);
    // Turns bottom-to-top into front-to-back: A, B, C becomes C, B, A.
    std::reverse(order.begin(), order.end());
    for (Window window : order) {
        XWindowAttributes attributes;
        // Skips windows that are unmapped or have an unmapped ancestor, and input-only ones, which
        // draw nothing.
        if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable ||
            attributes.c_class != InputOutput)
            continue;
        int x = 0, y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent, often the window manager's frame.
        // Translating the window's own corner gives root coordinates: at 4,24 inside a borderless
        // frame at 100,100 it yields 104,124.
        if (!XTranslateCoordinates(d, window, root, 0, 0, &x, &y, &child)) continue;
        X11Window item;
        item.id = static_cast<std::uint32_t>(window);
        item.pixels = QRect(x, y, attributes.width, attributes.height);
        auto pid = property<unsigned long>(d, window, "_NET_WM_PID", XA_CARDINAL);
        if (!pid.empty()) item.pid = static_cast<pid_t>(pid[0]);
        item.wmClass = x11WindowClass(d, window);
        item.title = titleOf(d, window);
        windows.push_back(std::move(item));
    }
    XSync(d, False);
    XSetErrorHandler(previous);
    return windows;
}

}  // namespace zent::shell
