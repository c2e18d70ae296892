#pragma once
// A connection of our own to the compositor, beside whatever Qt uses: the globals it offers,
// and binding them. Works whether Qt runs on wayland or on xcb under XWayland.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_registry;

namespace zent::shell {

class WaylandConnection {
public:
    struct Global {
        std::uint32_t name = 0;
        std::string interface;
        std::uint32_t version = 0;
    };

    // Connects to the compositor named by WAYLAND_DISPLAY and lists its globals; null when the
    // variable is unset. Throws std::runtime_error when the compositor cannot be reached or does
    // not answer within the deadline.
    static std::unique_ptr<WaylandConnection> openFromEnvironment(std::chrono::milliseconds deadline);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    const std::vector<Global>& globals() const { return globals_; }
    const Global* find(std::string_view interface) const;
    // Binds a global at the lower of its version and ours.
    void* bind(const Global& global, const wl_interface* interface, std::uint32_t version);
    wl_display* display() const { return display_; }

    // Sends what is queued and dispatches events until done() holds; false at the deadline.
    // Throws std::runtime_error when the connection fails.
    template <class Done>
    bool dispatchUntil(Done done, std::chrono::steady_clock::time_point deadline);

    // One round of reading and dispatching, waiting at most timeoutMs (-1: no limit) or until
    // wakeFd turns readable; throws std::runtime_error on a broken connection.
    void dispatchOnce(int timeoutMs, int wakeFd = -1);

private:
    explicit WaylandConnection(wl_display* display);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    std::vector<Global> globals_;
};

template <class Done>
bool WaylandConnection::dispatchUntil(Done done, std::chrono::steady_clock::time_point deadline) {
    while (!done()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        dispatchOnce(static_cast<int>(left.count()));
    }
    return true;
}

}  // namespace zent::shell
