#include "ShellCore/BackendProcess.h"

#include "ShellCore/OwnVariables.h"

#include "ZentBase/WorkerPool.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace zent::shell {
namespace {

void makePipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
}

void makeNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> out;
    for (std::string& entry : environmentForChildren()) {
        std::string name = entry.substr(0, entry.find('='));
        if (!extra.count(name)) out.push_back(std::move(entry));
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

int exitStatusOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Frames queued for their handler beyond which no one reads that backend's output until the
// handler catches up: the backend then waits in its own write, as it would for a reader of
// its own. A larger frame still goes alone.
constexpr std::size_t heldFrames = 256;
constexpr std::size_t heldBytes = 4u << 20;

// Completions of every backend's requests and the deliveries of their calls. Its queue is not
// bounded: it holds no more than the requests the shell itself has in flight plus one
// delivery run per backend, and the I/O thread that feeds it must never wait.
WorkerPool& pool() {
    // Never destroyed: a completion may still run while the program's statics go away.
    static WorkerPool* pool = new WorkerPool(WorkerPool::Limits{.maxThreads = 16,
                                                                .extraThreads = 64,
                                                                .maxInFlight = SIZE_MAX,
                                                                .stallAfter = std::chrono::milliseconds(100),
                                                                .idleTimeout = std::chrono::seconds(10)});
    return *pool;
}

// So that a look at the shell's threads tells what each is for.
void nameWorkThread() {
    thread_local bool named = false;
    if (named) return;
    ::pthread_setname_np(::pthread_self(), "backend-work");
    named = true;
}

// One per reading thread (the I/O thread, a caller reading its own answer), not per backend.
std::string& readBuffer() {
    thread_local std::string buffer(64 * 1024, '\0');
    return buffer;
}

// The replies of the process whose completion runs on this thread, if any.
thread_local const void* repliesRunningHere = nullptr;

}  // namespace

BackendProcess::BackendProcess(Options options, CallHandler onCall)
    : loop_(BackendIOLoop::shared()), onCall_(std::move(onCall)), framer_(RPC::maxFrameBytes) {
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
    stdinFD_ = in[1];
    stdoutFD_ = out[0];
    stderrFD_ = err[0];
    // Our ends only: the I/O thread must never block on one, nor a sender on stdin.
    for (int fd : {stdinFD_, stdoutFD_, stderrFD_}) makeNonBlocking(fd);
    // Opened while the child cannot have been reaped: the pidfd is of our child.
    pidFD_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    try {
        callerWake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (callerWake_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
        {
            // The watches may fire before the constructor returns; they look at state under
            // these locks.
            std::lock_guard guard(mutex_);
            outputKey_ = loop_.watch(stdoutFD_, EPOLLIN, *this, outputWatch);
            outputArmed_ = true;
            errorKey_ = loop_.watch(stderrFD_, EPOLLIN, *this, errorWatch);
            if (pidFD_ >= 0) exitKey_ = loop_.watch(pidFD_, EPOLLIN, *this, exitWatch);
        }
        {
            std::lock_guard guard(inputMutex_);
            inputKey_ = loop_.watch(stdinFD_, 0, *this, inputWatch);  // armed when lines wait
        }
        // A kernel without pidfds: a thread of its own waits for this child.
        if (pidFD_ < 0)
            reaperThread_ = std::thread([this] {
                int status = 0;
                while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
                }
                ended(exitStatusOf(status));
            });
    } catch (...) {
        loop_.detach(*this);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        for (int fd : {stdinFD_, stdoutFD_, stderrFD_, pidFD_, callerWake_})
            if (fd >= 0) ::close(fd);
        throw;
    }
}

