#pragma once
// One module's backend process: started once, watched, and never restarted behind the
// user's back. While it is down every call to it fails with -32002.
#include "ShellCore/BackendProcess.h"
#include "ShellCore/HostServices.h"
#include "ShellCore/ModuleCatalog.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zent::shell {

class ModuleSupervisor {
public:
    using Reply = std::function<void(JSONValue result, std::optional<RPCError> error)>;
    using CallHandler = std::function<void(const Frame& frame)>;
    using StateHandler = std::function<void(ModuleState state)>;

    ModuleSupervisor(const ModuleEntry& entry, CallHandler onCall, StateHandler onState);
    ~ModuleSupervisor();
    ModuleSupervisor(const ModuleSupervisor&) = delete;
    ModuleSupervisor& operator=(const ModuleSupervisor&) = delete;

    // Starts the backend (a module without one stays stopped). A program that cannot be
    // started leaves the module down.
    void start(const std::map<std::string, std::string>& environment = {});
    // Asks the backend to end (mod.shut), then closes its input; kills it if it lingers.
    void stop();
    void markUp();  // the handshake is answered
    ModuleState state() const;

    // The reply runs on some other thread, or at once when the module is down.
    void request(const std::string& method, JSONValue params, Reply reply, double timeoutSeconds = 60);
    bool send(const Frame& frame);
    std::string stderrText() const;
    const ModuleEntry& entry() const { return entry_; }

private:
    void setState(ModuleState state);
    void watch(std::shared_ptr<BackendProcess> process);

    const ModuleEntry& entry_;
    CallHandler onCall_;
    StateHandler onState_;
    mutable std::mutex mutex_;
    ModuleState state_ = ModuleState::stopped;
    std::shared_ptr<BackendProcess> process_;
    std::thread watcher_;
    std::atomic<bool> stopping_{false};
};

}  // namespace zent::shell
