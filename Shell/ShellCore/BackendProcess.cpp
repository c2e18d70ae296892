#include "ShellCore/BackendProcess.h"

#include "ZentBase/WorkerPool.h"
#include "ZentProto/LineFramer.h"
#include "ZentProto/MemoryRelease.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <system_error>

extern char** environ;

namespace zent::shell {
namespace {

void makePipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
}

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        std::string name(text.substr(0, text.find('=')));
        if (!extra.count(name)) out.emplace_back(text);
    }
    for (const auto& [name, value] : extra) out.push_back(name + "=" + value);
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Completions of every backend's requests. Its queue is not bounded: it holds no more than
// the requests the shell itself has in flight, and the stdout readers that feed it must never
// wait on a reply that may itself be writing to a backend.
WorkerPool& completions() {
    // Never destroyed: a completion may still run while the program's statics go away.
    static WorkerPool* pool = new WorkerPool(WorkerPool::Limits{.maxThreads = 16,
                                                                .extraThreads = 64,
                                                                .maxInFlight = SIZE_MAX,
                                                                .stallAfter = std::chrono::milliseconds(100),
                                                                .idleTimeout = std::chrono::seconds(10)});
    return *pool;
}

// The replies of the process whose completion runs on this thread, if any.
thread_local const void* repliesRunningHere = nullptr;

}  // namespace

BackendProcess::BackendProcess(Options options, CallHandler onCall)
    : onCall_(std::move(onCall)), framer_(RPC::maxFrameBytes), chunk_(64 * 1024, '\0') {
    // Writing to a backend that just died must fail with EPIPE, not kill the shell.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    makePipe(in);
    makePipe(out);
    makePipe(err);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    std::vector<std::string> argv{options.executable.string()};
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> env = mergedEnvironment(options.environment);
    auto argvPointers = pointers(argv);
    auto envPointers = pointers(env);
    int spawned = ::posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        throw std::system_error(spawned, std::generic_category(), "posix_spawn " + argv[0]);
    }
    stdin_ = std::make_unique<LineWriter>(in[1]);
    stdoutFD_ = out[0];
    stderrFD_ = err[0];
    // Whoever holds the turn polls before reading, so a read never blocks while holding it.
    ::fcntl(stdoutFD_, F_SETFL, ::fcntl(stdoutFD_, F_GETFL) | O_NONBLOCK);
    readerWake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    callerWake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (readerWake_ < 0 || callerWake_ < 0) {
        int error = errno;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        for (int fd : {in[1], out[0], err[0], readerWake_, callerWake_})
            if (fd >= 0) ::close(fd);
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
    stdoutThread_ = std::thread([this] { readStdout(); });
    stderrThread_ = std::thread([this] { readStderr(); });
    reaperThread_ = std::thread([this] { reap(); });
    deadlineThread_ = std::thread([this] { expireDeadlines(); });
}

BackendProcess::~BackendProcess() {
    if (running()) ::kill(pid_, SIGKILL);
    closeInput();
    if (reaperThread_.joinable()) reaperThread_.join();
    {
        std::lock_guard guard(mutex_);
        closing_ = true;
        deadlinesChanged_.notify_all();
    }
    if (deadlineThread_.joinable()) deadlineThread_.join();
    if (stdoutThread_.joinable()) stdoutThread_.join();
    if (stderrThread_.joinable()) stderrThread_.join();
    ::close(stdoutFD_);
    ::close(stderrFD_);
    finishReplies();
    ::close(readerWake_);
    ::close(callerWake_);
}

void BackendProcess::finishReplies() {
    finishAll(RPCError(RPC::disconnected, "后端已断开"));
    std::size_t own = repliesRunningHere == replies_.get() ? 1 : 0;
    std::unique_lock lock(replies_->mutex);
    replies_->idle.wait(lock, [&] { return replies_->running <= own; });
}

