/*
 * Registers one service with the Avahi daemon and keeps it registered through name collisions and
 * host name changes. The constructor starts an event loop on its own thread; client states arrive
 * in onClientState, which publishes or withdraws, and group states in onGroupState, which renames
 * on a collision. The name and the entry group are used without a lock, because after the start
 * only callbacks on the loop's thread touch them until the destructor has stopped it.
 */
#include "lanshare/Core/BonjourAdvertiser.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include <memory>

namespace lanshare {

BonjourAdvertiser::BonjourAdvertiser(std::string name, std::string type, std::uint16_t port, Diagnostics log)
    : name_(std::move(name)), type_(std::move(type)), port_(port), log_(std::move(log)) {
    poll_ = avahi_threaded_poll_new();
    if (poll_ == nullptr) {
        log_("Bonjour 广播未启动:无法创建事件循环");
        return;
    }
    int error = 0;
    // The state callback may already run inside avahi_client_new, on this thread.
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AvahiClientFlags(0),
                               [](AvahiClient* client, AvahiClientState state, void* self) {
                                   // The lambda turns Avahi's enum into an int, so the header can
                                   // do without the Avahi headers.
                                   onClientState(client, state, self);
                               },
                               this, &error);
    if (client_ == nullptr) {
        log_(std::string("Bonjour 广播未启动(") + avahi_strerror(error) + "),分享只能通过链接访问");
        avahi_threaded_poll_free(poll_);
        poll_ = nullptr;
        return;
    }
    if (avahi_threaded_poll_start(poll_) < 0) {
        log_("Bonjour 广播未启动:无法启动事件循环");
        // The client goes before the poll it was built on. Null pointers then tell the destructor
        // that nothing is left to free.
        avahi_client_free(client_);
        avahi_threaded_poll_free(poll_);
        client_ = nullptr;
        poll_ = nullptr;
    }
}

BonjourAdvertiser::~BonjourAdvertiser() {
    if (poll_ == nullptr) return;
    // Stopping first ends the loop's thread, so no callback can run while the client is being
    // freed.
    avahi_threaded_poll_stop(poll_);
    avahi_client_free(client_);  // frees the entry group with it
    avahi_threaded_poll_free(poll_);
}

void BonjourAdvertiser::onClientState(AvahiClient* client, int state, void* self) {
    auto* advertiser = static_cast<BonjourAdvertiser*>(self);
    switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            // Passes on the client it was given, since client_ is still null when this runs inside
            // avahi_client_new.
            advertiser->publish(client);
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The host name changes under us; the daemon re-announces once it is settled.
            if (advertiser->group_ != nullptr) avahi_entry_group_reset(advertiser->group_);
            break;
        case AVAHI_CLIENT_FAILURE:
            advertiser->log_(std::string("Bonjour 广播中断(") + avahi_strerror(avahi_client_errno(client)) + ")");
            break;
        default:
            break;
    }
}

void BonjourAdvertiser::onGroupState(AvahiEntryGroup* group, int state, void* self) {
    auto* advertiser = static_cast<BonjourAdvertiser*>(self);
    if (state == AVAHI_ENTRY_GROUP_COLLISION) {
        advertiser->renameAfterCollision(avahi_entry_group_get_client(group));
    } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
        advertiser->log_(std::string("Bonjour 服务注册失败(") +
                         avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))) + ")");
    }
}

void BonjourAdvertiser::publish(AvahiClient* client) {
    if (group_ == nullptr) {
        group_ = avahi_entry_group_new(
            client, [](AvahiEntryGroup* group, AvahiEntryGroupState state, void* self) { onGroupState(group, state, self); },
            this);
        if (group_ == nullptr) {
            log_(std::string("Bonjour 服务注册失败(") + avahi_strerror(avahi_client_errno(client)) + ")");
            return;
        }
    }
    // The running state can come more than once. Only a new or reset group is filled; one that
    // still holds the service is left alone.
    if (!avahi_entry_group_is_empty(group_)) return;
    int result = avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                               name_.c_str(), type_.c_str(), nullptr, nullptr, port_, nullptr);
    // A clash with a service on this machine shows up here at once; one with another machine
    // arrives later through onGroupState.
    if (result == AVAHI_ERR_COLLISION) {
        renameAfterCollision(client);
        return;
    }
    if (result >= 0) result = avahi_entry_group_commit(group_);
    if (result < 0) log_(std::string("Bonjour 服务注册失败(") + avahi_strerror(result) + ")");
}

// Another machine on the network shares under the same name: take "name #2" and try again.
void BonjourAdvertiser::renameAfterCollision(AvahiClient* client) {
    // The string is allocated by Avahi and must go back through avahi_free. The new name is kept,
    // so a further clash counts on from "name #2" to "name #3".
    std::unique_ptr<char, decltype(&avahi_free)> next(avahi_alternative_service_name(name_.c_str()), avahi_free);
    name_ = next.get();
    // Without the reset, publish would find the group filled and return before adding the new
    // name.
    if (group_ != nullptr) avahi_entry_group_reset(group_);
    publish(client);
}

}  // namespace lanshare
