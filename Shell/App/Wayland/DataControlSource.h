#pragma once
// Copies made in any program, seen through the compositor's data-control protocol on a
// connection of our own: no window of ours needs focus. Each copy is read on a thread of its
// own, bounded in time and size, and one marked secret by its types is never read. Should the
// compositor drop the connection, Qt's clipboard takes over.
#include "ClipboardSource.h"
#include "PasteboardBridge.h"
#include "Wayland/WaylandConnection.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QMimeData;

namespace zent::shell {

// One offer gets this long and this many bytes (as much text as the history keeps), then it
// is dropped.
struct OfferLimits {
    std::chrono::milliseconds deadline{3000};
    std::size_t maxBytes = PasteboardBridge::maxTextBytes;
};

// A write of ours as other programs may read it: each type with its bytes.
using OfferedBytes = std::map<std::string, std::string>;

class DataControlSource : public QObject, public ClipboardSource {
public:
    using Limits = OfferLimits;

    // Starts watching through the named manager global, ext_data_control_manager_v1 or
    // zwlr_data_control_manager_v1. Throws std::runtime_error when it cannot be bound.
    DataControlSource(std::unique_ptr<WaylandConnection> connection, const std::string& managerGlobal,
                      QObject* parent = nullptr, Limits limits = {});
    ~DataControlSource() override;

    void onChanged(std::function<void()> changed) override;
    const QMimeData* mimeData() const override;
    // Sets the selection through a source of ours, which needs no focus; the copy it brings
    // back is not reported.
    bool write(const QMimeData& data) override;
    void readWhile(bool wanted) override { reading_ = wanted; }

    struct Device;
    struct Copy;

private:
    void watch();
    void readSelection(void* offer, const std::vector<std::string>& types);
    std::optional<std::string> read(void* offer, const std::string& type, std::size_t cap,
                                    std::chrono::steady_clock::time_point deadline);
    void deliver(const Copy& copy);
    std::vector<Copy> takeWrites();
    void fallBackToQtClipboard();

    Limits limits_;
    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<Device> device_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> reading_{true};
    // False once the watch thread has given up: writes go to Qt's clipboard from then on.
    std::atomic<bool> watching_{true};
    std::thread worker_;
    std::mutex writesLock_;
    std::vector<Copy> writes_;  // for the watch thread to set
    std::unique_ptr<QMimeData> current_;
    std::function<void()> changed_;
    bool fellBack_ = false;
};

}  // namespace zent::shell