void BackendProcess::complete(Completion completion, JSONValue result, std::optional<RPCError> error) {
    {
        std::lock_guard guard(replies_->mutex);
        ++replies_->running;
    }
    completions().submit([replies = replies_, completion = std::move(completion), result = std::move(result),
                          error = std::move(error)]() mutable {
        repliesRunningHere = replies.get();
        completion(std::move(result), std::move(error));
        completion = nullptr;  // what it holds goes before the count says it is done
        repliesRunningHere = nullptr;
        std::lock_guard guard(replies->mutex);
        --replies->running;
        replies->idle.notify_all();
    });
}

bool BackendProcess::sendLine(std::string_view line) {
    return stdin_->writeLine(line);
}

bool BackendProcess::send(const Frame& frame) {
    return sendLine(frame.encodedLine());
}

std::uint64_t BackendProcess::startRequest(const std::string& method, JSONValue params) {
    std::uint64_t id;
    {
        std::lock_guard guard(mutex_);
        id = nextID_++;
        waiting_[id] = std::make_shared<Waiting>();
        if (stdoutClosed_) {
            waiting_[id]->error = RPCError(RPC::disconnected, "后端已断开");
            waiting_[id]->done = true;
            return id;
        }
    }
    send(Frame::request(id, method, std::move(params)));
    return id;
}

JSONValue BackendProcess::awaitAnswer(std::uint64_t id, const std::string& method, double timeoutSeconds) {
    std::unique_lock lock(mutex_);
    auto it = waiting_.find(id);
    if (it == waiting_.end()) throw RPCError(RPC::internalError, "没有这个请求");
    std::shared_ptr<Waiting> entry = it->second;
    Deadline deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                               std::chrono::duration<double>(timeoutSeconds));
    while (!entry->done) {
        if (!turnTaken_ && !outputEnded_ && !linesLeft_) {
            takeTurn();
            lock.unlock();
            Read read = readUntilAnswered(*entry, deadline);
            lock.lock();
            giveTurnBack();
            if (read == Read::ended) outputEnded_ = true;
            // Through the wake-up file as well: the reader thread may be on its way to poll.
            if (linesLeft_ || outputEnded_) wake(readerWake_);
            if (readerWaitsForTurn_ > 0) turnFree_.notify_all();
            if (read == Read::none && !entry->done) break;  // the deadline passed
            continue;
        }
        ++callersWaiting_;
        bool late = changed_.wait_until(lock, deadline) == std::cv_status::timeout;
        --callersWaiting_;
        if (late) break;
    }
    waiting_.erase(id);
    if (!entry->done) throw RPCError(RPC::timeout, method + " 调用超时");
    if (entry->error) throw *entry->error;
    return entry->result ? std::move(*entry->result) : JSONValue();
}

// Reads until this entry is answered (some), its deadline passes (none) or stdout ends; also
// returns (some) after leaving a call to the reader thread.
BackendProcess::Read BackendProcess::readUntilAnswered(const Waiting& entry, Deadline deadline) {
    for (;;) {
        {
            std::lock_guard guard(mutex_);
            if (entry.done || linesLeft_) return Read::some;
        }
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return Read::none;
        auto leftNs = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec timeout{static_cast<time_t>(leftNs / 1000000000), static_cast<long>(leftNs % 1000000000)};
        pollfd fds[2] = {{stdoutFD_, POLLIN, 0}, {callerWake_, POLLIN, 0}};
        if (::ppoll(fds, 2, &timeout, nullptr) <= 0) continue;  // time-out or signal: looked at above
        if (fds[1].revents != 0) drain(callerWake_);
        if (fds[0].revents != 0 && readChunk(false) == Read::ended) return Read::ended;
    }
}

void BackendProcess::request(const std::string& method, JSONValue params, double timeoutSeconds, Completion done) {
    std::uint64_t id;
    {
        std::lock_guard guard(mutex_);
        if (stdoutClosed_) {
            complete(std::move(done), JSONValue(), RPCError(RPC::disconnected, "后端已断开"));
            return;
        }
        id = nextID_++;
        auto entry = std::make_shared<Waiting>();
        entry->completion = std::move(done);
        entry->method = method;
        entry->deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeoutSeconds));
        bool earliest = deadlines_.empty() || entry->deadline < deadlines_.begin()->first;
        deadlines_.emplace(entry->deadline, id);
        waiting_[id] = std::move(entry);
        if (earliest) deadlinesChanged_.notify_all();
    }
    send(Frame::request(id, method, std::move(params)));
}

