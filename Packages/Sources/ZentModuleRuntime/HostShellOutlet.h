#pragma once
// The outlet of a running backend: everything goes over its link to the shell.
#include "ZentModuleRuntime/HostLink.h"
#include "ZentModuleRuntime/ShellOutlet.h"

#include <memory>

namespace zent {

class HostShellOutlet final : public ShellOutlet {
public:
    explicit HostShellOutlet(std::shared_ptr<HostLink> host) : host_(std::move(host)) {}

    void notify(const std::string& title, const std::string& body) override;
    void emit(const std::string& event, JSONValue payload) override;
    void trayText(const std::string& mode, const std::string& text) override;
    void trayIcon(const std::string& mode, std::string_view rgba, std::int64_t width, std::int64_t height,
                  const std::string& key, bool templateImage) override;
    void log(std::string_view line) override;

private:
    std::shared_ptr<HostLink> host_;
};

}  // namespace zent
