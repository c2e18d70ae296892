// A copy made the way `xclip` makes one: the program opens the display, forks and exits at
// once, and its child serves the CLIPBOARD selection from the connection the parent opened,
// through a window without WM_CLASS or _NET_WM_PID. The X server still names the gone parent
// as the connection's process. Says "serving <pid>" on stderr once it owns the clipboard:
//   zent-forked-copy-probe SECONDS TEXT
// It serves TARGETS and UTF8_STRING until killed, until another client takes the clipboard,
// or for SECONDS.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/select.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for an event until the deadline; false when none came in time.
bool nextEvent(Display* display, XEvent& event, Clock::time_point deadline) {
    while (XPending(display) == 0) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(display), &readable);
        timeval wait{static_cast<time_t>(left.count() / 1000000), static_cast<suseconds_t>(left.count() % 1000000)};
        select(ConnectionNumber(display) + 1, &readable, nullptr, nullptr, &wait);
    }
    XNextEvent(display, &event);
    return true;
}

void answer(Display* display, const XSelectionRequestEvent& request, const std::string& text) {
    Atom targets = XInternAtom(display, "TARGETS", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // Clients older than ICCCM 2 name no property; the target stands in for it.
    Atom property = request.property != None ? request.property : request.target;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    if (request.target == targets) {
        Atom offered[] = {targets, utf8};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(offered), 2);
        reply.property = property;
    } else if (request.target == utf8) {
        XChangeProperty(display, request.requestor, property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        reply.property = property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    auto deadline = Clock::now() + std::chrono::seconds(std::atoi(argv[1]));
    std::string text = argv[2];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "zent-forked-copy-probe: no display\n");
        return 1;
    }
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XFlush(display);

    pid_t opener = getpid();
    pid_t child = fork();
    if (child < 0) return 1;
    // _exit: the parent must not close or flush the connection the child goes on using.
    if (child > 0) _exit(0);

    // Only once the opener's process is gone does asking after it find nothing.
    std::filesystem::path openerEntry = "/proc/" + std::to_string(opener);
    while (std::filesystem::exists(openerEntry)) {
        if (Clock::now() >= deadline) {
            std::fprintf(stderr, "zent-forked-copy-probe: process %d was never reaped\n", static_cast<int>(opener));
            XCloseDisplay(display);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != window) {
        std::fprintf(stderr, "zent-forked-copy-probe: the clipboard was not ours\n");
        XCloseDisplay(display);
        return 1;
    }
    std::fprintf(stderr, "serving %d\n", static_cast<int>(getpid()));
    std::fflush(stderr);

    XEvent event;
    while (nextEvent(display, event, deadline)) {
        if (event.type == SelectionRequest) answer(display, event.xselectionrequest, text);
        if (event.type == SelectionClear) break;
    }
    XCloseDisplay(display);
    return 0;
}
