#pragma once
// A program that copies through data control, as password managers and stalled copiers do:
// several types at once, each served with its bytes, or never served at all.
#include "Wayland/WaylandConnection.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct zwlr_data_control_device_v1;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_source_v1;
struct wl_seat;

namespace zent::shell {

class TestCopier {
public:
    enum class Serve { bytes, never };
    // Connects through WAYLAND_DISPLAY and owns the selection with these types and bytes.
    TestCopier(std::map<std::string, std::string> types, Serve serve);
    ~TestCopier();

    // Requests for the copy's bytes so far.
    int sendsAsked() const { return sends_; }

    // The source's events.
    static void send(void* data, zwlr_data_control_source_v1*, const char* type, int fd);
    static void cancelled(void* data, zwlr_data_control_source_v1*);

private:
    std::map<std::string, std::string> types_;
    Serve serve_;
    std::unique_ptr<WaylandConnection> connection_;
    zwlr_data_control_manager_v1* manager_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_data_control_device_v1* device_ = nullptr;
    zwlr_data_control_source_v1* source_ = nullptr;
    std::vector<int> heldFds_;
    std::atomic<int> sends_{0};
    std::atomic<bool> stopping_{false};
    int wakeFd_ = -1;
    std::thread worker_;
};

}  // namespace zent::shell
