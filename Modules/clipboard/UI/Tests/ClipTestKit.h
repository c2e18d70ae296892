#pragma once
// What the bundle's tests share: a scripted shell side whose answers can be held back and
// released in any order, waits that run only when the test moves time on, and entry builders.
#include "ClipModel.h"

#include "ZentKit/Tests/FakeContextBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <QPointer>

#include <deque>
#include <set>
#include <memory>

namespace clipboard::test {

class ScriptedBackend : public zent::test::FakeContextBackend {
public:
    std::map<std::string, std::deque<Answer>> queued;
    // Methods whose answers wait until the test releases them.
    std::set<std::string> holding;
    std::vector<std::pair<std::string, DataReply>> held;

    void call(const std::string& module, const std::string& method, std::optional<std::string> params,
              DataReply reply) override {
        calls.push_back({module, method, params, {}});
        if (holding.count(method)) {
            held.emplace_back(method, std::move(reply));
            return;
        }
        auto next = queued.find(method);
        if (next != queued.end() && !next->second.empty()) {
            Answer a = next->second.front();
            next->second.pop_front();
            deliverAnswer(a, reply);
            return;
        }
        answer(method, std::move(reply));
    }
    static void deliverAnswer(const Answer& a, const DataReply& reply) {
        if (a.result)
            reply(zent::Outcome<std::string>::success(*a.result));
        else
            reply(zent::Outcome<std::string>::failure(std::make_exception_ptr(a.error)));
    }
    // Answers the i-th held call.
    void release(std::size_t index, const Answer& a) {
        deliverAnswer(a, held.at(index).second);
        zent::test::spin(5);
    }
    int count(const std::string& method) const {
        int n = 0;
        for (const auto& c : calls) n += c.method == method;
        return n;
    }
    std::vector<Call> callsOf(const std::string& method) const {
        std::vector<Call> out;
        for (const auto& c : calls)
            if (c.method == method) out.push_back(c);
        return out;
    }
    std::optional<zent::JSONValue> lastParams(const std::string& method) const {
        auto all = callsOf(method);
        if (all.empty() || !all.back().params) return std::nullopt;
        return zent::JSONValue::parse(*all.back().params);
    }
};

// Waits that fire only when the test advances its time.
class FakeDelays {
public:
    zent::ZentDelay delay() {
        return [this](std::chrono::milliseconds wait, const QObject* guard, std::function<void()> fn) {
            pending_.push_back({now_ + wait.count(), QPointer<const QObject>(guard), guard != nullptr, std::move(fn)});
        };
    }
    // Answers come through the event loop, so it turns before and after each wait that ends.
    void advance(std::int64_t ms) {
        zent::test::spin(5);
        std::int64_t target = now_ + ms;
        for (;;) {
            auto next = pending_.end();
            for (auto it = pending_.begin(); it != pending_.end(); ++it)
                if (it->due <= target && (next == pending_.end() || it->due < next->due)) next = it;
            if (next == pending_.end()) break;
            Pending p = std::move(*next);
            pending_.erase(next);
            now_ = p.due;
            if (!p.hadGuard || p.guard) p.fn();
            zent::test::spin(5);
        }
        now_ = target;
    }

private:
    struct Pending {
        std::int64_t due;
        QPointer<const QObject> guard;
        bool hadGuard;
        std::function<void()> fn;
    };
    std::int64_t now_ = 0;
    std::vector<Pending> pending_;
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

inline zent::test::FakeContextBackend::Answer listAnswer(const std::vector<ClipEntry>& entries) {
    return {zent::encodeJSON(entries), {}, false};
}

inline zent::test::FakeContextBackend::Answer detailAnswer(std::int64_t id, std::string text = "内容") {
    ClipDetail d;
    d.id = id;
    d.kind = "text";
    d.text = text;
    d.ts = 1'700'000'000'000;
    d.chars = static_cast<std::int64_t>(text.size());
    return {zent::encodeJSON(d), {}, false};
}

inline zent::test::FakeContextBackend::Answer failure() {
    return {std::nullopt, zent::RPCError(-32603, "后端出错"), false};
}

inline zent::test::FakeContextBackend::Answer value(std::string json) {
    return {std::move(json), {}, false};
}

// A model over a scripted shell; clip.list answers `listed` unless the test queues otherwise.
struct ModelRig {
    std::shared_ptr<ScriptedBackend> shell = std::make_shared<ScriptedBackend>();
    zent::ModuleContext context{"clipboard", "/tmp/clipboard-ui-tests", shell};
    zent::ManualClock clock{1'700'000'000'000};
    FakeDelays delays;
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
