#pragma once
// What the calendar backend sends to the shell, behind an interface so that the background
// tasks can be driven in tests without a process.
#include <string>

namespace calendar {

class Outlet {
public:
    virtual ~Outlet() = default;
    // Waits for the shell's answer (at most 10 s); every failure is swallowed.
    virtual void notify(const std::string& title, const std::string& body) = 0;
    // An event with payload null.
    virtual void emit(const std::string& event) = 0;
    // The tray's "calendar" icon as a template image, keyed by the date it shows.
    virtual void trayIcon(const std::string& rgba, int width, int height, const std::string& key) = 0;
};

}  // namespace calendar
