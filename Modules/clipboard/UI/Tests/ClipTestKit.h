#pragma once
// What the bundle's tests share: the kit's scripted shell side, whose answers can be held back
// and released in any order, waits that run only when the test moves time on, and entry builders.
#include "ClipModel.h"

#include "ZentKit/Tests/FakeDelays.h"
#include "ZentKit/Tests/ScriptedBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <memory>

namespace clipboard::test {

using zent::test::Answer;
using zent::test::failure;
using zent::test::reply;
using zent::test::replyWith;

// The kit's scripted shell; a released answer is let through the event loop at once.
class ScriptedBackend : public zent::test::ScriptedBackend {
public:
    using zent::test::ScriptedBackend::release;
    void release(std::size_t index, const Answer& a) {
        zent::test::ScriptedBackend::release(index, a);
        zent::test::spin(5);
    }
};

inline ClipEntry textEntry(std::int64_t id, std::string preview, bool pinned = false) {
    ClipEntry e;
    e.id = id;
    e.kind = "text";
    e.preview = std::move(preview);
    e.pinned = pinned;
    e.ts = 1'700'000'000'000;
    return e;
}

inline std::vector<ClipEntry> rows(int n, std::int64_t firstID = 1) {
    std::vector<ClipEntry> out;
    for (int i = 0; i < n; ++i) out.push_back(textEntry(firstID + i, "第" + std::to_string(firstID + i) + "条"));
    return out;
}

inline Answer listAnswer(const std::vector<ClipEntry>& entries) {
    return replyWith(entries);
}

inline Answer detailAnswer(std::int64_t id, std::string text = "内容") {
    ClipDetail d;
    d.id = id;
    d.kind = "text";
    d.text = text;
    d.ts = 1'700'000'000'000;
    d.chars = static_cast<std::int64_t>(text.size());
    return replyWith(d);
}

// A model over a scripted shell; clip.list answers `listed` unless the test queues otherwise.
struct ModelRig {
    std::shared_ptr<ScriptedBackend> shell = std::make_shared<ScriptedBackend>();
    zent::ModuleContext context{"clipboard", "/tmp/clipboard-ui-tests", shell};
    zent::ManualClock clock{1'700'000'000'000};
    zent::test::FakeDelays delays{5};
    std::unique_ptr<ClipModel> model;

    explicit ModelRig(std::vector<ClipEntry> listed = rows(3), std::string settings = "{}") {
        zent::test::app();
        shell->settings = std::move(settings);
        shell->answers["clip.list"] = listAnswer(listed);
        model = std::make_unique<ClipModel>(context, delays.delay(), clock);
        settle();
    }
    void settle() { zent::test::spin(5); }
    void event(const std::string& name, const std::string& payload = "null") {
        shell->deliver("clipboard/" + name, payload);
        settle();
    }
    void showHistory() { event("windowShown", "\"history\""); }
};

}  // namespace clipboard::test
