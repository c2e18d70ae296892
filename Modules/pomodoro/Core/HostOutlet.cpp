/*
 * Passes each call straight to the shared host link on the caller's thread; only the tray text
 * gains the module's name.
 */
#include "pomodoro/Core/HostOutlet.h"

namespace pomodoro {

void HostOutlet::notify(const std::string& title, const std::string& body) {
    host_->notify(title, body);
}

void HostOutlet::emit(const std::string& event, zent::JSONValue payload) {
    host_->emit(event, std::move(payload));
}

void HostOutlet::trayText(const std::string& text) {
    host_->trayText("pomodoro", text);
}

}  // namespace pomodoro