BackendProcess::~BackendProcess() {
    signal(SIGKILL);
    {
        std::lock_guard guard(mutex_);
        closing_ = true;  // what waits for the call handler is dropped
    }
    loop_.detach(*this);
    {
        // A call being handled ends first (so never destroy a process from its own handler).
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !delivering_; });
    }
    if (reaperThread_.joinable()) {
        reaperThread_.join();
    } else if (running()) {  // the I/O thread, detached, reaps it no more
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    {
        std::lock_guard guard(inputMutex_);
        if (stdinFD_ >= 0) ::close(stdinFD_);
        stdinFD_ = -1;
    }
    finishReplies();
    for (int fd : {stdoutFD_, stderrFD_, pidFD_, callerWake_})
        if (fd >= 0) ::close(fd);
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
    pool().submit([replies = replies_, completion = std::move(completion), result = std::move(result),
                   error = std::move(error)]() mutable {
        nameWorkThread();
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
    std::lock_guard guard(inputMutex_);
    if (stdinFD_ < 0 || inputClosing_ || inputFailed_) return false;
    std::size_t waiting = pendingInput_.size() - pendingSent_;
    if (waiting > 0) {
        // Behind what waits, which the I/O thread (armed for it) writes first.
        if (waiting + line.size() + 1 > maxPendingInput) return false;
        pendingInput_.append(line);
        pendingInput_ += '\n';
        return true;
    }
    // Nothing waits: as much as the pipe takes goes now, from this thread, with no hand-off.
    iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {const_cast<char*>("\n"), 1}};
    ssize_t written;
    do written = ::writev(stdinFD_, parts, 2);
    while (written < 0 && errno == EINTR);
    if (written < 0 && errno != EAGAIN) {
        inputFailed_ = true;
        return false;
    }
    std::size_t done = written < 0 ? 0 : static_cast<std::size_t>(written);
    if (done == line.size() + 1) return true;
    pendingInput_.assign(done < line.size() ? line.substr(done) : std::string_view());
    pendingInput_ += '\n';
    pendingSent_ = 0;
    loop_.arm(inputKey_, EPOLLOUT);
    return true;
}

void BackendProcess::writeInput() {
    std::lock_guard guard(inputMutex_);
    if (stdinFD_ < 0) return;  // closed after the pipe was reported ready
    while (pendingSent_ < pendingInput_.size()) {
        ssize_t written = ::write(stdinFD_, pendingInput_.data() + pendingSent_, pendingInput_.size() - pendingSent_);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) break;
        if (written < 0) {
            inputFailed_ = true;  // the backend closed its stdin: what waits is lost with it
            break;
        }
        pendingSent_ += static_cast<std::size_t>(written);
    }
    if (!inputFailed_ && pendingSent_ < pendingInput_.size()) {
        // Room again for what is sent meanwhile, without copying the rest each time.
        if (pendingSent_ >= pendingInput_.size() / 2) {
            pendingInput_.erase(0, pendingSent_);
            pendingSent_ = 0;
        }
        loop_.arm(inputKey_, EPOLLOUT);
        return;
    }
    std::string().swap(pendingInput_);  // a burst's buffer goes back
    pendingSent_ = 0;
    if (inputClosing_) closeInputLocked();
}

