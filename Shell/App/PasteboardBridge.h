#pragma once
// The system clipboard for the modules: each change goes out as pb.changed (texts, file
// lists, images through a spool file), and host.pasteboard.write / pasteInto are done here.
// While no module takes the changes (paused, or its backend down) the clipboard is not read
// at all, and copies that password managers mark secret are never reported. A change made
// while a watching backend is still starting is read once it is up: the latest one only.
#include "ShellCore/PasteboardSpool.h"
#include "ZentProto/JSONValue.h"
#include "ZentProto/RPC.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QMimeData;

namespace zent::shell {

class ClipboardSource;

class PasteboardBridge : public QObject {
public:
    using Wanted = std::function<bool()>;
    // Hands a change on; delivered() is to run, on any thread, once the modules have answered.
    using Sink = std::function<void(const JSONValue& params, std::function<void()> delivered)>;
    // Runs on the GUI thread once a write is on the clipboard, or with the reason it is not.
    using Done = std::function<void(std::optional<RPCError> error)>;
    using Tell = std::function<void(const QString& title, const QString& body)>;

    // A text up to this size travels in the message (escaped, it stays well inside a line);
    // a larger one through a spool file, as images do.
    static constexpr std::size_t inlineTextBytes = std::size_t(1) << 20;
    // A copied text above this is not kept; the user is told once.
    static constexpr std::size_t maxTextBytes = std::size_t(64) << 20;
    // Image files a backend names for writing: larger than any picture within the pixel cap.
    static constexpr std::size_t maxImageFileBytes = std::size_t(256) << 20;
    // A small file may decode huge; the history refuses images above this as well.
    static constexpr long long maxImagePixels = 40'000'000;
    static constexpr const char* tooLargeTitle = "复制的文字太大,未记入剪贴板历史";

    PasteboardBridge(std::filesystem::path spoolDir, Wanted wanted, Sink sink, QObject* parent = nullptr);

    // Takes copies from source in place of QClipboard, which misses those made while no window
    // of ours has focus on Wayland.
    void useSource(ClipboardSource* source);

    // Whether a module that will take changes is on its way up (starting or restarting, not
    // paused): the latest change then waits for it instead of being dropped.
    void awaitWith(Wanted awaited) { awaited_ = std::move(awaited); }
    // Whether a module wants copies may have changed (a history paused or resumed): the
    // source reads copies only while one does.
    void wantedChanged();
    // A module that takes changes came up: the change it missed, or what the clipboard held
    // when the shell started, goes to it now.
    void takerUp();

    // Where the one notice about a copy too large to keep goes.
    void onNotKept(Tell tell) { tell_ = std::move(tell); }

    // Puts an entry on the clipboard: {kind, text, path}; a text may come as a file in `path`.
    // Files are read off the GUI thread, so done may run later. Throws RPCError for a bad entry.
    void write(const JSONValue& params, Done done);
    // Sends the focused window its paste keys (X11 only): Ctrl+V, or a terminal's own, for which
    // the primary selection takes the text as well. Throws RPCError where impossible.
    void pasteInto();

    // The params of pb.changed for what the clipboard holds now (an image or a large text is
    // spooled); none when nothing is to be reported. unanswered is set when the owner did not
    // list its formats, so the copy could not be vetted (nor read).
    std::optional<JSONValue> describeClipboard(bool* unanswered = nullptr);

    // Marked by the copying program as a password or otherwise not to be kept.
    static bool isSecret(const QMimeData& data);

private:
    void changed();
    // A change whose owner did not answer is read again a little later, a few times.
    void readAgainLater();
    // Adds kind and the content to params; false when there is nothing to report.
    bool describeImage(const QMimeData& data, JSONObject& params);
    bool describeText(const QMimeData& data, JSONObject& params);
    std::filesystem::path spool(const QByteArray& bytes, std::string_view extension);
    void put(QMimeData* data);
    void copyToPrimary();

    PasteboardSpool spool_;
    Wanted wanted_;
    Wanted awaited_;
    // A change no module has seen yet; what the clipboard holds at start counts as one.
    bool missed_ = true;
    Sink sink_;
    Tell tell_;
    bool toldTooLarge_ = false;
    ClipboardSource* source_ = nullptr;
    // Our own writes come back as changes; the backend already knows those.
    bool writing_ = false;
    // Counts the clipboard's changes, so a late second try never reads a newer copy.
    std::uint64_t changes_ = 0;
    int tries_ = 0;
};

}  // namespace zent::shell
