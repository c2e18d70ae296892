#include "ZentModuleRuntime/ModuleRuntime.h"

#include "ZentModuleRuntime/DetachedThread.h"
#include "ZentModuleRuntime/InputReader.h"

#include "ZentBase/LineWriter.h"
#include "ZentProto/MemoryRelease.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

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
    const InputReader* input = nullptr;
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

void* watchParent(void* argument) {
    const ParentHandle parent = *static_cast<const ParentHandle*>(argument);
    constexpr int roundMs = 2000;
    std::uint64_t readsSeen = 0;
    bool gaveBack = true;
    for (;;) {
        if (parent.descriptor >= 0) {
            pollfd ended{parent.descriptor, POLLIN, 0};
            int ready = ::poll(&ended, 1, roundMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready != 0) ModuleRuntime::endProcess(0);  // ended, or a descriptor gone bad: no way to watch on
        } else {
            // Without process descriptors (kernels before 5.3): a parent that ends hands us to
            // another process, which changes our parent id.
            ::usleep(roundMs * 1000);
            if (::getppid() != parent.id) ModuleRuntime::endProcess(0);
        }
        // Each thread's heap keeps up to a large frame's worth of free memory for the next
        // message; once input has been quiet for a whole round, what the traffic left goes back.
        std::uint64_t reads = parent.input->reads();
        if (reads != readsSeen) {
            readsSeen = reads;
            gaveBack = false;
        } else if (!gaveBack) {
            giveBackFreeMemory();
            gaveBack = true;
        }
    }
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
                              [reader] { return reader->continueReading(); }});
    reader->attach(*link);
    if (!reader->start()) {
        writeStderr("无法启动线程\n");
        endProcess(1);
    }
    // Never destroyed: the watch thread holds it until the process ends.
    auto* parent = new ParentHandle;
    parent->input = reader;
    if (!holdParent(*parent)) endProcess(0);
    if (!startDetachedThread(watchParent, parent, 64 * 1024)) {
        writeStderr("无法启动线程\n");
        endProcess(1);
    }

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
    for (;;) ::pause();
}

}  // namespace ModuleRuntime
}  // namespace zent
