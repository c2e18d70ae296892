/*
 * Forwards each outlet call to the shared link and keeps no state or lock here, so blocking and
 * failures are the link's.
 */
#include "ZentModuleRuntime/HostShellOutlet.h"

namespace zent {

void HostShellOutlet::notify(const std::string& title, const std::string& body) {
    host_->notify(title, body);
}

void HostShellOutlet::emit(const std::string& event, JSONValue payload) {
    // Both signatures take the payload by value; the move spares copying the JSON tree.
    host_->emit(event, std::move(payload));
}

void HostShellOutlet::trayText(const std::string& mode, const std::string& text) {
    host_->trayText(mode, text);
}

void HostShellOutlet::trayIcon(const std::string& mode, std::string_view rgba, std::int64_t width, std::int64_t height,
                               const std::string& key, bool templateImage) {
    host_->trayIcon(mode, rgba, width, height, key, templateImage);
}

void HostShellOutlet::log(std::string_view line) {
    // Unlike the others, this ends on standard error, prefixed with the module's name.
    host_->log(line);
}

}  // namespace zent
