#pragma once
// One module's backend process: started, watched, and, when its manifest asks to keep it
// alive, started again after it ends unasked (RestartPolicy). Calls made while it starts wait
// for its handshake; while it is down or waiting to restart every call to it fails with -32002.
#include "ShellCore/BackendProcess.h"
#include "ShellCore/FrontQueue.h"
#include "ShellCore/HostServices.h"
#include "ShellCore/ModuleCatalog.h"
#include "ShellCore/RestartPolicy.h"
#include "ZentBase/Clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zent::shell {

class ModuleSupervisor {
public:
    using Reply = std::function<void(JSONValue result, std::optional<RPCError> error)>;
    // With the queue of the backend's output waiting for the front end: one per process run.
    using CallHandler = std::function<void(const Frame& frame, FrontQueue& queue)>;
    using StateHandler = std::function<void(ModuleState state)>;

    // Calls held while the backend starts; beyond this many a call fails at once.
    static constexpr std::size_t maxQueued = 64;

    ModuleSupervisor(const ModuleEntry& entry, CallHandler onCall, StateHandler onState,
                     const Clock& clock = SystemClock::shared(), RestartPolicy::Options restart = {},
                     FrontQueue::Limits frontLimits = {});
    ~ModuleSupervisor();
    ModuleSupervisor(const ModuleSupervisor&) = delete;
    ModuleSupervisor& operator=(const ModuleSupervisor&) = delete;

    // Starts the backend (a module without one stays stopped), with a fresh restart count. A
    // program that cannot be started leaves the module down.
    void start(const std::map<std::string, std::string>& environment = {});
    // Asks the backend to end (mod.shut), then closes its input; kills it if it lingers. Safe
    // from any thread: a stop from a watchdog waits for one the window thread began.
    void stop();
    void markUp();  // the handshake is answered
    ModuleState state() const;

    // The reply runs on some other thread, or at once when the module is down. While the
    // backend starts the call waits for the handshake; its time-out counts from now, and a
    // backend that never comes up fails it with -32002.
    void request(const std::string& method, JSONValue params, Reply reply, double timeoutSeconds = 60);
    bool send(const Frame& frame);
    std::string stderrText() const;
    const ModuleEntry& entry() const { return entry_; }
    // The running backend's process id, -1 when none runs.
    pid_t pid() const;
    // Why a module is down, in the user's words ("" when it is not, or for no special reason).
    std::string downReason() const;

private:
    struct Queued {
        std::string method;
        JSONValue params;
        Reply reply;
        double timeoutSeconds;
        std::int64_t queuedAtMs;
    };

    void stopLocked();  // holding lifecycle_
    void setState(ModuleState state);
    std::shared_ptr<BackendProcess> spawn();
    void watch(std::shared_ptr<BackendProcess> process);
    // Until the process has ended and its output is read; expires queued calls meanwhile.
    int waitForEnd(BackendProcess& process);
    bool hasQueued() const;
    // Waits out a restart delay; false when the module is being stopped meanwhile.
    bool pause(std::int64_t delayMs);
    // The running backend's output is no longer held back: it is being stopped or has ended.
    void openFrontQueue();
    static void dispatch(const std::shared_ptr<BackendProcess>& process, const std::string& method, JSONValue params,
                         Reply reply, double timeoutSeconds);
    void expireQueued();

    const ModuleEntry& entry_;
    const Clock& clock_;
    CallHandler onCall_;
    StateHandler onState_;
    std::mutex lifecycle_;  // one start or stop at a time
    mutable std::mutex mutex_;
    ModuleState state_ = ModuleState::stopped;
    std::shared_ptr<BackendProcess> process_;
    std::shared_ptr<FrontQueue> frontQueue_;  // of process_
    FrontQueue::Limits frontLimits_;
    std::deque<Queued> queued_;
    std::thread watcher_;
    std::atomic<bool> stopping_{false};
    std::condition_variable stopRequested_;
    // Wakes the watcher when a call starts waiting for the handshake: with none waiting it
    // sleeps until the backend ends, without a periodic look.
    int queuedWake_ = -1;
    std::map<std::string, std::string> environment_;
    RestartPolicy restart_;
    std::string downReason_;
};

}  // namespace zent::shell
