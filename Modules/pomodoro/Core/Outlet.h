#pragma once
// What the engine tells the outside world. The program wires it to the host link; tests record.
#include "ZentProto/JSONValue.h"

#include <string>

namespace pomodoro {

class Outlet {
public:
    virtual ~Outlet() = default;
    // A system notification; may block while the shell shows it (up to its own time-out).
    virtual void notify(const std::string& title, const std::string& body) = 0;
    // An event for the bundle; returns at once.
    virtual void emit(const std::string& event, zent::JSONValue payload) = 0;
    // The countdown in the tray; returns at once.
    virtual void trayText(const std::string& text) = 0;
};

}  // namespace pomodoro
