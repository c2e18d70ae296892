#pragma once
// The process skeleton of every backend: a backend's main() is one call to run().
#include "ZentModuleRuntime/HostLink.h"
#include "ZentModuleRuntime/Router.h"
#include "ZentProto/RPC.h"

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
};

namespace ModuleRuntime {

// Reads frames from stdin, performs the hello handshake, hands the setup a Context and
// installs the router it returns; then the main thread serves the process's event loop for
// good: the module's timed passes and watches (EventLoop::shared()) and the parent watch.
[[noreturn]] void run(const std::string& id, const std::string& version, std::function<Router(Context&)> setup);

// Ends the process at once. _exit, never exit: static destructors would race live threads.
[[noreturn]] void endProcess(int status);

}  // namespace ModuleRuntime

// Looks up settings.moduleSettings.<module>; null when any step is missing.
const JSONValue& moduleSettingsOf(const JSONValue& settings, const std::string& module);

}  // namespace zent
