#pragma once
// The clipboard backend as a whole: the store, the image work, the start-up maintenance and
// the methods the shell and the bundle call.
#include "clipboard/Core/ClipDB.h"
#include "clipboard/Core/ImagePostProcessor.h"
#include "clipboard/Core/Maintenance.h"
#include "clipboard/Core/TextRecognizer.h"
#include "ZentModuleRuntime/HostLink.h"
#include "ZentModuleRuntime/Router.h"
#include "ZentModuleRuntime/SerialQueue.h"

#include <filesystem>
#include <memory>

namespace clipboard {

class ClipboardBackend {
public:
    struct Options {
        MaintenancePauses pauses;
        TextRecognizer::Options recognition;
    };

    ClipboardBackend(std::filesystem::path dataDir, zent::JSONValue settings, std::shared_ptr<zent::HostLink> host,
                     const zent::Clock& clock, Options options);
    ClipboardBackend(std::filesystem::path dataDir, zent::JSONValue settings, std::shared_ptr<zent::HostLink> host,
                     const zent::Clock& clock)
        : ClipboardBackend(std::move(dataDir), std::move(settings), std::move(host), clock, Options{}) {}
    ~ClipboardBackend();

    // Adopts the legacy history (before any request is served), then starts the maintenance
    // pass in the background.
    void start();
    zent::Router router();

    ClipDB& store() { return store_; }

private:
    void changed();
    // Plain: the entry's text alone; false also when it has none.
    bool copyToPasteboard(zent::HostLink& host, std::int64_t id, bool plain = false);
    // The text in a new file of images/ for the shell to read; throws RPCError when it cannot.
    std::filesystem::path writeTransfer(const std::string& text, std::int64_t id);
    // Larger texts go to the shell as a file: escaped, one could outgrow a message line.
    static constexpr std::size_t inlineTextBytes = std::size_t(1) << 20;

    std::shared_ptr<zent::HostLink> host_;
    Options options_;
    ClipDB store_;
    TextRecognizer recognizer_;
    ImagePostProcessor images_;
    zent::SerialQueue maintenance_{zent::SerialQueue::Options{.niceness = 19, .name = "clip-upkeep"}};  // lowest priority: it may wait
};

}  // namespace clipboard
