/*
 * Stands in for the shell in tests of the module context. Calls and service requests are logged
 * first and then answered from one table keyed by method name, either before the call returns or
 * from a new thread. Event handlers are kept by token until unsubscribed, and deliver() fires them
 * by hand. Members are public, so a test sets up answers beforehand and reads the logs afterwards.
 * Nothing here is locked; worker threads run just the reply.
 */
#pragma once
// A scripted shell side for context tests: records every operation and answers calls with
// what the test queued, from the GUI thread or from a worker thread.
#include "ZentKit/ModuleContextBackend.h"

#include <map>
#include <thread>
#include <vector>

namespace zent::test {

class FakeContextBackend : public ModuleContextBackend {
public:
    // One logged request. For service calls, module holds the target and caller the module that
    // asked.
    struct Call {
        std::string module, method;
        std::optional<std::string> params;
        std::string caller;  // service calls only
    };
    // A scripted answer: error is used when result is empty, and ignored otherwise.
    struct Answer {
        std::optional<std::string> result;  // none: fail with error
        RPCError error;
        bool fromWorkerThread = false;
    };

    std::vector<Call> calls;
    std::vector<Call> services;
    std::map<std::string, Answer> answers;  // by method; unlisted methods answer "null"
    // The string in each entry is "module/event", the key that deliver() matches.
    std::map<QUuid, std::pair<std::string, EventHandler>> handlers;
    std::vector<QUuid> unsubscribed;
    std::string settings = "{}";
    std::vector<std::string> patches;
    std::vector<std::tuple<std::string, std::string, WindowOp>> windowOps;
    std::map<std::string, std::shared_ptr<ZentService>> capabilities;
    std::vector<std::thread> workers;

    ~FakeContextBackend() override {
        // Destroying a std::thread that is still joinable terminates the program. Joining here
        // also lets late replies finish while the other members still exist.
        for (auto& worker : workers) worker.join();
    }

    void answer(const std::string& method, DataReply reply) {
        auto it = answers.find(method);
        // Copied out of the table, so the test may change answers while a worker still holds the
        // old one. The fallback is a success carrying the JSON text null, not a failure.
        Answer a = it == answers.end() ? Answer{"null", {}, false} : it->second;
        // Captures by value, because on a worker thread it can run after this method has returned.
        auto deliver = [a, reply] {
            if (a.result)
                reply(Outcome<std::string>::success(*a.result));
            else
                reply(Outcome<std::string>::failure(std::make_exception_ptr(a.error)));
        };
        if (a.fromWorkerThread)
            workers.emplace_back(deliver);
        else
            deliver();
    }

    void call(const std::string& module, const std::string& method, std::optional<std::string> params,
              DataReply reply) override {
        // Logged before answering, so a reply that runs at once already finds its own request in
        // calls.
        calls.push_back({module, method, params, {}});
        answer(method, std::move(reply));
    }
    void service(const std::string& caller, const std::string& target, const std::string& method,
                 std::optional<std::string> payload, DataReply reply) override {
        services.push_back({target, method, payload, caller});
        answer(method, std::move(reply));
    }
    // A fixed rule: "note" is available and other names are not.
    bool isModuleAvailable(const std::string& module) override { return module == "note"; }
    QUuid subscribe(const std::string& module, const std::string& event, EventHandler handler) override {
        QUuid token = QUuid::createUuid();
        handlers[token] = {module + "/" + event, std::move(handler)};
        return token;
    }
    void unsubscribe(const QUuid& token) override {
        // Logged even when the token is unknown, so repeated cancels show up as repeated entries.
        unsubscribed.push_back(token);
        handlers.erase(token);
    }
    // Delivers an event to every handler of module/event, as the shell would.
    int deliver(const std::string& key, const std::string& payload) {
        int count = 0;
        // Iterating over a copy lets a handler subscribe or unsubscribe during delivery without
        // invalidating the loop. A handler removed midway still receives this event, and one added
        // midway does not.
        auto copy = handlers;
        for (auto& [token, entry] : copy)
            if (entry.first == key) {
                entry.second(payload);
                ++count;
            }
        // Zero tells the test that nobody was subscribed under that key.
        return count;
    }
    // Own and masked settings return the same text, whichever module asks.
    std::string ownSettings(const std::string&) override { return settings; }
    std::string maskedSettings(const std::string&) override { return settings; }
    // The patch is logged but not merged, so settings keeps its value until the test changes it.
    void patchOwnSettings(const std::string&, const std::string& patch) override { patches.push_back(patch); }
    void windowOp(const std::string& module, const std::string& name, WindowOp op) override {
        windowOps.emplace_back(module, name, op);
    }
    // This and the next three operations leave no record, so a test cannot observe them here.
    void setWindowSize(const std::string&, const std::string&, QSizeF) override {}
    void toast(const QString&) override {}
    void openURL(const QUrl&) override {}
    void reveal(const QUrl&) override {}
    // Answers before returning, with no folder chosen.
    void pickFolder(const QString&, FolderReply reply) override { reply(std::nullopt); }
    // Looked up by name alone; the asking module is ignored and an unlisted name gives null.
    std::shared_ptr<ZentService> capability(const std::string&, const std::string& name) override {
        auto it = capabilities.find(name);
        return it == capabilities.end() ? nullptr : it->second;
    }
};

}  // namespace zent::test
