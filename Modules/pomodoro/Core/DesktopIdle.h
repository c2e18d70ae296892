#pragma once
// How long the user has left keyboard and mouse alone, as the desktop tells it: GNOME's idle
// monitor or the freedesktop screensaver on the session bus, else the X server's screensaver
// extension. None when no desktop answers (a bare Wayland session without either service).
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

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pomodoro
