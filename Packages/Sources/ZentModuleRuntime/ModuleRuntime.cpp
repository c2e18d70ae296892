#include "ZentModuleRuntime/ModuleRuntime.h"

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

#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>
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

using MainThreadWatches = std::vector<std::pair<int, std::function<void()>>>;

// Ends the process once the parent has ended; returns when `stop` (an eventfd, -1 for none)
// becomes readable. Serves the module's own descriptors meanwhile.
void watchParent(const ParentHandle& parent, int stop, const MainThreadWatches& extra = {}) {
    // [parent, stop, extra...]; an entry of -1 is passed over by poll.
    std::vector<pollfd> watched{{parent.descriptor, POLLIN, 0}, {stop, POLLIN, 0}};
    for (const auto& [fd, ready] : extra) watched.push_back({fd, POLLIN, 0});
    for (;;) {
        // Without process descriptors (kernels before 5.3): a parent that ends hands us to
        // another process, which changes our parent id.
        const int ready = ::poll(watched.data(), watched.size(), parent.descriptor >= 0 ? -1 : 2000);
        if (ready < 0 && errno == EINTR) continue;
        if (parent.descriptor >= 0 && (ready < 0 || watched[0].revents != 0))
            ModuleRuntime::endProcess(0);  // ended, or a descriptor gone bad: no way to watch on
        if (parent.descriptor < 0 && ::getppid() != parent.id) ModuleRuntime::endProcess(0);
        if (ready > 0 && watched[1].revents != 0) return;
        for (std::size_t i = 2; ready > 0 && i < watched.size(); ++i)
            if (watched[i].revents != 0) extra[i - 2].second();
    }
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
    ::_exit(status);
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
                              [reader] { reader->writeGathered(); }});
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

    link->install(setup(context));
    earlyWatch.reset();
    watchParent(parent, -1, context.mainThreadWatches);
    endProcess(0);  // not reached: the watch without a stop ends the process
}

}  // namespace ModuleRuntime
}  // namespace zent
