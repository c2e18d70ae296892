/*
 * Opens a connection to the compositor, keeps a list of the globals it offers and moves events in
 * and out. The registry listener edits globals_ directly, and openFromEnvironment waits until the
 * first listing is complete before it hands the connection out for find and bind. Nothing runs in
 * the background: events are taken in only while a caller dispatches.
 */
#include "Wayland/WaylandConnection.h"

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zent::shell {

namespace {

void addGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
    static_cast<std::vector<WaylandConnection::Global>*>(data)->push_back({name, interface, version});
}

void removeGlobal(void* data, wl_registry*, std::uint32_t name) {
    auto* globals = static_cast<std::vector<WaylandConnection::Global>*>(data);
    // Matched by the numeric name because several globals can share an interface, such as one
    // wl_output per monitor.
    std::erase_if(*globals, [name](const WaylandConnection::Global& g) { return g.name == name; });
}

const wl_registry_listener registryListener{addGlobal, removeGlobal};

void syncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener syncListener{syncDone};

}  // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::openFromEnvironment(std::chrono::milliseconds deadline) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // Checked here because wl_display_connect(nullptr) would fall back to a default socket name.
    // Null thus means no Wayland session, while a failed connection or listing throws.
    if (name == nullptr || *name == '\0') return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) throw std::runtime_error(std::string("cannot connect to the compositor ") + name + ": " + std::strerror(errno));
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    bool listed = false;
    // The constructor has already asked for the registry, so the answer to this sync follows the
    // globals.
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &syncListener, &listed);
    bool answered = connection->dispatchUntil([&] { return listed; }, std::chrono::steady_clock::now() + deadline);
    wl_callback_destroy(sync);
    if (!answered) throw std::runtime_error(std::string("the compositor ") + name + " did not list its globals in time");
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display) {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, &globals_);
}

WaylandConnection::~WaylandConnection() {
    // Proxies must be gone before their display is disconnected.
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

// Returns the first match, as a pointer into globals_: use it before the next dispatch, which may
// move or remove the entry.
const WaylandConnection::Global* WaylandConnection::find(std::string_view interface) const {
    auto it = std::find_if(globals_.begin(), globals_.end(), [&](const Global& g) { return g.interface == interface; });
    return it == globals_.end() ? nullptr : &*it;
}

void* WaylandConnection::bind(const Global& global, const wl_interface* interface, std::uint32_t version) {
    // Binding above the offered version is a protocol error that ends the connection, so a wish
    // for 5 with 3 on offer binds 3.
    return wl_registry_bind(registry_, global.name, interface, std::min(version, global.version));
}

void WaylandConnection::dispatchOnce(int timeoutMs, int wakeFd) {
    // Preparing a read fails while events are still queued, so those are dispatched first. Once it
    // succeeds, each way out must either read or cancel.
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0)
            throw std::runtime_error(std::string("compositor connection failed: ") + std::strerror(wl_display_get_error(display_)));
    // A full socket (EAGAIN) is fine: poll below waits, and the rest goes out next round.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        throw std::runtime_error(std::string("compositor connection lost: ") + std::strerror(errno));
    }
    pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // A wakeFd of 0 or more can end the wait early; it is not read here, so the caller has to
    // drain it.
    int ready = poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
    // Input is tested first, so data that arrives together with a hangup is still read. A timeout,
    // an interrupted poll or a wake-up alone returns normally.
    if (ready > 0 && (fds[0].revents & POLLIN)) {
        if (wl_display_read_events(display_) < 0)
            throw std::runtime_error(std::string("compositor connection lost: ") + std::strerror(errno));
    } else {
        wl_display_cancel_read(display_);
        if (ready > 0 && fds[0].revents != 0) throw std::runtime_error("compositor connection closed");
    }
    // Reading only queues the events; the listeners run here.
    if (wl_display_dispatch_pending(display_) < 0)
        throw std::runtime_error(std::string("compositor connection failed: ") + std::strerror(wl_display_get_error(display_)));
}

}  // namespace zent::shell
