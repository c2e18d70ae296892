#pragma once
// What the bundle's tests share: a scripted shell side, waits that fire only when the test says
// so, items to answer with, and a model over the shell.
#include "ShelfModel.h"

#include "ZentKit/Tests/FakeContextBackend.h"
#include "ZentKit/Tests/TestApp.h"
#include "ZentKit/ZentDelay.h"

#include <QPointer>
#include <QSizeF>

#include <deque>
#include <memory>

namespace shelf::test {

using Answer = zent::test::FakeContextBackend::Answer;

// The kit's fake shell, plus answers queued per method, a stored settings object that patches
// merge into, a switchable note module, and a record of sizes, toasts and opened files.
class ScriptedShell : public zent::test::FakeContextBackend {
public:
    std::map<std::string, std::deque<Answer>> queued;
    bool hold = false;
    std::vector<std::pair<std::string, DataReply>> held;
    bool refusePatches = false;
    bool noteModule = true;
    std::vector<QSizeF> sizes;
    std::vector<QString> toasts;
    std::vector<QUrl> opened, revealed;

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
    bool isModuleAvailable(const std::string& module) override { return module == "note" && noteModule; }
    void patchOwnSettings(const std::string&, const std::string& patch) override {
        patches.push_back(patch);
        if (refusePatches) throw zent::RPCError(-32603, "设置无法保存");
        zent::JSONValue stored = zent::JSONValue::parse(settings);
        zent::JSONValue change = zent::JSONValue::parse(patch);
        for (const auto& [key, value] : *change.objectValue()) stored.objectValue()->set(key, value);
        settings = stored.compactString();
    }
    void setWindowSize(const std::string&, const std::string& name, QSizeF size) override {
        if (name == "shelf") sizes.push_back(size);
    }
    void toast(const QString& text) override { toasts.push_back(text); }
    void openURL(const QUrl& url) override { opened.push_back(url); }
    void reveal(const QUrl& url) override { revealed.push_back(url); }

    static void respond(const Answer& a, const DataReply& reply) {
        if (a.result)
            reply(zent::Outcome<std::string>::success(*a.result));
        else
            reply(zent::Outcome<std::string>::failure(std::make_exception_ptr(a.error)));
    }
    int count(const std::string& method) const {
        int n = 0;
        for (const auto& c : calls) n += c.method == method;
        return n;
    }
    std::optional<std::string> lastParams(const std::string& method) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->method == method) return it->params;
        return std::nullopt;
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
    void fireFirst() {
        Pending next = std::move(pending.front());
        pending.erase(pending.begin());
        if (next.guard) next.fn();
    }
};

inline ShelfItem item(std::string id, std::string path, std::int64_t size = 1536, bool isDir = false) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string ext = isDir ? "folder" : "";
    return {std::move(id), std::move(name), std::move(path), isDir ? 0 : size, ext, isDir, 1'700'000'000'000};
}

inline Answer ok(const std::string& json) {
    return {json, {}, false};
}
inline Answer listAnswer(const std::vector<ShelfItem>& items) {
    return ok(zent::encodeJSON(items));
}
inline Answer failure(std::string message = "后端未运行") {
    return {std::nullopt, zent::RPCError(-32000, std::move(message)), false};
}

inline std::vector<ShelfItem> threeItems() {
    return {item("3_1", "/home/u/报告.pdf", 2'400'000), item("2_1", "/home/u/照片", 0, true), item("1_1", "/home/u/a.txt", 12)};
}

// A model over a scripted shell whose shelf.list answers `list`.
struct ModelRig {
    std::shared_ptr<ScriptedShell> shell = std::make_shared<ScriptedShell>();
    zent::ModuleContext context{"shelf", "/tmp/shelf-ui-tests", shell};
    std::unique_ptr<ShelfModel> model;

    explicit ModelRig(std::vector<ShelfItem> list = {}, std::string settings = "{}", bool noteModule = true) {
        zent::test::app();
        shell->answers["shelf.list"] = listAnswer(list);
        shell->settings = std::move(settings);
        shell->noteModule = noteModule;
        model = std::make_unique<ShelfModel>(context);
        settle();
    }
    static void settle() { zent::test::spin(10); }
};

}  // namespace shelf::test
