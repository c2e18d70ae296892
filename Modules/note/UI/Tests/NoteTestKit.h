#pragma once
// What the bundle's tests share: the kit's scripted shell side and timers the test fires
// itself, one fixed screen, and a rig that opens note windows over them.
#include "NoteManager.h"
#include "NoteWindowController.h"

#include "ZentKit/Motion/ZentMotion.h"
#include "ZentKit/Tests/FakeTimers.h"
#include "ZentKit/Tests/ScriptedBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace note::test {

using zent::test::Answer;
using zent::test::failure;
using zent::test::reply;
using zent::test::replyWith;

using NoteBackend = zent::test::ScriptedBackend;
using zent::test::FakeTimers;

inline NoteDoc doc(const std::string& path, const std::string& markdown, std::int64_t id = 1) {
    NoteDoc d;
    d.id = id;
    d.path = path;
    d.markdown = markdown;
    auto slash = path.rfind('/');
    d.title = slash == std::string::npos ? path : path.substr(slash + 1);
    return d;
}

inline NoteTreeNode file(const std::string& path) {
    NoteTreeNode node;
    node.path = path;
    node.name = path.substr(path.rfind('/') + 1);
    return node;
}

inline NoteTreeNode folder(const std::string& path, std::vector<NoteTreeNode> children) {
    NoteTreeNode node = file(path);
    node.dir = true;
    node.children = std::move(children);
    return node;
}

// One 1728 x 1117 screen at scale 2, as on a laptop; the mouse in its middle.
inline ScreenLayout laptop() {
    ScreenLayout layout;
    layout.screens.push_back({QRectF(0, 0, 1728, 1117), QRectF(0, 37, 1728, 1080), 2.0});
    layout.main = 0;
    layout.mouse = QPointF(800, 500);
    return layout;
}

struct NoteRig {
    std::shared_ptr<NoteBackend> shell = std::make_shared<NoteBackend>();
    zent::ModuleContext context{"note", "/tmp/note-ui-tests", shell};
    FakeTimers timers;
    ScreenLayout screens = laptop();
    std::unique_ptr<NoteManager> manager;

    explicit NoteRig(const std::string& settings = "{}") {
        zent::test::app();
        zent::ZentMotion::setReduceMotion(true);
        shell->settings = settings;
        manager = std::make_unique<NoteManager>(context, timers.factory(), [this] { return screens; });
    }
    ~NoteRig() {
        manager.reset();
        settle();
    }
    void settle() { zent::test::spin(20); }
    // Opens window `id` on a note, with no stored frame unless one is given.
    std::shared_ptr<NoteWindowController> open(std::int64_t id, const NoteDoc& d, std::optional<NoteFrame> frame = {}) {
        shell->queued["note.frameGet"].push_back(frame ? replyWith(*frame) : reply("null"));
        shell->queued["note.load"].push_back(replyWith(d));
        manager->show(id, false);
        settle();
        auto it = manager->windows().find(id);
        return it == manager->windows().end() ? nullptr : it->second;
    }
    void answerNext(const std::string& method, Answer a) { shell->queued[method].push_back(std::move(a)); }
};

// A string parameter of a recorded call, or "<none>".
inline std::string str(const zent::JSONValue& params, const char* key) {
    const zent::JSONValue* v = params.get(key);
    return v && v->stringValue() ? *v->stringValue() : std::string("<none>");
}

// The editor's pause after the last keystroke before it saves.
inline const std::chrono::milliseconds saveDelay(900);

}  // namespace note::test