void BackendProcess::settle(std::map<std::uint64_t, std::shared_ptr<Waiting>>::iterator entry,
                            std::optional<JSONValue> result, std::optional<RPCError> error) {
    std::shared_ptr<Waiting> waiting = entry->second;
    if (!waiting->completion) {
        waiting->result = std::move(result);
        waiting->error = std::move(error);
        waiting->done = true;  // its waiter is woken by the caller, once mutex_ is released
        return;
    }
    deadlines_.erase({waiting->deadline, entry->first});
    waiting_.erase(entry);
    complete(std::move(waiting->completion), result ? std::move(*result) : JSONValue(), std::move(error));
}

void BackendProcess::expireDeadlines() {
    std::unique_lock lock(mutex_);
    while (!closing_) {
        if (deadlines_.empty()) {
            deadlinesChanged_.wait(lock);
            continue;
        }
        Deadline next = deadlines_.begin()->first;
        if (std::chrono::steady_clock::now() < next) {
            deadlinesChanged_.wait_until(lock, next);
            continue;
        }
        std::uint64_t id = deadlines_.begin()->second;
        deadlines_.erase(deadlines_.begin());
        auto it = waiting_.find(id);
        if (it == waiting_.end()) continue;
        std::string method = it->second->method;
        settle(it, std::nullopt, RPCError(RPC::timeout, method + " 调用超时"));
        changed_.notify_all();  // a blocked caller of the same request
    }
}

JSONValue BackendProcess::request(const std::string& method, JSONValue params, double timeoutSeconds) {
    return awaitAnswer(startRequest(method, std::move(params)), method, timeoutSeconds);
}

void BackendProcess::notify(const std::string& method, JSONValue params) {
    send(Frame::notification(method, std::move(params)));
}

void BackendProcess::closeInput() {
    stdin_->close();
}

void BackendProcess::signal(int signalNumber) {
    if (running()) ::kill(pid_, signalNumber);
}

std::optional<int> BackendProcess::waitExit(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return exitStatus_.has_value() && stderrClosed_; });
    return exitStatus_;
}

bool BackendProcess::running() const {
    std::lock_guard guard(mutex_);
    return !exitStatus_.has_value();
}

std::string BackendProcess::stderrText() const {
    std::lock_guard guard(mutex_);
    return stderr_;
}

bool BackendProcess::waitForStderr(const std::string& text, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return stderr_.find(text) != std::string::npos; });
}

void BackendProcess::takeTurn() {
    assert(!turnTaken_);
    turnTaken_ = true;
#ifndef NDEBUG
    turnHolder_ = std::this_thread::get_id();
#endif
}

void BackendProcess::giveTurnBack() {
    assert(turnTaken_ && turnHolder_ == std::this_thread::get_id());
    turnTaken_ = false;
#ifndef NDEBUG
    turnHolder_ = std::thread::id();
#endif
}

void BackendProcess::readStdout() {
    // The memory the backend's output left behind goes back once it has been quiet a while.
    QuietRelease release;
    std::uint64_t chunksSeen = 0;
    for (;;) {
        // Read since the last look, by this thread or a caller: its memory is kept for now.
        if (std::uint64_t chunks = chunksRead_.load(std::memory_order_relaxed); chunks != chunksSeen) {
            chunksSeen = chunks;
            release.traffic();
        }
        pollfd fds[2] = {{stdoutFD_, POLLIN, 0}, {readerWake_, POLLIN, 0}};
        int ready = ::poll(fds, 2, release.waitMs());
        if (ready < 0 && errno != EINTR) break;
        if (ready == 0) {
            if (chunksRead_.load(std::memory_order_relaxed) == chunksSeen) release.quiet();
            continue;
        }
        if (fds[1].revents != 0) drain(readerWake_);
        {
            std::unique_lock lock(mutex_);
            if (turnTaken_) {
                // A caller reads its own answer, and with it whatever else comes; once it
                // gives the turn back we take the lines it left, or poll again.
                ++readerWaitsForTurn_;
                turnFree_.wait(lock, [&] { return !turnTaken_; });
                --readerWaitsForTurn_;
                if (!linesLeft_ && !outputEnded_) continue;
            }
            if (outputEnded_) break;
            takeTurn();
            linesLeft_ = false;
        }
        Read read = readChunk(true);
        {
            std::lock_guard guard(mutex_);
            giveTurnBack();
            // A caller that found the turn taken may read its answer itself now.
            if (callersWaiting_ > 0) changed_.notify_all();
        }
        if (read == Read::ended) break;
    }
    finishAll(RPCError(RPC::disconnected, "后端已断开"));
}

