#pragma once
// The test host: plays the shell for one backend. It answers host.hello with a data folder
// and settings, answers or refuses each host.* call as scripted, and records what the
// backend emits, notifies and pushes to the tray.
#include "ShellCore/BackendProcess.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zent::shell {

class FakeShell {
public:
    // A scripted host.* method: returns the result, throws RPCError to refuse, or returns
    // none to leave the call unanswered (the backend then meets its own time-out).
    using Script = std::function<std::optional<JSONValue>(const JSONValue& params)>;

    struct Options {
        std::filesystem::path executable;
        std::filesystem::path dataDir;
        JSONValue settings = JSONValue(JSONObject());
        std::map<std::string, std::string> environment;
        bool answerHello = true;
        std::map<std::string, Script> scripts;  // may also be set later with script()
    };

    explicit FakeShell(Options options);

    BackendProcess& backend() { return *backend_; }
    JSONValue request(const std::string& method, JSONValue params = JSONValue(JSONObject()), double timeoutSeconds = 10.0) {
        return backend_->request(method, std::move(params), timeoutSeconds);
    }
    void notify(const std::string& method, JSONValue params = JSONValue(JSONObject())) {
        backend_->notify(method, std::move(params));
    }

    void script(const std::string& method, Script script);

    // Every frame with a method the backend sent us, in order.
    std::vector<Frame> calls() const;
    std::vector<Frame> calls(const std::string& method) const;
    // Payloads of host.emit for the event name.
    std::vector<JSONValue> emits(const std::string& event) const;

    // Waits until calls(method) holds at least count frames; true when it does.
    bool waitForCalls(const std::string& method, std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForEmits(const std::string& event, std::size_t count, std::chrono::milliseconds timeout) const;

    // host.hello answers carry this; tests read it to check the backend's files.
    const std::filesystem::path& dataDir() const { return options_.dataDir; }

private:
    void handle(const Frame& frame);

    Options options_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Frame> calls_;
    std::unique_ptr<BackendProcess> backend_;
};

}  // namespace zent::shell
