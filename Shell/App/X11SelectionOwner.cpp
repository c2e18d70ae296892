#include "X11SelectionOwner.h"

#include "X11WindowClass.h"

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace zent::shell {
namespace {

std::vector<unsigned long> longs(Display* display, Window window, const char* name, Atom type) {
    Atom atom = XInternAtom(display, name, True);
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    if (atom == 0 || XGetWindowProperty(display, window, atom, 0, 1 << 16, False, type, &actualType, &format, &count,
                                        &after, &raw) != Success)
        return {};
    std::vector<unsigned long> items;
    // Xlib hands 32-bit items as longs whatever the word size.
    if (raw && actualType == type && format == 32) {
        auto* values = reinterpret_cast<unsigned long*>(raw);
        items.assign(values, values + count);
    }
    if (raw) XFree(raw);
    return items;
}

// The X client behind a window: its id base and mask, and its process where the server knows.
struct Client {
    XID base = 0;
    XID mask = 0;
    std::optional<pid_t> pid;
};

std::optional<Client> clientOf(Display* display, Window window) {
    int event = 0, error = 0;
    if (!XResQueryExtension(display, &event, &error)) return std::nullopt;
    Client client;
    int count = 0;
    XResClient* clients = nullptr;
    // Unlike XResQueryClientIds, this older call reports success as a nonzero Status.
    if (XResQueryClients(display, &count, &clients) != 0) {
        for (int i = 0; i < count; ++i)
            if ((window & ~clients[i].resource_mask) == clients[i].resource_base) {
                client.base = clients[i].resource_base;
                client.mask = clients[i].resource_mask;
            }
    }
    if (clients) XFree(clients);
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long idCount = 0;
    XResClientIdValue* ids = nullptr;
    if (XResQueryClientIds(display, 1, &spec, &idCount, &ids) == Success) {
        for (long i = 0; i < idCount; ++i)
            if (pid_t pid = XResGetClientPid(&ids[i]); pid > 0) client.pid = pid;
        XResClientIdsDestroy(idCount, ids);
    }
    return client;
}

QString processName(pid_t pid) {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (!error && !exe.filename().empty()) return QString::fromStdString(exe.filename().string());
    // Another user's process hides its program; its short name is still there.
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return QString::fromStdString(name);
}

// Whether a window is one of this process's own: made through our connection (Qt's windows,
// popups and panels alike), or, where the server cannot tell, marked with our process id.
bool isOwnWindow(Display* display, Window window) {
    // A fresh id from our connection's range finds that range; the range never changes.
    static const std::optional<Client> own = clientOf(display, XAllocID(display));
    if (own && own->mask != 0 && (window & ~own->mask) == own->base) return true;
    auto wmPid = longs(display, window, "_NET_WM_PID", XA_CARDINAL);
    return !wmPid.empty() && static_cast<pid_t>(wmPid[0]) == ::getpid();
}

QString ownerName(Display* display) {
    Window root = DefaultRootWindow(display);
    Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
    if (owner == None) return {};
    if (QString name = x11WindowClass(display, owner); !name.isEmpty()) return name;
    std::optional<Client> client = clientOf(display, owner);
    // Toolkits own the selection through a hidden window; the program's real windows carry its name.
    if (client && client->mask != 0)
        for (unsigned long window : longs(display, root, "_NET_CLIENT_LIST", XA_WINDOW))
            if ((window & ~client->mask) == client->base)
                if (QString name = x11WindowClass(display, window); !name.isEmpty()) return name;
    std::optional<pid_t> pid;
    if (auto wmPid = longs(display, owner, "_NET_WM_PID", XA_CARDINAL); !wmPid.empty()) pid = static_cast<pid_t>(wmPid[0]);
    if (!pid && client) pid = client->pid;
    if (pid)
        if (QString name = processName(*pid); !name.isEmpty()) return name;
    // Nothing about the owner: the copy most likely came from the window the user is in, unless
    // that is ours (our history or panel): then it came from a program that says nothing.
    auto active = longs(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (active.empty() || active[0] == 0 || isOwnWindow(display, active[0])) return {};
    return x11WindowClass(display, active[0]);
}

}  // namespace

QString clipboardOwnerName() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (display == nullptr) return {};
    // The owner may go away while we ask about it; that must not end the shell.
    auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    QString name = ownerName(display);
    XSync(display, False);
    XSetErrorHandler(previous);
    return name;
}

unsigned long clipboardOwnerWindow() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    return display ? XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False)) : 0;
}

}  // namespace zent::shell
