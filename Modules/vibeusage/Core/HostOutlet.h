/*
 * Passes an outlet's notifications, change announcements and log lines straight to a host link.
 * Shared ownership keeps that link alive as long as the outlet, and it must not be null.
 */
#pragma once
#include "vibeusage/Core/Outlet.h"

#include "ZentModuleRuntime/HostLink.h"

#include <memory>

namespace vibeusage {

class HostOutlet final : public Outlet {
public:
    explicit HostOutlet(std::shared_ptr<zent::HostLink> host) : host_(std::move(host)) {}

    void notify(const std::string& title, const std::string& body) override { host_->notify(title, body); }
    void changed() override { host_->emit("changed", zent::JSONValue()); }
    void log(std::string_view line) override { host_->log(line); }

private:
    std::shared_ptr<zent::HostLink> host_;
};

}  // namespace vibeusage
