#pragma once
// What a backend's own work (timers, background tasks, engines) tells the shell, behind an
// interface so that tests drive that work without a process and record what it says.
#include "ZentProto/JSONValue.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zent {

class ShellOutlet {
public:
    virtual ~ShellOutlet() = default;

    // A system notification; may block while the shell shows it (up to its own time-out),
    // never throws.
    virtual void notify(const std::string& title, const std::string& body) = 0;
    // An event for the module's bundle; returns at once.
    virtual void emit(const std::string& event, JSONValue payload) = 0;
    // The tray item in `mode` shows text; returns at once.
    virtual void trayText(const std::string& mode, const std::string& text) = 0;
    // The tray item in `mode` shows an RGBA image, keyed so the shell can skip repeats.
    virtual void trayIcon(const std::string& mode, std::string_view rgba, std::int64_t width, std::int64_t height,
                          const std::string& key, bool templateImage) = 0;
    // One line of diagnostics.
    virtual void log(std::string_view line) = 0;
};

}  // namespace zent
