#pragma once
#include "pomodoro/Core/Outlet.h"

#include "ZentModuleRuntime/HostLink.h"

#include <memory>

namespace pomodoro {

// The engine's outlet in the running program: everything goes to the shell.
class HostOutlet final : public Outlet {
public:
    explicit HostOutlet(std::shared_ptr<zent::HostLink> host) : host_(std::move(host)) {}

    void notify(const std::string& title, const std::string& body) override;
    void emit(const std::string& event, zent::JSONValue payload) override;
    void trayText(const std::string& text) override;

private:
    std::shared_ptr<zent::HostLink> host_;
};

}  // namespace pomodoro
