#pragma once
// What the engine tells the outside world; the backend wires it to the shell, tests record it.
#include <string>
#include <string_view>

namespace vibeusage {

class Outlet {
public:
    virtual ~Outlet() = default;
    // A system notification; blocks until the shell answered or gave up, never throws.
    virtual void notify(const std::string& title, const std::string& body) = 0;
    // The "changed" event: the bundle reloads.
    virtual void changed() = 0;
    // One line of diagnostics.
    virtual void log(std::string_view line) = 0;
};

}  // namespace vibeusage
