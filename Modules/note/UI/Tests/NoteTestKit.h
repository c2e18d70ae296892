#pragma once
// What the bundle's tests share: a scripted shell side that records toasts, reveals and
// patches and can hold calls back, timers the test fires itself, one fixed screen, and a rig
// that opens note windows over them.
#include "NoteManager.h"
#include "NoteWindowController.h"

#include "ZentKit/Motion/ZentMotion.h"
#include "ZentKit/Tests/FakeContextBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <deque>
#include <memory>

namespace note::test {

using Answer = zent::test::FakeContextBackend::Answer;

inline Answer ok(const std::string& json) {
    return {json, {}, false};
}
template <class T>
Answer okValue(const T& value) {
    return {zent::encodeJSON(value), {}, false};
}
inline Answer failure() {
    return {std::nullopt, zent::RPCError(-32603, "后端出错"), false};
}

class NoteBackend : public zent::test::FakeContextBackend {
public:
    std::map<std::string, std::deque<Answer>> queued;
    bool hold = false;
    std::vector<std::pair<std::string, DataReply>> held;
    std::vector<QString> toasts;
    std::vector<QUrl> reveals;
    std::vector<QUrl> opened;
    std::optional<QUrl> folderAnswer;
    bool refusePatches = false;

    void call(const std::string& module, const std::string& method, std::optional<std::string> params,
              DataReply reply) override {
        calls.push_back({module, method, params, {}});
        if (hold) {
            held.emplace_back(method, std::move(reply));
            return;
        }
        auto next = queued.find(method);
        if (next != queued.end() && !next->second.empty()) {
            Answer a = next->second.front();
            next->second.pop_front();
            return answerWith(a, reply);
        }
        answer(method, std::move(reply));
    }
    // Answers the held calls in order, each with its queued or fixed answer.
    void release() {
        hold = false;
        auto pending = std::move(held);
        held.clear();
        for (auto& [method, reply] : pending) {
            auto next = queued.find(method);
            if (next != queued.end() && !next->second.empty()) {
                Answer a = next->second.front();
                next->second.pop_front();
                answerWith(a, reply);
            } else {
                answer(method, reply);
            }
        }
    }
    static void answerWith(const Answer& a, const DataReply& reply) {
        if (a.result)
            reply(zent::Outcome<std::string>::success(*a.result));
        else
            reply(zent::Outcome<std::string>::failure(std::make_exception_ptr(a.error)));
    }
    void patchOwnSettings(const std::string& module, const std::string& patch) override {
        if (refusePatches) throw zent::RPCError(-32000, "拒绝");
        FakeContextBackend::patchOwnSettings(module, patch);
        // The shell merges the keys into what it stores.
        zent::JSONValue stored = zent::JSONValue::parse(settings);
        zent::JSONValue keys = zent::JSONValue::parse(patch);
        zent::JSONObject merged = *stored.objectValue();
        for (const auto& [key, value] : *keys.objectValue()) merged.set(key, value);
        settings = zent::JSONValue(merged).compactString();
    }
    void toast(const QString& text) override { toasts.push_back(text); }
    void reveal(const QUrl& file) override { reveals.push_back(file); }
    void openURL(const QUrl& url) override { opened.push_back(url); }
    void pickFolder(const QString&, FolderReply reply) override { reply(folderAnswer); }

    int count(const std::string& method) const {
        int n = 0;
        for (const auto& c : calls) n += c.method == method;
        return n;
    }
    // The parameters of the nth call of a method (counting from 0), or of the last one.
    zent::JSONValue params(const std::string& method, int nth = -1) const {
        std::vector<const Call*> found;
        for (const auto& c : calls)
            if (c.method == method) found.push_back(&c);
        if (found.empty()) return zent::JSONValue();
        const Call* c = nth < 0 ? found.back() : found.at(static_cast<std::size_t>(nth));
        return c->params ? zent::JSONValue::parse(*c->params) : zent::JSONValue();
    }
    std::vector<std::string> methods() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.method);
        return out;
    }
};

// Timers that fire only when the test says so.
class FakeTimers {
public:
    struct Slot {
        bool pending = false;
        std::chrono::milliseconds after{0};
        std::function<void()> fire;
        int starts = 0;
    };
    NoteTimerFactory factory() {
        return [this] { return std::make_unique<Handle>(*this); };
    }
    int pendingCount() const {
        int n = 0;
        for (const auto& slot : slots_) n += slot->pending;
        return n;
    }
    // Fires every timer that is pending now, once, in the order they were made.
    int fireAll() {
        int fired = 0;
        auto all = slots_;
        for (const auto& slot : all) {
            if (!slot->pending) continue;
            slot->pending = false;
            auto fire = std::move(slot->fire);
            if (fire) fire();
            ++fired;
        }
        return fired;
    }
    // Fires the pending timers of one duration only.
    int fire(std::chrono::milliseconds after) {
        int fired = 0;
        auto all = slots_;
        for (const auto& slot : all) {
            if (!slot->pending || slot->after != after) continue;
            slot->pending = false;
            auto fire = std::move(slot->fire);
            if (fire) fire();
            ++fired;
        }
        return fired;
    }
    bool pending(std::chrono::milliseconds after) const {
        for (const auto& slot : slots_)
            if (slot->pending && slot->after == after) return true;
        return false;
    }

private:
    class Handle : public NoteTimer {
    public:
        explicit Handle(FakeTimers& owner) : slot_(std::make_shared<Slot>()) { owner.slots_.push_back(slot_); }
        ~Handle() override { slot_->pending = false; }
        void start(std::chrono::milliseconds after, std::function<void()> fire) override {
            slot_->pending = true;
            slot_->after = after;
            slot_->fire = std::move(fire);
            ++slot_->starts;
        }
        void cancel() override {
            slot_->pending = false;
            slot_->fire = nullptr;
        }
        bool pending() const override { return slot_->pending; }

    private:
        std::shared_ptr<Slot> slot_;
    };
    std::vector<std::shared_ptr<Slot>> slots_;
};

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
        shell->queued["note.frameGet"].push_back(frame ? okValue(*frame) : ok("null"));
        shell->queued["note.load"].push_back(okValue(d));
        manager->show(id, false);
        settle();
        auto it = manager->windows().find(id);
        return it == manager->windows().end() ? nullptr : it->second;
    }
    void answerNext(const std::string& method, Answer a) { shell->queued[method].push_back(std::move(a)); }
};

}  // namespace note::test
