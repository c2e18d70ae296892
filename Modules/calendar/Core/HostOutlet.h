/*
 * Implements the outlet over a host link, which it co-owns so that the link outlives it.
 */
#pragma once
#include "calendar/Core/Outlet.h"

#include "ZentModuleRuntime/HostLink.h"

#include <memory>

namespace calendar {

class HostOutlet final : public Outlet {
public:
    // The host must not be null: the methods call straight through the pointer.
    explicit HostOutlet(std::shared_ptr<zent::HostLink> host) : host_(std::move(host)) {}
    void notify(const std::string& title, const std::string& body) override;
    void emit(const std::string& event) override;
    void trayIcon(const std::string& rgba, int width, int height, const std::string& key) override;

private:
    std::shared_ptr<zent::HostLink> host_;
};

}  // namespace calendar
