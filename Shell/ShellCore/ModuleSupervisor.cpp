#include "ShellCore/ModuleSupervisor.h"

#include <csignal>
#include <iostream>

namespace zent::shell {

ModuleSupervisor::ModuleSupervisor(const ModuleEntry& entry, CallHandler onCall, StateHandler onState)
    : entry_(entry), onCall_(std::move(onCall)), onState_(std::move(onState)) {}

ModuleSupervisor::~ModuleSupervisor() {
    stop();
}

void ModuleSupervisor::setState(ModuleState state) {
    {
        std::lock_guard guard(mutex_);
        if (state_ == state) return;
        state_ = state;
    }
    if (onState_) onState_(state);
}

ModuleState ModuleSupervisor::state() const {
    std::lock_guard guard(mutex_);
    return state_;
}

void ModuleSupervisor::start(const std::map<std::string, std::string>& environment) {
    if (!entry_.manifest.process) return;
    if (!entry_.executable) {
        std::cerr << "zent-shell: " << entry_.manifest.id << ": backend " << entry_.manifest.process->exec
                  << " not found\n";
        setState(ModuleState::down);
        return;
    }
    stopping_ = false;
    std::shared_ptr<BackendProcess> process;
    try {
        process = std::make_shared<BackendProcess>(BackendProcess::Options{*entry_.executable, {}, environment},
                                                   [this](const Frame& frame) { onCall_(frame); });
    } catch (const std::exception& e) {
        std::cerr << "zent-shell: " << entry_.manifest.id << ": " << e.what() << "\n";
        setState(ModuleState::down);
        return;
    }
    {
        std::lock_guard guard(mutex_);
        process_ = process;
    }
    setState(ModuleState::starting);
    if (watcher_.joinable()) watcher_.join();
    watcher_ = std::thread([this, process] { watch(process); });
}

void ModuleSupervisor::watch(std::shared_ptr<BackendProcess> process) {
    std::optional<int> status;
    while (!(status = process->waitExit(std::chrono::milliseconds(250)))) {
    }
    if (stopping_) {
        setState(ModuleState::stopped);
        return;
    }
    std::cerr << "zent-shell: " << entry_.manifest.id << ": backend ended with status " << *status << "\n";
    setState(ModuleState::down);
}

void ModuleSupervisor::markUp() {
    setState(ModuleState::up);
}

void ModuleSupervisor::stop() {
    std::shared_ptr<BackendProcess> process;
    {
        std::lock_guard guard(mutex_);
        process = process_;
    }
    if (process && process->running()) {
        stopping_ = true;
        try {
            process->request("mod.shut", JSONValue(), 2.0);
        } catch (const std::exception&) {
            // It may already be on its way out; closing its input ends it all the same.
        }
        process->closeInput();
        if (!process->waitExit(std::chrono::seconds(2))) process->signal(SIGKILL);
    }
    if (watcher_.joinable()) watcher_.join();
}

void ModuleSupervisor::request(const std::string& method, JSONValue params, Reply reply, double timeoutSeconds) {
    std::shared_ptr<BackendProcess> process;
    {
        std::lock_guard guard(mutex_);
        if (state_ == ModuleState::up || state_ == ModuleState::starting) process = process_;
    }
    if (!process) {
        reply(JSONValue(), RPCError(RPC::moduleDown, "模块 " + entry_.manifest.id + " 未运行"));
        return;
    }
    std::uint64_t id = process->startRequest(method, std::move(params));
    // One waiting thread per call in flight: calls may take seconds and answer in any order.
    std::thread([process, id, method, timeoutSeconds, reply = std::move(reply)] {
        try {
            reply(process->awaitAnswer(id, method, timeoutSeconds), std::nullopt);
        } catch (const RPCError& error) {
            reply(JSONValue(), error);
        }
    }).detach();
}

bool ModuleSupervisor::send(const Frame& frame) {
    std::shared_ptr<BackendProcess> process;
    {
        std::lock_guard guard(mutex_);
        process = process_;
    }
    return process && process->send(frame);
}

std::string ModuleSupervisor::stderrText() const {
    std::lock_guard guard(mutex_);
    return process_ ? process_->stderrText() : std::string();
}

}  // namespace zent::shell