void BackendProcess::closeInputLocked() {
    loop_.drop(inputKey_);
    inputKey_ = 0;
    ::close(stdinFD_);
    stdinFD_ = -1;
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
        // With frames queued for the handler, the answer would queue behind them anyway.
        if (!turnTaken_ && !outputEnded_ && !delivering_ && deliveries_.empty()) {
            takeTurn();
            lock.unlock();
            std::vector<Delivered> queued;
            Read read = readUntilAnswered(*entry, deadline, queued);
            lock.lock();
            if (enqueue(queued)) startDelivering();
            giveTurnBack();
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
// returns (handedOn) once it queued a frame for the handler.
BackendProcess::Read BackendProcess::readUntilAnswered(const Waiting& entry, Deadline deadline,
                                                      std::vector<Delivered>& queued) {
    for (;;) {
        {
            std::lock_guard guard(mutex_);
            if (entry.done) return Read::some;
        }
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return Read::none;
        auto leftNs = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec timeout{static_cast<time_t>(leftNs / 1000000000), static_cast<long>(leftNs % 1000000000)};
        pollfd fds[2] = {{stdoutFD_, POLLIN, 0}, {callerWake_, POLLIN, 0}};
        if (::ppoll(fds, 2, &timeout, nullptr) <= 0) continue;  // time-out or signal: looked at above
        if (fds[1].revents != 0) drain(callerWake_);
        if (fds[0].revents == 0) continue;
        Read read = readChunk(queued);
        if (read == Read::ended || read == Read::handedOn) return read;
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
        Deadline deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                   std::chrono::duration<double>(timeoutSeconds));
        entry->timer = loop_.at(deadline, *this);
        deadlines_.emplace(entry->timer, id);
        waiting_[id] = std::move(entry);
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
    if (waiting->timer != 0) {
        loop_.drop(waiting->timer);
        deadlines_.erase(waiting->timer);
    }
    waiting_.erase(entry);
    complete(std::move(waiting->completion), result ? std::move(*result) : JSONValue(), std::move(error));
}

void BackendProcess::due(Key key) {
    std::lock_guard guard(mutex_);
    auto deadline = deadlines_.find(key);
    if (deadline == deadlines_.end()) return;  // answered while the timer fired
    auto it = waiting_.find(deadline->second);
    deadlines_.erase(deadline);
    if (it == waiting_.end()) return;
    it->second->timer = 0;
    settle(it, std::nullopt, RPCError(RPC::timeout, it->second->method + " 调用超时"));
}

JSONValue BackendProcess::request(const std::string& method, JSONValue params, double timeoutSeconds) {
    return awaitAnswer(startRequest(method, std::move(params)), method, timeoutSeconds);
}

void BackendProcess::notify(const std::string& method, JSONValue params) {
    send(Frame::notification(method, std::move(params)));
}

void BackendProcess::closeInput() {
    std::lock_guard guard(inputMutex_);
    if (stdinFD_ < 0 || inputClosing_) return;
    inputClosing_ = true;
    // Otherwise the I/O thread closes it once what waits is written.
    if (pendingSent_ >= pendingInput_.size() || inputFailed_) closeInputLocked();
}

void BackendProcess::signal(int signalNumber) {
    std::lock_guard guard(mutex_);
    if (exitStatus_) return;
    // Through the pidfd where there is one: a pid reaped meanwhile may already name another process.
    if (pidFD_ >= 0)
        ::syscall(SYS_pidfd_send_signal, pidFD_, signalNumber, nullptr, 0);
    else
        ::kill(pid_, signalNumber);
}

std::optional<int> BackendProcess::waitExit(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return exitStatus_.has_value() && stderrClosed_ && outputEnded_; });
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
    // A caller reads now: the I/O thread need not wake for this output.
    if (outputArmed_) {
        loop_.arm(outputKey_, 0);
        outputArmed_ = false;
    }
}

void BackendProcess::giveTurnBack() {
    // No one arms the watch while the turn is taken.
    assert(turnTaken_ && turnHolder_ == std::this_thread::get_id() && !outputArmed_);
    turnTaken_ = false;
#ifndef NDEBUG
    turnHolder_ = std::thread::id();
#endif
    armOutputIfFree();
    // A caller that found the turn taken may read its answer itself now.
    if (callersWaiting_ > 0) changed_.notify_all();
}

bool BackendProcess::deliveryFull() const {
    return deliveries_.size() >= heldFrames || deliveryBytes_ >= heldBytes;
}

void BackendProcess::armOutputIfFree() {
    if (turnTaken_ || outputEnded_ || outputArmed_ || closing_) return;
    // Once the process has ended, what is left in the pipe is finite: it is read whatever the
    // handler is doing, so that the end is seen.
    if (deliveryFull() && !exitStatus_) return;
    loop_.arm(outputKey_, EPOLLIN);
    outputArmed_ = true;
}

void BackendProcess::ready(int tag, std::uint32_t) {
    switch (tag) {
        case outputWatch: readOutput(); break;
        case errorWatch: readErrors(); break;
        case inputWatch: writeInput(); break;
        case exitWatch: reapExit(); break;
        default: break;
    }
}

void BackendProcess::readOutput() {
    {
        std::lock_guard guard(mutex_);
        outputArmed_ = false;  // one-shot: spent
        // Taken, ended or held: whoever frees it arms the watch again.
        if (turnTaken_ || outputEnded_ || (deliveryFull() && !exitStatus_)) return;
        takeTurn();
    }
    std::vector<Delivered> queued;
    readChunk(queued);  // one chunk a turn: a busy backend does not hold up the others
    bool start;
    {
        std::lock_guard guard(mutex_);
        start = enqueue(queued);
        giveTurnBack();
    }
    // Once mutex_ is free: the pool thread takes it at once.
    if (start) startDelivering();
}

