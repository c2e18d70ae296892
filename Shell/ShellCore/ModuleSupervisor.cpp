#include "ShellCore/ModuleSupervisor.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <future>
#include <iostream>

namespace zent::shell {
namespace {

// How often calls waiting for a handshake are looked at for their time-outs, only while any wait.
constexpr int expiryCheckMs = 250;

void drain(int eventFD) {
    std::uint64_t count;
    (void)!::read(eventFD, &count, sizeof count);
}

}  // namespace

ModuleSupervisor::ModuleSupervisor(const ModuleEntry& entry, CallHandler onCall, StateHandler onState,
                                   const Clock& clock, RestartPolicy::Options restart, FrontQueue::Limits frontLimits)
    : entry_(entry),
      clock_(clock),
      onCall_(std::move(onCall)),
      onState_(std::move(onState)),
      frontLimits_(frontLimits),
      queuedWake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      restart_(restart) {}

ModuleSupervisor::~ModuleSupervisor() {
    stop();
    if (queuedWake_ >= 0) ::close(queuedWake_);
}

void ModuleSupervisor::setState(ModuleState state) {
    std::deque<Queued> failed;
    {
        std::lock_guard guard(mutex_);
        if (state_ == state) return;
        state_ = state;
        // Only the handshake sends the waiting calls; any other way out of starting ends them.
        if (state != ModuleState::up && state != ModuleState::starting) failed.swap(queued_);
    }
    if (onState_) onState_(state);
    for (Queued& call : failed)
        call.reply(JSONValue(), RPCError(RPC::moduleDown, "模块 " + entry_.manifest.id + " 未能启动"));
}

ModuleState ModuleSupervisor::state() const {
    std::lock_guard guard(mutex_);
    return state_;
}

void ModuleSupervisor::start(const std::map<std::string, std::string>& environment) {
    if (!entry_.manifest.process) return;
    std::lock_guard lifecycle(lifecycle_);
    // A watcher still waiting to restart the old backend ends first.
    if (watcher_.joinable()) stopLocked();
    if (!entry_.refused.empty()) {
        {
            std::lock_guard guard(mutex_);
            downReason_ = entry_.refused;
        }
        setState(ModuleState::down);
        return;
    }
    if (!entry_.executable) {
        std::cerr << "zent-shell: " << entry_.manifest.id << ": backend " << entry_.manifest.process->exec
                  << " not found\n";
        setState(ModuleState::down);
        return;
    }
    {
        std::lock_guard guard(mutex_);
        stopping_ = false;
        environment_ = environment;
        restart_.reset();
        downReason_.clear();
    }
    std::shared_ptr<BackendProcess> process = spawn();
    if (!process) {
        setState(ModuleState::down);
        return;
    }
    watcher_ = std::thread([this, process] { watch(process); });
    // Named after its module, so that a look at the shell's threads tells whose each is.
    ::pthread_setname_np(watcher_.native_handle(), ("watch " + entry_.manifest.id).substr(0, 15).c_str());
}

std::shared_ptr<BackendProcess> ModuleSupervisor::spawn() {
    // A backend says hello as soon as it runs, often before the constructor below returns.
    // Its frames wait until the process is ours and the module is starting: otherwise the
    // answer to its hello would go to no process, markUp would find the module not starting,
    // and the calls queued for the handshake would wait for good.
    std::promise<void> adopted;
    std::shared_future<void> ready = adopted.get_future().share();
    std::shared_ptr<BackendProcess> process;
    // Its own queue: a reader of an earlier run never waits on this run's front end.
    auto queue = std::make_shared<FrontQueue>(frontLimits_);
    try {
        std::map<std::string, std::string> environment;
        {
            std::lock_guard guard(mutex_);
            environment = environment_;
        }
        process = std::make_shared<BackendProcess>(BackendProcess::Options{*entry_.executable, {}, environment},
                                                   [this, ready, queue](const Frame& frame) {
                                                       ready.wait();
                                                       onCall_(frame, *queue);
                                                   });
    } catch (const std::exception& e) {
        std::cerr << "zent-shell: " << entry_.manifest.id << ": " << e.what() << "\n";
        return nullptr;
    }
    bool stopped;
    {
        std::lock_guard guard(mutex_);
        // stop() came while we started it: it would never be told to end.
        stopped = stopping_;
        if (!stopped) {
            process_ = process;
            frontQueue_ = queue;
            restart_.started(clock_.nowMs());
        }
    }
    if (!stopped) setState(ModuleState::starting);
    // Before the process can be dropped: its reader may be waiting here, and is joined then.
    adopted.set_value();
    return stopped ? nullptr : process;
}

void ModuleSupervisor::watch(std::shared_ptr<BackendProcess> process) {
    for (;;) {
        std::optional<int> status = waitForEnd(*process);
        // What it wrote before it ended is read now, whatever the front end is doing: the
        // reader must come to the end of the pipe before the process can be let go.
        openFrontQueue();
        if (stopping_) {
            setState(ModuleState::stopped);
            return;
        }
        std::cerr << "zent-shell: " << entry_.manifest.id << ": backend ended with status " << *status << "\n";
        std::optional<std::int64_t> delay;
        if (entry_.manifest.process->keepAlive) {
            std::lock_guard guard(mutex_);
            delay = restart_.crashed(clock_.nowMs());
            if (!delay)
                downReason_ = "一分钟内崩溃 " + std::to_string(restart_.recentCrashes()) + " 次,已停止";
        }
        if (!delay) {
            if (entry_.manifest.process->keepAlive)
                std::cerr << "zent-shell: " << entry_.manifest.id << ": ended too often, left down\n";
            setState(ModuleState::down);
            return;
        }
        setState(ModuleState::restarting);
        std::cerr << "zent-shell: " << entry_.manifest.id << ": restarting in " << *delay << " ms\n";
        if (!pause(*delay)) {
            setState(ModuleState::stopped);
            return;
        }
        process = spawn();
        if (!process) {
            setState(stopping_ ? ModuleState::stopped : ModuleState::down);
            return;
        }
    }
}

int ModuleSupervisor::waitForEnd(BackendProcess& process) {
    // The kernel says when the process ends (its pidfd turns readable): nothing looks every so
    // often while the backend simply runs. Opened while it still runs, the pidfd is of our child.
    int pidFD = static_cast<int>(::syscall(SYS_pidfd_open, process.pid(), 0));
    if (pidFD >= 0 && queuedWake_ >= 0 && process.running()) {
        for (;;) {
            pollfd fds[2] = {{pidFD, POLLIN, 0}, {queuedWake_, POLLIN, 0}};
            if (::poll(fds, 2, hasQueued() ? expiryCheckMs : -1) < 0 && errno != EINTR) break;
            if (fds[1].revents != 0) drain(queuedWake_);
            expireQueued();
            if (fds[0].revents != 0) break;
        }
    }
    if (pidFD >= 0) ::close(pidFD);
    // Also where no pidfd can be had: then this looks every so often from the start.
    std::optional<int> status;
    while (!(status = process.waitExit(std::chrono::milliseconds(expiryCheckMs)))) expireQueued();
    return *status;
}

bool ModuleSupervisor::hasQueued() const {
    std::lock_guard guard(mutex_);
    return !queued_.empty();
}

void ModuleSupervisor::openFrontQueue() {
    std::lock_guard guard(mutex_);
    if (frontQueue_) frontQueue_->open();
}

bool ModuleSupervisor::pause(std::int64_t delayMs) {
    std::unique_lock lock(mutex_);
    return !stopRequested_.wait_for(lock, std::chrono::milliseconds(delayMs), [&] { return stopping_.load(); });
}

pid_t ModuleSupervisor::pid() const {
    std::lock_guard guard(mutex_);
    return process_ && process_->running() ? process_->pid() : -1;
}

std::string ModuleSupervisor::downReason() const {
    std::lock_guard guard(mutex_);
    return state_ == ModuleState::down ? downReason_ : std::string();
}

void ModuleSupervisor::markUp() {
    std::vector<Queued> expired;
    {
        std::lock_guard guard(mutex_);
        if (state_ != ModuleState::starting) return;
        state_ = ModuleState::up;
        // Sent under the lock, so that a call made the moment the module is up cannot overtake
        // the ones that waited for it.
        std::int64_t now = clock_.nowMs();
        for (Queued& call : queued_) {
            double left = call.timeoutSeconds - static_cast<double>(now - call.queuedAtMs) / 1000.0;
            if (left <= 0)
                expired.push_back(std::move(call));
            else
                dispatch(process_, call.method, std::move(call.params), std::move(call.reply), left);
        }
        queued_.clear();
    }
    if (onState_) onState_(ModuleState::up);
    for (Queued& call : expired) call.reply(JSONValue(), RPCError(RPC::timeout, call.method + " 调用超时"));
}

void ModuleSupervisor::expireQueued() {
    std::vector<Queued> expired;
    {
        std::lock_guard guard(mutex_);
        std::int64_t now = clock_.nowMs();
        for (auto it = queued_.begin(); it != queued_.end();) {
            if (static_cast<double>(now - it->queuedAtMs) >= it->timeoutSeconds * 1000.0) {
                expired.push_back(std::move(*it));
                it = queued_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Queued& call : expired) call.reply(JSONValue(), RPCError(RPC::timeout, call.method + " 调用超时"));
}

void ModuleSupervisor::stop() {
    std::lock_guard lifecycle(lifecycle_);
    stopLocked();
}

void ModuleSupervisor::stopLocked() {
    std::shared_ptr<BackendProcess> process;
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        process = process_;
    }
    stopRequested_.notify_all();
    // The answer to mod.shut comes behind whatever output waits: never wait for the front end
    // here, which may be the very thread stopping us.
    openFrontQueue();
    if (process && process->running()) {
        try {
            process->request("mod.shut", JSONValue(), 2.0);
        } catch (const std::exception&) {
            // It may already be on its way out; closing its input ends it all the same.
        }
        process->closeInput();
        if (!process->waitExit(std::chrono::seconds(2))) process->signal(SIGKILL);
    }
    if (watcher_.joinable()) watcher_.join();
    // Calls still in flight are answered now, not later from the pool, when whoever made
    // them (the registry, say) may be gone.
    if (process) process->finishReplies();
}

void ModuleSupervisor::request(const std::string& method, JSONValue params, Reply reply, double timeoutSeconds) {
    std::shared_ptr<BackendProcess> process;
    bool full = false;
    {
        std::lock_guard guard(mutex_);
        if (state_ == ModuleState::starting) {
            // A backend before its handshake has no settings and no router yet; a frame sent
            // now would sit in its pipe, and a death before the handshake would end it as
            // "disconnected" rather than as a module that never came up.
            full = queued_.size() >= maxQueued;
            if (!full) {
                queued_.push_back({method, std::move(params), std::move(reply), timeoutSeconds, clock_.nowMs()});
                if (queued_.size() == 1 && queuedWake_ >= 0) {
                    std::uint64_t one = 1;
                    (void)!::write(queuedWake_, &one, sizeof one);
                }
                return;
            }
        } else if (state_ == ModuleState::up) {
            process = process_;
        }
    }
    if (full) {
        reply(JSONValue(), RPCError(RPC::moduleDown, "模块 " + entry_.manifest.id + " 启动中,等待的调用过多"));
        return;
    }
    if (!process) {
        reply(JSONValue(), RPCError(RPC::moduleDown, "模块 " + entry_.manifest.id + " 未运行"));
        return;
    }
    dispatch(process, method, std::move(params), std::move(reply), timeoutSeconds);
}

void ModuleSupervisor::dispatch(const std::shared_ptr<BackendProcess>& process, const std::string& method,
                                JSONValue params, Reply reply, double timeoutSeconds) {
    // No thread waits for the answer: calls may take seconds and answer in any order.
    process->request(method, std::move(params), timeoutSeconds, std::move(reply));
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
