#pragma once
// One backend program running as our child: frames go to its stdin, come from its stdout,
// and its stderr is kept. The shell and the test host both drive backends through this. Its
// pipes and its exit are watched by the one I/O thread all backends share (BackendIOLoop):
// a backend costs no thread of its own.
#include "ShellCore/BackendIOLoop.h"
#include "ZentProto/JSONValue.h"
#include "ZentProto/LineFramer.h"
#include "ZentProto/RPC.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zent::shell {

class BackendProcess : private BackendIOLoop::Owner {
public:
    struct Options {
        std::filesystem::path executable;
        std::vector<std::string> arguments;            // backends take none; for odd tests only
        std::map<std::string, std::string> environment;  // added to (or replacing in) ours
    };

    // Calls and notifications the backend sends us (host.*), one at a time and in the order
    // written, on a thread of a shared pool (never on the I/O thread, never on the thread of
    // a caller waiting for an answer). A handler may wait: while it does, this backend's
    // output stays in its pipe once a little of it is queued; other backends go on.
    using CallHandler = std::function<void(const Frame& frame)>;

    // Throws std::system_error when the program cannot be started.
    BackendProcess(Options options, CallHandler onCall);
    // Kills a child that still runs, drops the calls not yet handled and waits for one being
    // handled (so never from its own call handler).
    ~BackendProcess();
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Writes one frame as one line, never waiting: what the pipe has no room for goes out
    // from the I/O thread, in order. False when the backend's stdin is closed or broken, or
    // when it has left maxPendingInput bytes unread.
    bool send(const Frame& frame);
    bool sendLine(std::string_view line);  // raw bytes plus a line feed, for malformed-input tests

    // A request with an id of our own; the answer's result, or its error thrown as RPCError;
    // -32003 "<method> 调用超时" when none comes in time, -32005 when the backend ends first.
    JSONValue request(const std::string& method, JSONValue params, double timeoutSeconds = 10.0);
    // The same without waiting: the id to pass to awaitAnswer().
    std::uint64_t startRequest(const std::string& method, JSONValue params);
    JSONValue awaitAnswer(std::uint64_t id, const std::string& method, double timeoutSeconds = 10.0);
    // The same without a waiting thread: `done` runs once, on a shared worker pool, with the
    // answer, the time-out or the disconnection.
    using Completion = std::function<void(JSONValue result, std::optional<RPCError> error)>;
    void request(const std::string& method, JSONValue params, double timeoutSeconds, Completion done);
    void notify(const std::string& method, JSONValue params);

    void closeInput();
    void signal(int signalNumber);
    // Fails every request still waiting with -32005, then waits until every completion handed
    // to the pool has run (a completion calling this from its own thread is not waited for).
    // After it nothing of this process calls back: what the completions use may go.
    void finishReplies();

    // The exit status (or 128 + signal) once the process has ended, none on time-out. It
    // also waits (within the same time) for stdout and stderr to be read to their ends, so
    // that the last lines a dying backend wrote are in stderrText() and every frame it wrote
    // has been handed on (an answer settled, a call queued for the handler).
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    bool running() const;

    // The latest stderr output, at most about 2 × keptStderrBytes.
    static constexpr std::size_t keptStderrBytes = 512 * 1024;
    std::string stderrText() const;
    // Waits until stderr holds the text; true when it does.
    bool waitForStderr(const std::string& text, std::chrono::milliseconds timeout) const;
    std::size_t unreadableLines() const { return unreadableLines_; }

    // Input held for a backend that does not read, beyond which send() refuses (one line
    // larger than this still goes alone).
    static constexpr std::size_t maxPendingInput = 64u << 20;

private:
    using Deadline = std::chrono::steady_clock::time_point;
    using Key = BackendIOLoop::Key;
    struct Waiting {
        std::optional<JSONValue> result;
        std::optional<RPCError> error;
        bool done = false;
        // Set for requests made with a completion: no one waits, the answer is handed on.
        Completion completion;
        std::string method;
        Key timer = 0;  // the loop's timer for its deadline, with a completion only
    };

