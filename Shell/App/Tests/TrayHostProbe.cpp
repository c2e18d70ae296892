// A system tray of the freedesktop kind, as a desktop's panel hosts one: it takes the tray
// selection, tells every client that it is there, and docks each icon that asks, side by side
// in a bar of its own. Says "docked <window> at <x> <y>" (the icon's centre on the screen) on
// stderr for each icon; runs until killed.
// With "argb" it names a 32-bit visual for the icons, as a tray that blends their alpha does.
//   zent-tray-host-probe X Y COLOUR [argb]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "argb")) return 2;
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    XColor colour, exact;
    unsigned long background = BlackPixel(display, screen);
    if (XAllocNamedColor(display, DefaultColormap(display, screen), argv[3], &colour, &exact)) background = colour.pixel;

    Window bar = XCreateSimpleWindow(display, root, x, y, 240, 32, 0, 0, background);
    XStoreName(display, bar, "tray-probe");
    // A dock, as a desktop's panel is: the window manager keeps it above windows, where it asks
    // to be, unframed, and never gives it the focus.
    Atom windowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, bar, windowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dock), 1);
    XSizeHints place{};
    place.flags = USPosition | PPosition;
    place.x = x;
    place.y = y;
    XSetWMNormalHints(display, bar, &place);
    long horizontal = 0;
    XChangeProperty(display, bar, XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&horizontal), 1);
    XVisualInfo argb{};
    if (argc == 5) {
        if (!XMatchVisualInfo(display, screen, 32, TrueColor, &argb)) {
            std::fprintf(stderr, "no 32-bit visual\n");
            return 1;
        }
        long visual = static_cast<long>(argb.visualid);
        XChangeProperty(display, bar, XInternAtom(display, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&visual), 1);
    }
    XSelectInput(display, bar, SubstructureNotifyMask);
    XMapWindow(display, bar);

    Atom selection = XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
    XSetSelectionOwner(display, selection, bar, CurrentTime);
    if (XGetSelectionOwner(display, selection) != bar) {
        std::fprintf(stderr, "another tray holds the selection\n");
        return 1;
    }
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(bar);
    XSendEvent(display, root, False, StructureNotifyMask, &manager);
    XFlush(display);

    Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    Atom xembed = XInternAtom(display, "_XEMBED", False);
    int docked = 0;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != ClientMessage || event.xclient.message_type != opcode || event.xclient.data.l[1] != 0) continue;
        // SYSTEM_TRAY_REQUEST_DOCK: the icon's window goes into the bar, then learns it is embedded.
        Window icon = static_cast<Window>(event.xclient.data.l[2]);
        const int left = 4 + docked * 28, top = 5;
        // As trays built on GTK's socket do: as wide as the icon's size hints ask, else one pixel.
        XSizeHints hints{};
        long supplied = 0;
        int width = 1;
        if (XGetWMNormalHints(display, icon, &hints, &supplied)) {
            if (hints.flags & PMinSize) width = std::max(hints.min_width, 1);
            else if (hints.flags & PBaseSize) width = std::max(hints.base_width, 1);
        }
        XReparentWindow(display, icon, bar, left, top);
        XResizeWindow(display, icon, std::min(width, 22), 22);
        XMapRaised(display, icon);
        XEvent embedded{};
        embedded.xclient.type = ClientMessage;
        embedded.xclient.window = icon;
        embedded.xclient.message_type = xembed;
        embedded.xclient.format = 32;
        embedded.xclient.data.l[0] = CurrentTime;
        embedded.xclient.data.l[1] = 0;  // XEMBED_EMBEDDED_NOTIFY
        embedded.xclient.data.l[3] = static_cast<long>(bar);
        XSendEvent(display, icon, False, NoEventMask, &embedded);
        XFlush(display);
        ++docked;
        std::fprintf(stderr, "docked %lu at %d %d\n", icon, x + left + 11, y + top + 11);
        std::fflush(stderr);
    }
}
