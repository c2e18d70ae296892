#pragma once
// The process skeleton of every backend: a backend's main() is one call to run().
#include "ZentModuleRuntime/HostLink.h"
#include "ZentModuleRuntime/Router.h"
#include "ZentProto/RPC.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zent {

struct Context {
    HelloResult hello;
    std::shared_ptr<HostLink> host;

    std::filesystem::path dataDirectory() const { return std::filesystem::path(hello.dataDir); }
    // This module's own settings: settings.moduleSettings.<module id>, or null when absent.
    const JSONValue& moduleSettings() const;

    // Descriptors the main thread waits on beside the parent once the setup has returned;
    // `ready` runs on it each time its descriptor is readable. Background work woken by
    // events (inotify, a timerfd) then keeps no thread of its own while it waits.
    void watchOnMainThread(int fd, std::function<void()> ready) { mainThreadWatches.emplace_back(fd, std::move(ready)); }
    std::vector<std::pair<int, std::function<void()>>> mainThreadWatches;

    // Work that runs once when the process ends in order (the shell's mod.shut, the end of its
    // input, the shell gone, SIGTERM), on the thread that ends it, while the other threads still run;
    // never on a failure. It has ModuleRuntime::longestGoodbye at most: the process ends then.
    std::function<void()> atOrderlyEnd;
};

namespace ModuleRuntime {

// Reads frames from stdin, performs the hello handshake, hands the setup a Context and
// installs the router it returns; then the main thread serves the process's event loop for
// good: the module's timed passes and watches (EventLoop::shared()) and the parent watch.
[[noreturn]] void run(const std::string& id, const std::string& version, std::function<Router(Context&)> setup);

// How long the end may take: the answer to mod.shut leaving, the module's atOrderlyEnd work.
inline constexpr std::chrono::seconds longestGoodbye{2};

// Ends the process: at once on a failure (status other than 0), after the module's
// atOrderlyEnd work otherwise. _exit, never exit: static destructors would race live threads.
// Further calls while that work runs wait for its end.
[[noreturn]] void endProcess(int status);

}  // namespace ModuleRuntime

// Looks up settings.moduleSettings.<module>; null when any step is missing.
const JSONValue& moduleSettingsOf(const JSONValue& settings, const std::string& module);

}  // namespace zent
