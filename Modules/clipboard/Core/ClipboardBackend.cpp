#include "clipboard/Core/ClipboardBackend.h"

#include "clipboard/Core/PlainText.h"

#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/GiveBackFromTheLoop.h"
#include "ZentModuleRuntime/PathArgument.h"
#include "ZentProto/RPC.h"
#include "ZentProto/UnicodeText.h"

#include <unistd.h>

#include <cerrno>

using zent::HostLink;
using zent::JSONValue;
using zent::RPCError;

namespace clipboard {
namespace {

JSONValue orNull(const std::optional<std::string>& text) {
    return text ? JSONValue(*text) : JSONValue();
}

// Reads of a history that could not be opened at all fail, so that the views show an error
// instead of an empty history.
void requireStore(const ClipDB& store) {
    if (store.health() == ClipDB::Health::failed) throw RPCError(zent::RPC::internalError, ClipDB::unavailableMessage);
}

}  // namespace

ClipboardBackend::ClipboardBackend(std::filesystem::path dataDir, JSONValue settings, std::shared_ptr<HostLink> host,
                                   const zent::Clock& clock, Options options)
    : host_(std::move(host)),
      options_(std::move(options)),
      store_(std::move(dataDir), std::move(settings), clock, [link = host_.get()](std::string_view line) { link->log(line); }),
      recognizer_(options_.recognition),
      images_(store_, recognizer_, [this] { changed(); }, [this](std::string_view line) { host_->log(line); }) {}

ClipboardBackend::~ClipboardBackend() {
    maintenance_.waitIdle();
    images_.waitIdle();
}

void ClipboardBackend::start() {
    if (auto notice = store_.healthNotice()) host_->notify("剪贴板历史已损坏", *notice);
    if (store_.health() == ClipDB::Health::failed) host_->notify("剪贴板历史无法打开", ClipDB::unavailableMessage);
    store_.adoptLegacy();
    // The first search would otherwise wait for the whole history to be read.
    store_.loadMirrorInBackground();
    std::int64_t lastOldID = store_.lastRowID();
    maintenance_.post([this, lastOldID] {
        // Out of the way of the read and of the first searches meanwhile: its statements hold
        // the store's lock for milliseconds at a time, and none of it is urgent.
        store_.waitWhileMirrorLoadsOrSearchesGoOn(std::chrono::seconds(2));
        runMaintenance(store_, lastOldID, [this](std::string_view line) { host_->log(line); }, [this] { changed(); }, options_.pauses);
        // Its reads of the whole history leave memory behind, after the searches' went back;
        // the queue's thread ends with this job.
        zent::giveBackFromTheLoop();
    });
}

void ClipboardBackend::changed() {
    host_->emit("changed", JSONValue());
}

bool ClipboardBackend::copyToPasteboard(HostLink& host, std::int64_t id, bool plain) {
    std::optional<ClipDB::Content> content = store_.full(id);
    if (content && plain) content = plainTextOf(*content);
    if (!content) return false;
    JSONValue params =
        JSONValue::object({{"kind", content->kind}, {"text", orNull(content->text)}, {"path", orNull(content->path)}});
    // A text too large for one message goes to the shell as a file, as it came.
    std::optional<std::filesystem::path> transfer;
    if (content->kind == "text" && content->text && content->text->size() > inlineTextBytes) {
        transfer = writeTransfer(*content->text, id);
        params = JSONValue::object({{"kind", "text"}, {"text", JSONValue()}, {"path", transfer->string()}});
    }
    auto removeTransfer = [&] {
        if (!transfer) return;
        store_.images().removeOwned(*transfer);
        store_.images().finished(*transfer);
    };
    // The wait on the shell happens outside the store's lock, so other requests go on.
    try {
        host.call("host.pasteboard.write", params, 10.0);
    } catch (...) {
        removeTransfer();
        throw;
    }
    removeTransfer();
    store_.touch(id);
    return true;
}

std::filesystem::path ClipboardBackend::writeTransfer(const std::string& text, std::int64_t id) {
    std::optional<ImageFolder::NewFile> file = store_.images().createTextTransfer(id);
    if (!file) throw RPCError(zent::RPC::internalError, "无法准备大段文字");
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(file->fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    ::close(file->fd);
    if (left > 0) {
        store_.images().removeOwned(file->path);
        store_.images().finished(file->path);
        throw RPCError(zent::RPC::internalError, "无法准备大段文字");
    }
    return file->path;
}

zent::Router ClipboardBackend::router() {
    zent::Router r;
    r.on("pb.changed", [this](const JSONValue& params, HostLink&) {
        for (const char* key : {"imagePath", "textPath"})
            if (const JSONValue* file = params.get(key); file && file->stringValue()) zent::checkedPath(*file->stringValue(), key);
        // A copy from a program the user excluded is dropped; the shell still frees its spool file.
        if (store_.ignoresSourceOf(params)) return JSONValue();
        if (auto image = store_.ingest(params)) images_.process(*image, store_.ocrEnabled());
        changed();
        return JSONValue();
    });
    r.on<ClipListParams>("clip.list", [this](const ClipListParams& params, HostLink&) {
        requireStore(store_);
        return store_.list(params);
    });
    r.on<ClipID>("clip.get", [this](const ClipID& params, HostLink&) {
        requireStore(store_);
        auto detail = store_.detail(params.id);
        if (!detail) throw RPCError(zent::RPC::invalidParams, "条目不存在");
        return *detail;
    });
    r.on<ClipID>("clip.copy", [this](const ClipID& params, HostLink& host) { return copyToPasteboard(host, params.id); });
    r.on<ClipPaste>("clip.paste", [this](const ClipPaste& params, HostLink& host) {
        if (params.as && *params.as != ClipPaste::asText) throw RPCError(zent::RPC::invalidParams, "未知的粘贴方式");
        bool asText = params.as.has_value();
        bool written = copyToPasteboard(host, params.id, asText);
        if (written) host.call("host.pasteboard.pasteInto", JSONValue(zent::JSONObject()), 10.0);
        // As text, false tells the user there was no text to paste; a plain paste answers true.
        return written || !asText;
    });
    r.on<ClipPin>("clip.pin", [this](const ClipPin& params, HostLink&) {
        store_.setPinned(params.id, params.pinned);
        changed();
        return true;
    });
    r.on<ClipID>("clip.delete", [this](const ClipID& params, HostLink&) {
        store_.deleteEntry(params.id);
        changed();
        return true;
    });
    r.on("clip.clear", [this](const JSONValue&, HostLink&) {
        store_.clearUnpinned();
        changed();
        return JSONValue();
    });
    r.on<ClipPurge>("clip.purge", [this](const ClipPurge& params, HostLink&) {
        std::int64_t left = store_.purge(params.scope);
        changed();
        return left;
    });
    r.on("clip.stats", [this](const JSONValue&, HostLink&) {
        requireStore(store_);
        return zent::encode(store_.stats());
    });
    r.on("clip.putText", [this](const JSONValue& params, HostLink&) {
        const JSONValue* value = params.get("text");
        std::string text = value && value->stringValue() ? *value->stringValue() : std::string();
        if (zent::trimWhitespace(text).empty()) throw RPCError(zent::RPC::invalidParams, "空文本");
        const JSONValue* source = params.get("source");
        store_.ingest(JSONValue::object({{"kind", "text"}, {"text", text}, {"source", source ? *source : JSONValue()}}));
        changed();
        return JSONValue();
    });
    r.on("mod.settingsChanged", [this](const JSONValue& params, HostLink&) {
        store_.replaceSettings(params);
        return JSONValue();
    });
    r.on("mod.wake", [](const JSONValue&, HostLink&) { return JSONValue(); });
    return r;
}

}  // namespace clipboard
