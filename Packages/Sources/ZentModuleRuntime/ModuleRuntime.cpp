#include "ZentModuleRuntime/ModuleRuntime.h"

#include "ZentModuleRuntime/EventLoop.h"
#include "ZentModuleRuntime/InputReader.h"

#include "ZentBase/LineWriter.h"
#include "ZentProto/MemoryRelease.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <system_error>
#include <thread>

namespace zent {
namespace {

// Never destroyed: threads may still write while the process ends.
LineWriter& standardOutput() {
    static LineWriter* writer = new LineWriter(STDOUT_FILENO);
    return *writer;
}

// The link ends the process on mod.shut, after its answer: that answer must be out first.
void endAfterOutput(int status) {
    standardOutput().flush();
    ModuleRuntime::endProcess(status);
}

// Before the answer to mod.shut is written, which may wait for room in the output, and before
// the module's last work: the process ends within longestGoodbye whatever the shell reads and
// however long that work takes.
void endWithinGoodbye() {
    try {
        std::thread([] {
            ::pthread_setname_np(::pthread_self(), "goodbye");
            std::this_thread::sleep_for(ModuleRuntime::longestGoodbye);
            ::_exit(0);
        }).detach();
    } catch (const std::system_error&) {
        // Without it the end still comes once the answer is out, or with the end of input.
    }
}

// The module's atOrderlyEnd work, set once the setup has returned; never freed.
std::atomic<std::function<void()>*> orderlyEndWork{nullptr};
std::atomic<bool> endBegun{false};

void writeStderr(const std::string& text) {
    writeFully(STDERR_FILENO, text);  // on failure there is nowhere left to report it
}

// The parent that started us, held by a process descriptor where the kernel offers one. Its
// id alone cannot tell: a shell may itself be process 1 (a container's first process), and an
// id is reused once its process is reaped.
struct ParentHandle {
    pid_t id = 0;
    int descriptor = -1;  // readable once the parent has ended; -1 without pidfd_open
};

// False when the parent is gone already.
bool holdParent(ParentHandle& parent) {
    parent.id = ::getppid();
#ifdef SYS_pidfd_open
    parent.descriptor = static_cast<int>(::syscall(SYS_pidfd_open, parent.id, 0));
#endif
    // Still our parent after the open, so the descriptor names it and no process reusing its id.
    if (::getppid() == parent.id) return true;
    if (parent.descriptor >= 0) ::close(parent.descriptor);
    return false;
}

// Ends the process once the parent has ended; returns when `stop` (an eventfd) becomes readable.
void watchParent(const ParentHandle& parent, int stop) {
    // An entry of -1 is passed over by poll.
    pollfd watched[2] = {{parent.descriptor, POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        // Without process descriptors (kernels before 5.3): a parent that ends hands us to
        // another process, which changes our parent id.
        const int ready = ::poll(watched, 2, parent.descriptor >= 0 ? -1 : 2000);
        if (ready < 0 && errno == EINTR) continue;
        if (parent.descriptor >= 0 && (ready < 0 || watched[0].revents != 0))
            ModuleRuntime::endProcess(0);  // ended, or a descriptor gone bad: no way to watch on
        if (parent.descriptor < 0 && ::getppid() != parent.id) ModuleRuntime::endProcess(0);
        if (ready > 0 && watched[1].revents != 0) return;
    }
}

// Ends the process once the parent has ended, from the loop that serves the module's passes.
void watchParentOn(EventLoop& loop, const ParentHandle& parent) {
    if (parent.descriptor >= 0) {
        // Readable once the parent has ended; an error means no way to watch on either.
        loop.watch(parent.descriptor, [](short) { ModuleRuntime::endProcess(0); });
        return;
    }
    loop.every(
        [id = parent.id] {
            if (::getppid() != id) ModuleRuntime::endProcess(0);
            return std::chrono::milliseconds(2000);
        },
        std::chrono::milliseconds(2000));
}

// Watches the parent on a thread of its own while the main thread is busy with the handshake
// and the setup; afterwards the main thread, with nothing else left to do, takes over.
class EarlyParentWatch {
public:
    explicit EarlyParentWatch(const ParentHandle& parent) : stop_(::eventfd(0, EFD_CLOEXEC)) {
        if (stop_ < 0) {
            writeStderr("无法创建事件描述符\n");
            ModuleRuntime::endProcess(1);
        }
        try {
            thread_ = std::thread([&parent, stop = stop_] {
                ::pthread_setname_np(::pthread_self(), "parent-watch");
                watchParent(parent, stop);
            });
        } catch (const std::system_error&) {
            writeStderr("无法启动线程\n");
            ModuleRuntime::endProcess(1);
        }
    }
    ~EarlyParentWatch() {
        std::uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof one);
        thread_.join();
        ::close(stop_);
    }

private:
    int stop_;
    std::thread thread_;
};

// SIGTERM, which a session that ends sends every process of it at once, ends the process in
// order as mod.shut does: the handler wakes the loop, which runs the end once it serves. Until
// the module is set up, the signal ends the process at once, as by default.
int terminationEvent = -1;

void onTermination(int) {
    const int saved = errno;
    const std::uint64_t one = 1;
    (void)!::write(terminationEvent, &one, sizeof one);
    errno = saved;
}

void endInOrderOnTermination(EventLoop& loop) {
    terminationEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (terminationEvent < 0) return;  // the default stays: the signal ends the process at once
    loop.watch(terminationEvent, [](short) { ModuleRuntime::endProcess(0); });
    struct sigaction action {};
    action.sa_handler = onTermination;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

const JSONValue& moduleSettingsOf(const JSONValue& settings, const std::string& module) {
    static const JSONValue none;
    const JSONValue* own = settings.get({"moduleSettings", module});
    return own ? *own : none;
}

const JSONValue& Context::moduleSettings() const {
    return moduleSettingsOf(hello.settings, host->module());
}

namespace ModuleRuntime {

void endProcess(int status) {
    if (status != 0) ::_exit(status);
    if (endBegun.exchange(true)) {
        // Another thread ends the process, maybe running the module's last work: that ends
        // it soon enough (see endWithinGoodbye).
        for (;;) ::pause();
    }
    if (std::function<void()>* work = orderlyEndWork.load()) {
        endWithinGoodbye();
        try {
            (*work)();
        } catch (const std::exception& error) {
            writeStderr(std::string("结束前的收尾失败:") + error.what() + "\n");
        }
    }
    ::_exit(0);
}

void run(const std::string& id, const std::string& version, std::function<Router(Context&)> setup) {
    // A shell that goes away must not kill us with SIGPIPE in the middle of a write.
    ::signal(SIGPIPE, SIG_IGN);
    configureAllocator();
    // Everything a backend keeps is the user's own (histories, agendas, paths, notes): files
    // and folders it creates, by whatever means (SQLite's side files included), are private.
    ::umask(077);

    // Never destroyed: reading threads use it until the process ends.
    auto* reader = new InputReader(STDIN_FILENO, standardOutput(), [] { endProcess(0); });
    auto link = std::make_shared<HostLink>(
        id, HostLink::Channel{[reader](std::string_view line) { reader->writeLine(line); }, endAfterOutput,
                              [reader] { return reader->continueReading(); },
                              [reader] { reader->writeGathered(); }, endWithinGoodbye});
    // The module's timed passes and watches wait for the main thread, which serves them once
    // the setup is done: a backend at idle keeps no thread for them.
    EventLoop& loop = EventLoop::shared();
    loop.servedByCaller();
    reader->attach(*link);
    if (!reader->start()) {
        writeStderr("无法启动线程\n");
        endProcess(1);
    }
    ParentHandle parent;
    if (!holdParent(parent)) endProcess(0);
    std::optional<EarlyParentWatch> earlyWatch(std::in_place, parent);

    Context context;
    context.host = link;
    try {
        JSONValue params = encode(HelloParams{id, version, RPC::protoVersion});
        JSONValue answer = link->call("host.hello", std::move(params), 0, 30.0);
        context.hello = decode<HelloResult>(answer);
    } catch (const RPCError& error) {
        writeStderr("[" + id + "] 握手失败:" + error.description() + ",退出\n");
        endProcess(1);
    } catch (const std::exception& error) {
        writeStderr("[" + id + "] 握手失败:" + error.what() + ",退出\n");
        endProcess(1);
    }

    Router router = setup(context);
    // Before the first answer: a shell that saw one may end us at once.
    if (context.atOrderlyEnd) orderlyEndWork = new std::function<void()>(std::move(context.atOrderlyEnd));
    endInOrderOnTermination(loop);
    link->install(std::move(router));
    earlyWatch.reset();
    // What the setup asked the main thread to watch waits on the same loop as its passes.
    for (auto& [fd, ready] : context.mainThreadWatches) loop.watch(fd, [ready = std::move(ready)](short) { ready(); });
    watchParentOn(loop, parent);
    loop.run();
    endProcess(0);  // not reached: nothing stops the shared loop
}

}  // namespace ModuleRuntime
}  // namespace zent
