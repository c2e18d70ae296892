#pragma once
// The system clipboard for the modules: each change goes out as pb.changed (texts, file
// lists, images through a spool file), and host.pasteboard.write / pasteInto are done here.
#include "ZentProto/JSONValue.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zent::shell {

class PasteboardBridge : public QObject {
public:
    using Sink = std::function<void(const JSONValue& params)>;

    PasteboardBridge(std::filesystem::path spoolDir, Sink sink, QObject* parent = nullptr);

    // Puts an entry on the clipboard: {kind, text, path}. Throws RPCError for a bad entry.
    void write(const JSONValue& params);
    // Sends the paste key to the focused window (X11 only); throws RPCError where impossible.
    void pasteInto();

    // The params of pb.changed for what the clipboard holds now; none when nothing to report.
    std::optional<JSONValue> describeClipboard();

private:
    void changed();

    std::filesystem::path spoolDir_;
    Sink sink_;
    // Our own writes come back as changes; the backend already knows those.
    bool writing_ = false;
    int spoolCounter_ = 0;
};

}  // namespace zent::shell
