/*
 * Owns the compositor's selection and answers requests for its contents from a background thread,
 * either with fixed bytes or by leaving the reader waiting. The constructor does the Wayland setup
 * on the caller's thread, then starts the worker, whose dispatching leads to send. The destructor
 * stops that thread before releasing what it uses.
 */
#include "TestCopier.h"

#include "wlr-data-control-unstable-v1-client.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace zent::shell {

namespace {
const zwlr_data_control_source_v1_listener* sourceListener();
}

TestCopier::TestCopier(std::map<std::string, std::string> types, Serve serve) : types_(std::move(types)), serve_(serve) {
    connection_ = WaylandConnection::openFromEnvironment(std::chrono::seconds(5));
    const auto* manager = connection_ ? connection_->find("zwlr_data_control_manager_v1") : nullptr;
    const auto* seat = connection_ ? connection_->find("wl_seat") : nullptr;
    if (manager == nullptr || seat == nullptr) throw std::runtime_error("the compositor offers no data control");
    manager_ = static_cast<zwlr_data_control_manager_v1*>(connection_->bind(*manager, &zwlr_data_control_manager_v1_interface, 1));
    seat_ = static_cast<wl_seat*>(connection_->bind(*seat, &wl_seat_interface, 1));
    device_ = zwlr_data_control_manager_v1_get_data_device(manager_, seat_);
    source_ = zwlr_data_control_manager_v1_create_data_source(manager_);
    zwlr_data_control_source_v1_add_listener(source_, sourceListener(), this);
    // The protocol takes offers only before the source becomes the selection, so every type is
    // announced first.
    for (const auto& [type, bytes] : types_) zwlr_data_control_source_v1_offer(source_, type.c_str());
    zwlr_data_control_device_v1_set_selection(device_, source_);
    wl_display_flush(connection_->display());
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    worker_ = std::thread([this] {
        try {
            while (!stopping_) connection_->dispatchOnce(-1, wakeFd_);
        } catch (const std::exception&) {
            // The compositor went away: nothing more to serve.
        }
    });
}

TestCopier::~TestCopier() {
    stopping_ = true;
    // The flag is set before this write, so a worker woken by the eventfd finds it true and leaves
    // its loop.
    std::uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    // After the join nothing else touches heldFds_ or the proxies, so they can be released without
    // a lock.
    worker_.join();
    close(wakeFd_);
    for (int fd : heldFds_) close(fd);
    zwlr_data_control_source_v1_destroy(source_);
    zwlr_data_control_device_v1_destroy(device_);
    zwlr_data_control_manager_v1_destroy(manager_);
    wl_seat_destroy(seat_);
    wl_display_flush(connection_->display());
}

void TestCopier::send(void* data, zwlr_data_control_source_v1*, const char* type, int fd) {
    auto* self = static_cast<TestCopier*>(data);
    ++self->sends_;
    if (self->serve_ == Serve::never) {
        // Kept open, the descriptor gives the reader neither data nor end of file until the
        // destructor closes it.
        self->heldFds_.push_back(fd);
        return;
    }
    const std::string& bytes = self->types_[type];
    std::size_t written = 0;
    // A pipe may take less than asked: if 4 of 10 bytes go, the next write starts at offset 4 with
    // 6 left.
    while (written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // Closing is what tells the reader that the data is complete.
    close(fd);
}

void TestCopier::cancelled(void*, zwlr_data_control_source_v1*) {}

namespace {
const zwlr_data_control_source_v1_listener* sourceListener() {
    // Static because libwayland keeps the pointer rather than a copy.
    static const zwlr_data_control_source_v1_listener listener{&TestCopier::send, &TestCopier::cancelled};
    return &listener;
}
}  // namespace

}  // namespace zent::shell
