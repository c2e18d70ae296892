/*
 * Follows the compositor's windows through protocol events and remembers which window of another
 * program was last activated. Events come in through readEvents, run by the socket notifier or
 * called directly. The C listeners write titles, app ids and states into a pending copy, and done
 * moves that copy into toplevels_, the map the queries read. A failed connection ends the tracking
 * for good.
 */
#include "Wayland/ForeignToplevels.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <iostream>

namespace zent::shell {

namespace {

ForeignToplevels* self(void* data) { return static_cast<ForeignToplevels*>(data); }

void titleEvent(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* title) {
    self(data)->pending(handle).title = QString::fromUtf8(title);
}
void appIdEvent(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId) {
    self(data)->pending(handle).appId = QString::fromUtf8(appId);
}
void outputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void outputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
// The array holds the window's full set of states, so one without the activated entry clears an
// earlier true. Its size is in bytes: 8 means two entries.
void stateEvent(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
    bool activated = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i)
        activated = activated || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    self(data)->pending(handle).activated = activated;
}
void doneEvent(void* data, zwlr_foreign_toplevel_handle_v1* handle) { self(data)->done(handle); }
void closedEvent(void* data, zwlr_foreign_toplevel_handle_v1* handle) { self(data)->closed(handle); }
void parentEvent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
// The slots are positional and must follow the order of the protocol's events. Ignored events need
// a function too, since libwayland aborts on an event whose slot is null.
const zwlr_foreign_toplevel_handle_v1_listener handleListener{titleEvent, appIdEvent, outputEnter, outputLeave,
                                                              stateEvent, doneEvent,  closedEvent, parentEvent};

void toplevelEvent(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
    // The listener is attached inside the callback because the handle's first events may follow in
    // the same batch and would be dropped without one. The pending entry made next lets the first
    // done record the window even if no property came before it.
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, data);
    self(data)->pending(handle);
}
void finishedEvent(void*, zwlr_foreign_toplevel_manager_v1*) {}
const zwlr_foreign_toplevel_manager_v1_listener managerListener{toplevelEvent, finishedEvent};

}  // namespace

ForeignToplevels::ForeignToplevels(std::unique_ptr<WaylandConnection> connection, std::function<bool(const QString&)> isOurs,
                                   QObject* parent)
    : QObject(parent), connection_(std::move(connection)), isOurs_(std::move(isOurs)) {
    const WaylandConnection::Global* global = connection_->find("zwlr_foreign_toplevel_manager_v1");
    if (!global) throw std::runtime_error("the compositor does not list its windows");
    manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        connection_->bind(*global, &zwlr_foreign_toplevel_manager_v1_interface, 3));
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &managerListener, this);
    // The notifier only watches for input, so the bind request has to be pushed out here or no
    // window events would come to wake it.
    wl_display_flush(connection_->display());
    notifier_ = new QSocketNotifier(wl_display_get_fd(connection_->display()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

ForeignToplevels::~ForeignToplevels() {
    // The proxies go while the display is still open: connection_ is a member and closes only
    // after this body, and the flush sends the queued requests before that.
    for (auto& [handle, toplevel] : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (manager_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
    wl_display_flush(connection_->display());
}

void ForeignToplevels::readEvents() {
    if (broken_) return;
    try {
        connection_->dispatchOnce(0);
    } catch (const std::exception& e) {
        // Once: without the list a paste goes where the focus went.
        broken_ = true;
        // A closed socket stays readable, so an enabled notifier would keep firing.
        notifier_->setEnabled(false);
        toplevels_.clear();
        lastOther_ = nullptr;
        std::cerr << "zent-shell: window list lost: " << e.what() << "\n";
    }
}

ForeignToplevels::Toplevel& ForeignToplevels::pending(zwlr_foreign_toplevel_handle_v1* handle) {
    // A new handle starts from nothing; a known one from what its last done made of it.
    auto it = pending_.find(handle);
    if (it != pending_.end()) return it->second;
    auto known = toplevels_.find(handle);
    // Starting from the known state keeps the fields that no event mentions: if only a new title
    // arrives, app id and activation carry over to the next done.
    return pending_[handle] = known == toplevels_.end() ? Toplevel{} : known->second;
}

void ForeignToplevels::done(zwlr_foreign_toplevel_handle_v1* handle) {
    auto it = pending_.find(handle);
    if (it == pending_.end()) return;
    Toplevel state = it->second;
    pending_.erase(it);
    toplevels_[handle] = state;
    // One of our own windows coming to the front leaves lastOther_ alone, so it still names the
    // window used before ours.
    if (state.activated && !isOurs_(state.appId)) lastOther_ = handle;
}

void ForeignToplevels::closed(zwlr_foreign_toplevel_handle_v1* handle) {
    toplevels_.erase(handle);
    pending_.erase(handle);
    // A later window may get a handle at the same address, so a stale pointer could be mistaken
    // for it.
    if (lastOther_ == handle) lastOther_ = nullptr;
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

std::optional<ForeignToplevels::Toplevel> ForeignToplevels::activated() const {
    for (const auto& [handle, toplevel] : toplevels_)
        if (toplevel.activated) return toplevel;
    return std::nullopt;
}

std::optional<ForeignToplevels::Toplevel> ForeignToplevels::lastOther() const {
    auto it = toplevels_.find(lastOther_);
    return it == toplevels_.end() ? std::nullopt : std::optional(it->second);
}

// False until a window of another program has been activated, and again once that window closes or
// is no longer activated.
bool ForeignToplevels::otherIsInFront() const {
    auto it = toplevels_.find(lastOther_);
    return it != toplevels_.end() && it->second.activated;
}

}  // namespace zent::shell
