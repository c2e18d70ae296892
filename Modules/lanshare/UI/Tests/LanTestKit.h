#pragma once
// What the bundle's tests share: a scripted shell side that merges settings patches as the shell
// does, waits that fire only when the test says so, and a model over both.
#include "LanModel.h"

#include "ZentKit/Tests/FakeContextBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <QPointer>

#include <deque>
#include <memory>

namespace lanshare::test {

using Answer = zent::test::FakeContextBackend::Answer;

// The kit's fake shell, plus answers queued per method (taken before its fixed answers), calls
// held back until the test releases them, a stored settings object that patches merge into,
// the folder picker's answer and the URLs asked to be opened.
class ScriptedShell : public zent::test::FakeContextBackend {
public:
    std::map<std::string, std::deque<Answer>> queued;
    bool hold = false;
    std::vector<std::pair<std::string, DataReply>> held;
    bool refusePatches = false;
    std::optional<QUrl> picked;
    std::vector<QString> prompts;
    std::vector<QUrl> opened;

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
            respond(a, reply);
            return;
        }
        answer(method, std::move(reply));
    }
    void patchOwnSettings(const std::string&, const std::string& patch) override {
        patches.push_back(patch);
        if (refusePatches) throw zent::RPCError(-32603, "设置无法保存");
        zent::JSONValue stored = zent::JSONValue::parse(settings);
        zent::JSONValue change = zent::JSONValue::parse(patch);
        for (const auto& [key, value] : *change.objectValue()) stored.objectValue()->set(key, value);
        settings = stored.compactString();
    }
    void pickFolder(const QString& prompt, FolderReply reply) override {
        prompts.push_back(prompt);
        reply(picked);
    }
    void openURL(const QUrl& url) override { opened.push_back(url); }

    static void respond(const Answer& a, const DataReply& reply) {
        if (a.result)
            reply(zent::Outcome<std::string>::success(*a.result));
        else
            reply(zent::Outcome<std::string>::failure(std::make_exception_ptr(a.error)));
    }
    // Answers the oldest held call.
    void releaseFirst(const Answer& a) {
        auto [method, reply] = std::move(held.front());
        held.erase(held.begin());
        respond(a, reply);
    }
    int count(const std::string& method) const {
        int n = 0;
        for (const auto& c : calls) n += c.method == method;
        return n;
    }
    std::vector<std::string> methods() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.method);
        return out;
    }
};

// Waits that end only when the test fires them.
class FakeDelay {
public:
    struct Pending {
        std::chrono::milliseconds wait;
        QPointer<const QObject> guard;
        std::function<void()> fn;
    };
    std::vector<Pending> pending;

    zent::ZentDelay delay() {
        return [this](std::chrono::milliseconds wait, const QObject* guard, std::function<void()> fn) {
            pending.push_back({wait, guard, std::move(fn)});
        };
    }
    // Runs the oldest pending wait, as its timer would.
    void fireFirst() {
        Pending next = std::move(pending.front());
        pending.erase(pending.begin());
        if (next.guard) next.fn();
    }
};

inline Answer ok(const std::string& json) {
    return {json, {}, false};
}
inline Answer failure() {
    return {std::nullopt, zent::RPCError(-32000, "后端未运行"), false};
}
inline Answer infoAnswer(const LanInfo& info) {
    return ok(zent::encodeJSON(info));
}

inline LanInfo runningInfo(std::string url = "http://192.168.1.20:8787", std::int64_t port = 8787) {
    LanInfo info;
    info.running = true;
    info.url = std::move(url);
    info.ip = "192.168.1.20";
    info.port = port;
    info.dir = "/home/u/Zent 共享";
    return info;
}

inline LanInfo failedStart(std::string error = "端口 8787 已被占用") {
    LanInfo info = LanInfo::stopped();
    info.error = std::move(error);
    return info;
}

// A model over a scripted shell whose lan.status answers `status` (none: null).
struct ModelRig {
    std::shared_ptr<ScriptedShell> shell = std::make_shared<ScriptedShell>();
    zent::ModuleContext context{"lanshare", "/tmp/lanshare-ui-tests", shell};
    FakeDelay delays;
    std::unique_ptr<LanModel> model;

    explicit ModelRig(std::optional<LanInfo> status = LanInfo::stopped(), std::string settings = "{}") {
        zent::test::app();
        if (status) shell->answers["lan.status"] = infoAnswer(*status);
        shell->settings = std::move(settings);
        model = std::make_unique<LanModel>(context, delays.delay());
        settle();
    }
    // Lets the queued answers arrive.
    static void settle() { zent::test::spin(10); }
    std::optional<std::string> lastParams(const std::string& method) const {
        for (auto it = shell->calls.rbegin(); it != shell->calls.rend(); ++it)
            if (it->method == method) return it->params;
        return std::nullopt;
    }
};

}  // namespace lanshare::test
