#pragma once
// The shell's core without a desktop: every module's backend, the answers to their host.*
// calls, the settings object, the relay of bundle calls and the routing of service calls.
#include "ShellCore/HostServices.h"
#include "ShellCore/ModuleCatalog.h"
#include "ShellCore/ModuleSupervisor.h"
#include "ShellCore/SettingsStore.h"
#include "ShellCore/ShellPaths.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace zent::shell {

class ModuleRegistry {
public:
    using Reply = ModuleSupervisor::Reply;

    // frontLimits bound each backend's output waiting for the front end (see FrontQueue).
    ModuleRegistry(ModuleCatalog catalog, ShellPaths paths, HostServices& host, std::string shellVersion,
                   FrontQueue::Limits frontLimits = {});
    ~ModuleRegistry();

    void startAll();
    void stopAll();
    // The user's "restart": a fresh start, whatever the crash count says.
    void restart(const std::string& moduleID);

    std::vector<std::string> moduleIDs() const;
    const ModuleEntry* entry(const std::string& moduleID) const;
    ModuleState state(const std::string& moduleID) const;
    std::string downReason(const std::string& moduleID) const;  // "" when none to tell
    bool isAvailable(const std::string& moduleID) const;
    std::filesystem::path dataDir(const std::string& moduleID) const;

    // A bundle's call to its own backend.
    void call(const std::string& moduleID, const std::string& method, std::optional<JSONValue> params, Reply reply);
    // A call of one module on a method another module provides; -32004 when not provided.
    void service(const std::string& caller, const std::string& target, const std::string& method,
                 std::optional<JSONValue> payload, Reply reply);

    SettingsStore& settings() { return settings_; }
    // Stores the patch; when it changed something the backend gets mod.settingsChanged and
    // the bundle the settingsChanged event.
    void patchSettings(const std::string& moduleID, const JSONValue& patch);
    void broadcast(const std::string& method);  // mod.wake, say: a request to every backend up

    // A pasteboard change for the modules that watch it, unless their "paused" setting is on.
    // Returns how many modules it was sent to; delivered runs once every one has answered (at
    // once when none was sent), on some thread.
    int pasteboardChanged(const JSONValue& params, std::function<void()> delivered = {});
    bool watchesPasteboard(const std::string& moduleID) const;
    // Whether a pasteboard change would go anywhere now: while not, it must not even be read.
    bool pasteboardWanted() const;
    // A watcher not paused but not up yet (starting, or restarting) awaits the latest change.
    bool pasteboardAwaited() const;

    // The last time a frame went to or came from any backend.
    std::chrono::steady_clock::time_point lastActivity() const { return lastActivity_.load(); }
    void setAppearance(std::string appearance) { appearance_ = std::move(appearance); }
    void setBackendEnvironment(std::map<std::string, std::string> environment) { environment_ = std::move(environment); }

private:
    struct SettingsDelivery {
        bool inFlight = false;
        bool again = false;
    };
    void deliverSettings(const std::string& moduleID);
    std::mutex deliveryMutex_;
    std::map<std::string, SettingsDelivery> deliveries_;

    // Every host.* call of a backend comes in here, on that backend's reader thread.
    void handleCall(const std::string& moduleID, const Frame& frame, FrontQueue& queue);
    // Hands work to the front end through the backend's queue: waits while it is full.
    template <class Work>
    void toFront(const std::string& moduleID, FrontQueue& queue, const JSONValue& params, Work work);
    void answer(const std::string& moduleID, const Frame& frame, JSONValue result, std::optional<RPCError> error);
    ModuleSupervisor* supervisor(const std::string& moduleID) const;
    void forEachAtOnce(const std::function<void(ModuleSupervisor&)>& work);
    void touch() { lastActivity_ = std::chrono::steady_clock::now(); }
    bool watchesUnpaused(const std::string& moduleID) const;
    bool takesPasteboard(const std::string& moduleID, const ModuleSupervisor& module) const;

    ModuleCatalog catalog_;
    ShellPaths paths_;
    HostServices& host_;
    std::string shellVersion_;
    std::string appearance_ = "system";
    std::map<std::string, std::string> environment_;
    SettingsStore settings_;
    std::map<std::string, std::unique_ptr<ModuleSupervisor>> modules_;
    std::atomic<std::chrono::steady_clock::time_point> lastActivity_{std::chrono::steady_clock::now()};
};

}  // namespace zent::shell