BackendProcess::Read BackendProcess::readChunk(bool mayRunCalls) {
    std::vector<std::string> lines;
    if (!leftLines_.empty()) {
        lines = std::move(leftLines_);
        leftLines_.clear();
    } else {
        ssize_t count = ::read(stdoutFD_, chunk_.data(), chunk_.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) return Read::none;
        if (count <= 0) return Read::ended;
        chunksRead_.fetch_add(1, std::memory_order_relaxed);
        lines = framer_.push(std::string_view(chunk_.data(), static_cast<std::size_t>(count)));
    }
    std::vector<Frame> answers;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Frame frame;
        try {
            frame = Frame::decode(lines[i]);
        } catch (const std::exception&) {
            ++unreadableLines_;
            continue;
        }
        if (frame.isCall()) settleAnswers(answers);  // in the order the backend wrote them
        if (frame.isCall() && !mayRunCalls) {
            leftLines_.assign(std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(i)),
                              std::make_move_iterator(lines.end()));
            std::lock_guard guard(mutex_);
            linesLeft_ = true;  // the reader thread is woken when the turn is given back
            break;
        }
        if (frame.isCall()) {
            if (onCall_) onCall_(frame);
        } else if (frame.id) {
            answers.push_back(std::move(frame));
        }
    }
    settleAnswers(answers);
    lines.clear();
    lines.shrink_to_fit();
    return Read::some;
}

void BackendProcess::wake(int eventFD) {
    std::uint64_t one = 1;
    (void)!::write(eventFD, &one, sizeof one);
}

void BackendProcess::drain(int eventFD) {
    std::uint64_t count;
    (void)!::read(eventFD, &count, sizeof count);
}

// All answers of one read under one lock, and the waiters woken once it is released: a
// waiter woken under the lock would only block again on it.
void BackendProcess::settleAnswers(std::vector<Frame>& answers) {
    if (answers.empty()) return;
    bool woken = false;
    {
        std::lock_guard guard(mutex_);
        for (Frame& frame : answers) {
            auto it = waiting_.find(*frame.id);
            if (it == waiting_.end() || it->second->done) continue;  // late or unknown: its caller has given up
            woken = woken || !it->second->completion;
            if (frame.error)
                settle(it, std::nullopt, std::move(frame.error));
            else
                settle(it, frame.result ? std::move(*frame.result) : JSONValue(), std::nullopt);
        }
    }
    answers.clear();
    if (woken) changed_.notify_all();
}

void BackendProcess::finishAll(const RPCError& error) {
    std::lock_guard guard(mutex_);
    stdoutClosed_ = true;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        auto next = std::next(it);
        if (!it->second->done) settle(it, std::nullopt, error);
        it = next;
    }
    changed_.notify_all();
    if (turnTaken_) wake(callerWake_);  // a caller reading its own answer is in poll, not waiting here
}

void BackendProcess::readStderr() {
    char buffer[4096];
    for (;;) {
        ssize_t count = ::read(stderrFD_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        std::lock_guard guard(mutex_);
        stderr_.append(buffer, static_cast<std::size_t>(count));
        // A backend that never stops writing must not grow the shell without end: the
        // latest lines are the ones that explain a failure.
        if (stderr_.size() > 2 * keptStderrBytes) stderr_.erase(0, stderr_.size() - keptStderrBytes);
        changed_.notify_all();
    }
    std::lock_guard guard(mutex_);
    stderrClosed_ = true;
    changed_.notify_all();
}

void BackendProcess::reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard guard(mutex_);
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    changed_.notify_all();
}

}  // namespace zent::shell
