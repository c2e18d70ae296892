#include "ZentModuleRuntime/ModuleRuntime.h"

#include "ZentBase/LineWriter.h"
#include "ZentProto/LineFramer.h"
#include "ZentProto/MemoryRelease.h"

#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>

namespace zent {
namespace {

// Never destroyed: threads may still write while the process ends.
LineWriter& standardOutput() {
    static LineWriter* writer = new LineWriter(STDOUT_FILENO);
    return *writer;
}

// Set on a reader thread while more requests of the same read wait behind the one it runs:
// their answers then leave together, in one write, once the read is used up.
thread_local bool answersFollow = false;

void writeStdoutLine(std::string_view line) {
    // A failed write means the shell closed the channel; end of input or the parent watch ends us.
    if (answersFollow)
        standardOutput().gatherLine(line);
    else
        standardOutput().writeLine(line);
}

// The link ends the process on mod.shut, after its answer: that answer must be out first.
void endAfterOutput(int status) {
    standardOutput().flush();
    ModuleRuntime::endProcess(status);
}

void writeStderr(const std::string& text) {
    writeFully(STDERR_FILENO, text);  // on failure there is nowhere left to report it
}

bool startThread(void* (*body)(void*), void* argument, std::size_t stackSize) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize > 0) pthread_attr_setstacksize(&attributes, stackSize);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    bool started = pthread_create(&thread, &attributes, body, argument) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

// What the reader knows of standard input. Only one thread reads at a time, but not always the
// same one: a reader that runs a slow request hands this on to a new thread (HostLink).
struct StdinReader {
    HostLink* link = nullptr;
    LineFramer framer{RPC::maxFrameBytes};
    std::deque<std::string> lines;  // framed, not yet handled
    bool largeSeen = false;
};

// Reads of standard input so far: the parent watch tells quiet spells from traffic by it.
std::atomic<std::uint64_t> inputReads{0};

void* readStdin(void* argument) {
    auto* reader = static_cast<StdinReader*>(argument);
    std::string chunk(64 * 1024, '\0');
    for (;;) {
        if (reader->lines.empty()) {
            if (answersFollow) {
                answersFollow = false;
                standardOutput().writeGathered();
            }
            // Once the large lines of the last chunk and their copies are freed, not before.
            if (reader->largeSeen) giveBackFreeMemory();
            reader->largeSeen = false;
            ssize_t count = ::read(STDIN_FILENO, chunk.data(), chunk.size());
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) ModuleRuntime::endProcess(0);
            inputReads.fetch_add(1, std::memory_order_relaxed);
            std::int64_t droppedBefore = reader->framer.dropped();
            for (std::string& line : reader->framer.push(std::string_view(chunk.data(), static_cast<std::size_t>(count)))) {
                if (line.size() > largeFrameBytes) reader->largeSeen = true;
                reader->lines.push_back(std::move(line));
            }
            if (reader->framer.dropped() != droppedBefore) reader->largeSeen = true;
            continue;
        }
        std::string line = std::move(reader->lines.front());
        reader->lines.pop_front();
        Frame frame;
        try {
            frame = Frame::decode(line);
        } catch (const std::exception&) {
            writeStderr("丢弃无法解析的帧\n");
            continue;
        }
        answersFollow = !reader->lines.empty();
        // False: this thread ran a slow request meanwhile, and another one reads on.
        if (!reader->link->receive(std::move(frame))) {
            answersFollow = false;
            standardOutput().writeGathered();
            return nullptr;
        }
    }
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
        std::uint64_t reads = inputReads.load(std::memory_order_relaxed);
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
    auto* reader = new StdinReader;
    auto link = std::make_shared<HostLink>(
        id, HostLink::Channel{writeStdoutLine, endAfterOutput, [reader] {
            // A slow request must not hold back the answers its reader gathered before it.
            standardOutput().writeGathered();
            return startThread(readStdin, reader, 0);
        }});
    reader->link = link.get();
    if (!startThread(readStdin, reader, 0)) {
        writeStderr("无法启动线程\n");
        endProcess(1);
    }
    // Never destroyed: the watch thread holds it until the process ends.
    auto* parent = new ParentHandle;
    if (!holdParent(*parent)) endProcess(0);
    if (!startThread(watchParent, parent, 64 * 1024)) {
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
