/*
 * Passes each call on to the host link, adding what the callers leave out: a null event payload
 * and the icon's name, "calendar".
 */
#include "calendar/Core/HostOutlet.h"

namespace calendar {

void HostOutlet::notify(const std::string& title, const std::string& body) {
    host_->notify(title, body);
}

void HostOutlet::emit(const std::string& event) {
    host_->emit(event, zent::JSONValue());
}

void HostOutlet::trayIcon(const std::string& rgba, int width, int height, const std::string& key) {
    host_->trayIcon("calendar", rgba, width, height, key, true);
}

}  // namespace calendar
