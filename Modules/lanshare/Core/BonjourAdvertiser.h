#pragma once
// Announces the running server on the local network as a Bonjour (DNS-SD) service through
// the Avahi daemon. Without a daemon the share still works by its link: one line is logged.
#include "lanshare/Core/ServiceAnnouncement.h"

#include <cstdint>
#include <string>

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiThreadedPoll;

namespace lanshare {

class BonjourAdvertiser final : public ServiceAnnouncement {
public:
    // Registers at once when the daemon answers; never throws.
    BonjourAdvertiser(std::string name, std::string type, std::uint16_t port, Diagnostics log);
    ~BonjourAdvertiser() override;
    BonjourAdvertiser(const BonjourAdvertiser&) = delete;
    BonjourAdvertiser& operator=(const BonjourAdvertiser&) = delete;

private:
    static void onClientState(AvahiClient* client, int state, void* self);
    static void onGroupState(AvahiEntryGroup* group, int state, void* self);
    void publish(AvahiClient* client);
    void renameAfterCollision(AvahiClient* client);

    std::string name_;
    std::string type_;
    std::uint16_t port_;
    Diagnostics log_;
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
};

}  // namespace lanshare