    // Reading stdout is one thread's turn at a time. The shared I/O thread reads whenever
    // output is ready and the turn is free; a caller blocked in awaitAnswer takes the free turn
    // and reads its answer itself, which spares the hand-off from the I/O thread. Whoever
    // reads hands the frames on in the order the backend wrote them: answers are settled at
    // once, calls go to this process's delivery queue, which runs them one at a time on the
    // shared pool (never on the I/O thread, so a handler that waits holds up no other backend,
    // and never on a caller's thread); an answer written behind a call waits in that queue.
    // The turn's states, under mutex_ (turnTaken_, outputEnded_, queue):
    //   free       false, false, short  the I/O thread's watch on stdout is armed; a waiting
    //                                   caller may take the turn while the queue is empty
    //   I/O        true,  false, -      the I/O thread reads one chunk and hands it on
    //   caller     true,  false, empty  a caller reads until its answer came, its deadline
    //                                   passed, or it queued a frame (then it gives the turn
    //                                   back and waits for the queue to settle its answer)
    //   held       false, false, full   the queue holds too much: no one reads (the backend
    //                                   waits in its own write) until it drains or the
    //                                   process has ended (what is left in the pipe is finite)
    //   ended      -,     true,  -      the end of stdout was read: no one reads again
    // The watch on stdout is armed only in the free state. Debug builds record who holds the
    // turn and assert that only its holder gives it back, and that no one arms the watch
    // while the turn is taken.
    enum class Read { some, handedOn, none, ended };
    struct Delivered;
    // Holding the turn; what goes to the handler is added to `queued`, for enqueue().
    Read readChunk(std::vector<Delivered>& queued);
    Read readUntilAnswered(const Waiting& entry, Deadline deadline, std::vector<Delivered>& queued);
    void takeTurn();      // under mutex_
    void giveTurnBack();  // under mutex_, by the thread that took it
    void armOutputIfFree();  // under mutex_
    bool deliveryFull() const;  // under mutex_
    static void wake(int eventFD);
    static void drain(int eventFD);

    // BackendIOLoop::Owner, on the I/O thread.
    enum Watched { outputWatch, errorWatch, inputWatch, exitWatch };
    void ready(int tag, std::uint32_t events) override;
    void due(Key key) override;
    void readOutput();
    void readErrors();
    void writeInput();
    void reapExit();
    void ended(int status);

    // The delivery queue: frames, and the end of output, in the order they were read.
    struct Delivered {
        Frame frame;
        std::size_t bytes = 0;
        bool end = false;  // the end of stdout: requests still waiting are failed
    };
    bool enqueue(std::vector<Delivered>& items);  // under mutex_, by the holder of the turn: true to start
    void startDelivering();
    void runDeliveries();  // on the pool, one at a time per process
    void settleAnswers(std::vector<Frame>& answers);
    void finishAll(const RPCError& error);
    // Under mutex_: completes the entry, handing a completion's answer to the pool; the caller
    // wakes a waiting thread (changed_).
    void settle(std::map<std::uint64_t, std::shared_ptr<Waiting>>::iterator entry, std::optional<JSONValue> result,
                std::optional<RPCError> error);
    void complete(Completion completion, JSONValue result, std::optional<RPCError> error);
    void closeInputLocked();  // under inputMutex_

    // Completions of this process on the shared pool, queued or running. Shared with them, so
    // that one that outlives the process (it may drop the last reference) still counts down.
    struct Replies {
        std::mutex mutex;
        std::condition_variable idle;
        std::size_t running = 0;
    };
    std::shared_ptr<Replies> replies_ = std::make_shared<Replies>();

    BackendIOLoop& loop_;
    CallHandler onCall_;
    pid_t pid_ = -1;
    int stdoutFD_ = -1;
    int stderrFD_ = -1;
    int pidFD_ = -1;  // none where the kernel has no pidfds: then reaperThread_ waits
    Key outputKey_ = 0;
    Key errorKey_ = 0;
    Key exitKey_ = 0;
    std::thread reaperThread_;

    // Lines for stdin that the pipe had no room for: the I/O thread writes them when it has,
    // so that no sender ever waits for a backend that does not read.
    std::mutex inputMutex_;
    int stdinFD_ = -1;
    Key inputKey_ = 0;
    std::string pendingInput_;
    std::size_t pendingSent_ = 0;  // of pendingInput_, already written
    bool inputClosing_ = false;    // closed once what is pending is written
    bool inputFailed_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::uint64_t nextID_ = 1;
    std::map<std::uint64_t, std::shared_ptr<Waiting>> waiting_;
    std::map<Key, std::uint64_t> deadlines_;  // the loop's timers of requests with a completion
    std::string stderr_;
    std::optional<int> exitStatus_;
    bool stdoutClosed_ = false;  // requests are failed at once
    bool stderrClosed_ = false;
    std::atomic<std::size_t> unreadableLines_{0};
    bool turnTaken_ = false;
#ifndef NDEBUG
    std::thread::id turnHolder_;
#endif
    bool outputEnded_ = false;
    bool outputArmed_ = false;
    std::size_t callersWaiting_ = 0;
    // Wakes the caller holding the turn when its request is failed from outside.
    int callerWake_ = -1;
    // Used by the holder of the turn only.
    LineFramer framer_;

    std::deque<Delivered> deliveries_;
    std::size_t deliveryBytes_ = 0;
    bool delivering_ = false;  // a pool thread runs the queue
    bool closing_ = false;     // the destructor runs: the queue is dropped
};

}  // namespace zent::shell