BackendProcess::Read BackendProcess::readChunk(std::vector<Delivered>& queued) {
    std::string& chunk = readBuffer();
    ssize_t count;
    do count = ::read(stdoutFD_, chunk.data(), chunk.size());
    while (count < 0 && errno == EINTR);
    if (count < 0 && errno == EAGAIN) return Read::none;
    // Frames behind one that waits for the handler wait too: the queue only empties meanwhile.
    bool behind;
    {
        std::lock_guard guard(mutex_);
        behind = delivering_ || !deliveries_.empty();
    }
    if (count <= 0) {
        {
            std::lock_guard guard(mutex_);
            outputEnded_ = true;
            changed_.notify_all();
        }
        if (behind)
            queued.push_back(Delivered{Frame(), 0, true});
        else
            finishAll(RPCError(RPC::disconnected, "后端已断开"));
        return Read::ended;
    }
    loop_.noteTraffic(static_cast<std::size_t>(count));
    std::vector<std::string> lines = framer_.push(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
    std::vector<Frame> answers;
    for (std::string& line : lines) {
        Frame frame;
        try {
            frame = Frame::decode(line);
        } catch (const std::exception&) {
            ++unreadableLines_;
            continue;
        }
        if (!frame.isCall() && !frame.id) continue;  // an answer to no request of ours
        if (frame.isCall() || behind || !queued.empty())
            queued.push_back(Delivered{std::move(frame), line.size()});
        else
            answers.push_back(std::move(frame));
    }
    lines.clear();
    lines.shrink_to_fit();
    settleAnswers(answers);  // all of them came before what is queued
    return queued.empty() ? Read::some : Read::handedOn;
}

// Queued before the turn is given back: the next reader's answers must not overtake them.
bool BackendProcess::enqueue(std::vector<Delivered>& items) {
    if (items.empty() || closing_) return false;
    for (Delivered& item : items) {
        deliveryBytes_ += item.bytes;
        deliveries_.push_back(std::move(item));
    }
    items.clear();
    if (delivering_) return false;
    delivering_ = true;
    return true;
}

void BackendProcess::startDelivering() {
    pool().submit([this] { runDeliveries(); });
}

void BackendProcess::runDeliveries() {
    nameWorkThread();
    std::unique_lock lock(mutex_);
    std::vector<Frame> answers;
    while (!deliveries_.empty() && !closing_) {
        Delivered item = std::move(deliveries_.front());
        deliveries_.pop_front();
        deliveryBytes_ -= item.bytes;
        // Answers in a row are settled under one lock.
        if (!item.end && !item.frame.isCall()) {
            answers.push_back(std::move(item.frame));
            while (!deliveries_.empty() && !deliveries_.front().end && !deliveries_.front().frame.isCall()) {
                deliveryBytes_ -= deliveries_.front().bytes;
                answers.push_back(std::move(deliveries_.front().frame));
                deliveries_.pop_front();
            }
        }
        armOutputIfFree();  // below the bound again: reading goes on
        lock.unlock();
        if (!answers.empty())
            settleAnswers(answers);
        else if (item.end)
            finishAll(RPCError(RPC::disconnected, "后端已断开"));
        else if (onCall_)
            onCall_(item.frame);
        lock.lock();
    }
    delivering_ = false;
    // The destructor, and callers that wait for the queue to empty before they read.
    changed_.notify_all();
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

void BackendProcess::readErrors() {
    std::string& chunk = readBuffer();
    ssize_t count;
    do count = ::read(stderrFD_, chunk.data(), chunk.size());
    while (count < 0 && errno == EINTR);
    std::lock_guard guard(mutex_);
    if (count == 0 || (count < 0 && errno != EAGAIN)) {
        stderrClosed_ = true;
        changed_.notify_all();
        return;
    }
    if (count > 0) {
        stderr_.append(chunk.data(), static_cast<std::size_t>(count));
        // A backend that never stops writing must not grow the shell without end: the
        // latest lines are the ones that explain a failure.
        if (stderr_.size() > 2 * keptStderrBytes) stderr_.erase(0, stderr_.size() - keptStderrBytes);
        changed_.notify_all();
    }
    loop_.arm(errorKey_, EPOLLIN);
}

void BackendProcess::reapExit() {
    int status = 0;
    pid_t reaped;
    do reaped = ::waitpid(pid_, &status, WNOHANG);
    while (reaped < 0 && errno == EINTR);
    if (reaped == 0) {  // a readable pidfd says it has ended; should the kernel differ, look again
        std::lock_guard guard(mutex_);
        loop_.arm(exitKey_, EPOLLIN);
        return;
    }
    ended(exitStatusOf(status));
}

void BackendProcess::ended(int status) {
    std::lock_guard guard(mutex_);
    exitStatus_ = status;
    armOutputIfFree();  // a held stdout is read to its end now
    changed_.notify_all();
}

}  // namespace zent::shell
