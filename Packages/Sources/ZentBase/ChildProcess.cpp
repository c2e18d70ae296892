/*
 * Starts a program with its three standard streams on pipes and serves them from one poll loop, so
 * that a child filling one pipe while we write to another cannot stall both sides. That loop lasts
 * until both output pipes have closed, the time runs out or poll fails; a second loop then
 * collects the exit status. Both share one deadline and one terminated flag: the first expiry
 * sends SIGTERM and moves the deadline by the grace period, the next sends SIGKILL.
 */
#include "ZentBase/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

extern char** environ;

namespace zent {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Setting -1 makes a second call harmless and takes the descriptor out of the poll set.
void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// An inherited entry whose name is in extra is left out first, since with a name listed twice it
// would be up to the child which value it sees.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        if (!extra.count(std::string(text.substr(0, text.find('='))))) out.emplace_back(text);
    }
    for (const auto& [name, value] : extra) out.push_back(name + "=" + value);
    return out;
}

}  // namespace

std::optional<std::filesystem::path> findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        if (::access(name.c_str(), X_OK) == 0) return std::filesystem::path(name);
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        std::size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        // A shell takes an empty entry as the current folder; here it is skipped.
        if (folder.empty()) continue;
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    if (argv.empty()) throw std::system_error(EINVAL, std::generic_category(), "runChild: empty argv");
    std::optional<std::filesystem::path> program = findProgram(argv[0]);
    if (!program) throw std::system_error(ENOENT, std::generic_category(), argv[0]);

    int in[2], out[2], err[2];
    // Close-on-exec keeps these ends out of programs that other threads start meanwhile; a stray
    // copy of a write end would hold off end-of-file.
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so these three survive into the program
    // while the originals close.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // Its own process group, so that a time-out ends whatever it started too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered by the child's own pid, which is what lets kill(-pid)
    // below reach it.
    posix_spawnattr_setpgroup(&attributes, 0);

    // posix_spawn wants null-ended arrays of writable pointers, so the strings are copied and have
    // to outlive the call. The child sees argv[0] as given, not the path found for it.
    std::vector<std::string> args = argv;
    std::vector<char*> argPointers;
    for (std::string& a : args) argPointers.push_back(a.data());
    argPointers.push_back(nullptr);
    std::vector<std::string> env = environmentWith(options.environment);
    std::vector<char*> envPointers;
    for (std::string& e : env) envPointers.push_back(e.data());
    envPointers.push_back(nullptr);

    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, program->c_str(), &actions, &attributes, argPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // posix_spawn returns its error code instead of setting errno.
    if (spawned != 0) {
        for (int fd : {in[1], out[0], err[0]}) ::close(fd);
        throw std::system_error(spawned, std::generic_category(), "posix_spawn " + argv[0]);
    }

    ChildResult result;
    int inputFD = in[1], outFD = out[0], errFD = err[0];
    std::size_t written = 0;
    // Without input the child meets end-of-file at once. With input the writes must not block, or
    // a child that stops reading until its own output is drained would wait for us while we wait
    // for it.
    if (options.input.empty()) closeIfOpen(inputFD);
    else ::fcntl(inputFD, F_SETFL, O_NONBLOCK);

    auto deadline = SteadyClock::now() + options.timeout;
    bool terminated = false;
    char buffer[16384];
    while (outFD >= 0 || errFD >= 0) {
        auto now = SteadyClock::now();
        if (now >= deadline) {
            if (!terminated) {
                result.timedOut = true;
                ::kill(-pid, SIGTERM);
                terminated = true;
                deadline = now + options.killGrace;
                continue;
            }
            ::kill(-pid, SIGKILL);
            // The deadline is left in the past and terminated is set, so the loop below either
            // finds the child ended or kills again and reaps it.
            break;
        }
        pollfd fds[3];
        int count = 0;
        if (outFD >= 0) fds[count++] = {outFD, POLLIN, 0};
        if (errFD >= 0) fds[count++] = {errFD, POLLIN, 0};
        if (inputFD >= 0) fds[count++] = {inputFD, POLLOUT, 0};
        // The cast rounds down, and a wait of 0 would spin until the deadline; one more
        // millisecond wakes just after it, so 2.4 ms left waits 3 ms.
        int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
        int ready = ::poll(fds, count, wait);
        if (ready < 0 && errno != EINTR) break;
        // After an interrupted poll ready is -1 and revents says nothing, so no descriptor is
        // touched.
        for (int i = 0; i < count && ready > 0; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == inputFD) {
                ssize_t n = ::write(inputFD, options.input.data() + written, options.input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                if (n < 0 && errno != EAGAIN && errno != EINTR) closeIfOpen(inputFD);
                // Closing tells a child that reads to the end that its input is complete.
                if (written == options.input.size()) closeIfOpen(inputFD);
                continue;
            }
            int& fd = fds[i].fd == outFD ? outFD : errFD;
            std::string& sink = fds[i].fd == outFD ? result.out : result.err;
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                // Tested before the append, so the kept text can pass the limit by up to 16383
                // bytes. Reading goes on beyond it, as the child would otherwise block on a full
                // pipe.
                if (sink.size() < options.maxOutputBytes) sink.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                closeIfOpen(fd);
            }
        }
    }
    closeIfOpen(inputFD);
    closeIfOpen(outFD);
    closeIfOpen(errFD);

    int status = 0;
    bool reaped = false;
    // The pipes closed; the child may still be finishing. Respect what is left of the time.
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            reaped = true;
            break;
        }
        // There is no status to be had, for example when SIGCHLD is ignored and the system reaps
        // children itself.
        if (done < 0 && errno != EINTR) break;
        if (SteadyClock::now() >= deadline) {
            if (!terminated) {
                result.timedOut = true;
                ::kill(-pid, SIGTERM);
                terminated = true;
                deadline = SteadyClock::now() + options.killGrace;
            } else {
                // A child that became root (pkexec) cannot be killed by us: after one more
                // grace period we stop waiting and leave it; it stays a zombie until it ends.
                if (::kill(-pid, SIGKILL) != 0 && errno == EPERM) {
                    // The deadline stays put in this branch, so the extra grace is counted from
                    // its expiry; until then each turn tries both the wait and the kill again.
                    if (SteadyClock::now() >= deadline + options.killGrace) break;
                    ::usleep(10000);
                    continue;
                }
                // SIGKILL cannot be caught, so this wait has no time limit; it is repeated when a
                // signal interrupts it.
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                reaped = true;
                break;
            }
        }
        ::usleep(2000);
    }
    // The reaped test matters: status starts at 0, which would otherwise read as a normal exit
    // with code 0.
    if (reaped && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (reaped && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace zent
