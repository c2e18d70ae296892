/*
 * Builds the table that turns request names into calls on one shared note store. Handlers that use
 * the store hold their own shared_ptr, so it lives as long as the router that keeps them. A
 * missing required string leaves as an exception before the store is touched, while an undecodable
 * image or an empty optional from the store is answered with null. Only opening the folder and
 * appending text from elsewhere also use the host link, for log lines and the "open" event.
 */
#include "note/Core/NoteMethods.h"

#include "note/Core/NoteParams.h"

#include "ZentModuleRuntime/HostLink.h"
#include "ZentModuleRuntime/PathArgument.h"
#include "ZentProto/RecordCodec.h"

namespace note {
namespace {

using zent::HostLink;
using zent::JSONValue;

// A diagnostic is one line: control characters from a caller's text become blanks.
std::string oneLine(std::string text) {
    // The cast matters for UTF-8 text: where char is signed, a byte such as 0xE8 is negative and
    // would count as below 0x20, so Chinese names would turn into blanks.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text;
}

// Lets a caller tell "nothing done" or "nothing there" from a record: an empty optional becomes
// JSON null.
template <class T>
JSONValue encodeOrNull(const std::optional<T>& value) {
    return value ? zent::encode(*value) : JSONValue();
}

}  // namespace

zent::Router noteMethods(std::shared_ptr<NoteStore> store, FolderShower showFolder) {
    zent::Router router;
    // Some methods answer under two names; callers use either.
    auto both = [&router](const char* first, const char* second, zent::Router::Handler handler) {
        // Copy first, move second: the other order would register the second name with an emptied
        // handler.
        router.on(first, handler);
        router.on(second, std::move(handler));
    };

    both("note.load", "note.read", [store](const JSONValue& p, HostLink&) {
        return zent::encode(store->load(windowId(p)));
    });
    both("note.save", "note.write", [store](const JSONValue& p, HostLink&) {
        // Read before the target is chosen, so a request without markdown fails the same way for a
        // path and for a window.
        std::string markdown = requireString(p, "markdown");
        auto path = stringParam(p, "path");
        // A non-empty path wins and the window is not looked at. The store's own answer goes back
        // to the caller, and a missing revision is passed on as an empty optional.
        if (path && !path->empty())
            return JSONValue(store->write(zent::checkedPath(*path, "path"), markdown, stringParam(p, "revision")));
        // save() keeps quiet about a failed write: the window saves again after its next edit.
        store->save(windowId(p), markdown);
        // True means the request was taken, not that the file was written.
        return JSONValue(true);
    });
    router.on("note.saveImage", [store](const JSONValue& p, HostLink&) {
        std::string dataUrl = requireString(p, "dataUrl");
        auto image = decodeDataURL(dataUrl);
        if (!image) return JSONValue();
        auto notePath = stringParam(p, "notePath");
        // Called for its check alone; the result is dropped and the store gets the path as it was
        // sent.
        if (notePath && !notePath->empty()) zent::checkedPath(*notePath, "notePath");
        auto link = store->saveImage(windowId(p), image->bytes, image->ext, notePath);
        return link ? JSONValue(*link) : JSONValue();
    });
    router.on("note.rename", [store](const JSONValue& p, HostLink&) {
        std::string name = requireString(p, "name");
        return zent::encode(store->rename(windowId(p), name));
    });
    router.on("note.saveUiState", [store](const JSONValue& p, HostLink&) {
        // A missing or mistyped "collapsed" counts as expanded, while missing sizes stay empty
        // instead of becoming zero.
        store->saveUIState(windowId(p), boolParam(p, "collapsed").value_or(false), intParam(p, "expandedW"),
                           intParam(p, "expandedH"));
        return JSONValue();
    });
    router.on("note.openDir", [store, showFolder](const JSONValue&, HostLink& host) {
        std::string folder = store->storageDir();
        // This is the function handed to noteMethods, not necessarily the one in FolderOpener. A
        // failure shows only in the log; the caller gets null either way.
        if (!showFolder(folder)) host.log("无法打开文件夹 " + folder);
        return JSONValue();
    });
    router.on("note.tree", [store](const JSONValue&, HostLink&) { return zent::encode(store->tree()); });
    router.on("note.delete", [store](const JSONValue& p, HostLink&) {
        return JSONValue(store->remove(zent::checkedPath(requireString(p, "path"), "path")));
    });
    both("note.newInPlace", "note.create", [store](const JSONValue& p, HostLink&) {
        return zent::encode(store->newInPlace(windowId(p)));
    });
    router.on("note.renameFile", [store](const JSONValue& p, HostLink&) {
        std::string path = zent::checkedPath(requireString(p, "path"), "path");
        std::string name = requireString(p, "name");
        return encodeOrNull(store->renameFile(path, name));
    });
    router.on("note.search", [store](const JSONValue& p, HostLink&) {
        // No query and an empty query are the same search.
        return zent::encode(store->search(stringParam(p, "query").value_or("")));
    });
    router.on("note.storageDir", [store](const JSONValue&, HostLink&) { return JSONValue(store->storageDir()); });
    router.on("note.setFile", [store](const JSONValue& p, HostLink&) {
        std::string path = zent::checkedPath(requireString(p, "path"), "path");
        return encodeOrNull(store->setFile(windowId(p), path));
    });
    router.on("note.frameGet", [store](const JSONValue& p, HostLink&) {
        return encodeOrNull(store->loadFrame(windowId(p)));
    });
    router.on("note.frameChanged", [store](const JSONValue& p, HostLink&) {
        // A frame with a side missing would be stored as zero and then dropped by the size
        // floor anyway; not touching the store at all is the plainer answer.
        std::int64_t side[4];
        const char* keys[4] = {"x", "y", "w", "h"};
        for (int i = 0; i < 4; ++i) {
            auto value = intParam(p, keys[i]);
            // Leaves at the first missing side, before the store is called.
            if (!value) return JSONValue();
            side[i] = *value;
        }
        store->frameChanged(windowId(p), side[0], side[1], side[2], side[3]);
        return JSONValue();
    });
    router.on("note.createFromText", [store](const JSONValue& p, HostLink& host) {
        std::string text = requireString(p, "text");
        std::string source = stringParam(p, "source").value_or("联动");
        // A note that could not be read or written throws: the caller hears of the lost text.
        std::string path = store->appendText(text, source);
        // The source is the caller's text, so it goes through oneLine: "a\nb" is logged as "a b".
        // Log line and event come after the append, so a failed append announces no note.
        host.log("联动追加文本(来自" + oneLine(source) + ")");
        host.emit("open", JSONValue::object({{"id", 1}, {"path", path}}));
        return JSONValue::object({{"ok", true}});
    });
    router.on("mod.settingsChanged", [store](const JSONValue& settings, HostLink&) {
        // Without a usable folder in the settings this passes "", which sends the store back to
        // its data folder.
        store->setSaveDir(saveDirSetting(settings));
        return JSONValue();
    });
    // Nothing is cached between requests, so a wake has nothing to refresh.
    router.on("mod.wake", [](const JSONValue&, HostLink&) { return JSONValue(); });
    return router;
}

}  // namespace note
