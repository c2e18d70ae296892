#include "ZentModuleRuntime/ModuleRuntime.h"

#include "ZentProto/LineFramer.h"
#include "ZentProto/MemoryRelease.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace zent {
namespace {

std::mutex writeLock;

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // the shell closed the channel; end of input or the parent watch ends us
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void writeStdoutLine(std::string_view line) {
    std::string framed;
    framed.reserve(line.size() + 1);
    framed.append(line);
    framed += '\n';
    std::lock_guard guard(writeLock);
    writeAll(STDOUT_FILENO, framed.data(), framed.size());
}

void writeStderr(const std::string& text) {
    writeAll(STDERR_FILENO, text.data(), text.size());
}

void startThread(void* (*body)(void*), void* argument, std::size_t stackSize) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize > 0) pthread_attr_setstacksize(&attributes, stackSize);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, body, argument) != 0) {
        writeStderr("无法启动线程\n");
        ModuleRuntime::endProcess(1);
    }
    pthread_attr_destroy(&attributes);
}

void* readStdin(void* argument) {
    auto* link = static_cast<HostLink*>(argument);
    LineFramer framer(RPC::maxFrameBytes);
    std::string chunk(64 * 1024, '\0');
    for (;;) {
        ssize_t count = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) ModuleRuntime::endProcess(0);
        std::int64_t droppedBefore = framer.dropped();
        std::size_t largest = 0;
        for (std::string& line : framer.push(std::string_view(chunk.data(), static_cast<std::size_t>(count)))) {
            largest = std::max(largest, line.size());
            Frame frame;
            try {
                frame = Frame::decode(line);
            } catch (const std::exception&) {
                writeStderr("丢弃无法解析的帧\n");
                continue;
            }
            link->receive(std::move(frame));
        }
        // Once the large line and its copies are freed, not before.
        if (largest > largeFrameBytes || framer.dropped() != droppedBefore) giveBackFreeMemory();
    }
}

void* watchParent(void* argument) {
    pid_t parent = static_cast<pid_t>(reinterpret_cast<intptr_t>(argument));
    for (;;) {
        ::sleep(2);
        pid_t now = ::getppid();
        if (now != parent || now == 1) ModuleRuntime::endProcess(0);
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
    // Large blocks (a long frame and its copies) are mapped and unmapped on their own. Left to
    // itself the allocator raises this threshold after the first large block it frees, and a
    // thread's heap then keeps the next ones at their peak for good.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Everything a backend keeps is the user's own (histories, agendas, paths, notes): files
    // and folders it creates, by whatever means (SQLite's side files included), are private.
    ::umask(077);

    auto link = std::make_shared<HostLink>(id, HostLink::Channel{writeStdoutLine, endProcess});
    startThread(readStdin, link.get(), 0);
    startThread(watchParent, reinterpret_cast<void*>(static_cast<intptr_t>(::getppid())), 64 * 1024);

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
