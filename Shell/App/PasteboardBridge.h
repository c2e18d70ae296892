#pragma once
// The system clipboard for the modules: each change goes out as pb.changed (texts, file
// lists, images through a spool file), and host.pasteboard.write / pasteInto are done here.
// While no module takes the changes (paused, or its backend down) the clipboard is not read
// at all, and copies that password managers mark secret are never reported.
#include "ShellCore/PasteboardSpool.h"
#include "ZentProto/JSONValue.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QMimeData;

namespace zent::shell {

class PasteboardBridge : public QObject {
public:
    using Wanted = std::function<bool()>;
    // Hands a change on; delivered() is to run, on any thread, once the modules have answered.
    using Sink = std::function<void(const JSONValue& params, std::function<void()> delivered)>;

    PasteboardBridge(std::filesystem::path spoolDir, Wanted wanted, Sink sink, QObject* parent = nullptr);

    // Puts an entry on the clipboard: {kind, text, path}. Throws RPCError for a bad entry.
    void write(const JSONValue& params);
    // Sends the paste key to the focused window (X11 only); throws RPCError where impossible.
    void pasteInto();

    // The params of pb.changed for what the clipboard holds now (an image is spooled); none
    // when nothing is to be reported.
    std::optional<JSONValue> describeClipboard();

    // Marked by the copying program as a password or otherwise not to be kept.
    static bool isSecret(const QMimeData& data);

private:
    void changed();

    PasteboardSpool spool_;
    Wanted wanted_;
    Sink sink_;
    // Our own writes come back as changes; the backend already knows those.
    bool writing_ = false;
};

}  // namespace zent::shell
