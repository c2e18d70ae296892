#pragma once
// How long the user has left keyboard and mouse alone, as the desktop tells it: GNOME's idle
// monitor or the freedesktop screensaver on the session bus, else the X server's screensaver
// extension. None when no desktop answers (a bare Wayland session without either service).
// The libraries that ask (libdbus, libX11, libXss and those under them) are opened by the first
// question and closed by release(): only a timer waiting on the user asks, and mapped for the
// life of the backend they would cost some 0.3 MiB of relocated data.
#include <cstdint>
#include <memory>
#include <optional>

namespace pomodoro {

class DesktopIdle {
public:
    DesktopIdle();
    ~DesktopIdle();
    DesktopIdle(const DesktopIdle&) = delete;
    DesktopIdle& operator=(const DesktopIdle&) = delete;

    // Milliseconds since the last input; safe to call from any thread.
    std::optional<std::int64_t> idleMs();
    // Closes the connections and unloads the libraries until the next question.
    void release();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pomodoro
