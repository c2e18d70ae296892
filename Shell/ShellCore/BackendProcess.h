#pragma once
// One backend program running as our child: frames go to its stdin, come from its stdout,
// and its stderr is kept. The shell and the test host both drive backends through this.
#include "ZentBase/LineWriter.h"
#include "ZentProto/JSONValue.h"
#include "ZentProto/LineFramer.h"
#include "ZentProto/RPC.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zent::shell {

class BackendProcess {
public:
    struct Options {
        std::filesystem::path executable;
        std::vector<std::string> arguments;            // backends take none; for odd tests only
        std::map<std::string, std::string> environment;  // added to (or replacing in) ours
    };

    // Calls and notifications the backend sends us (host.*), on the stdout reader thread
    // (never on the thread of a caller waiting for an answer).
    using CallHandler = std::function<void(const Frame& frame)>;

    // Throws std::system_error when the program cannot be started.
    BackendProcess(Options options, CallHandler onCall);
    ~BackendProcess();  // kills a child that still runs
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Writes one frame as one line. False when the backend's stdin is closed.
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
    // also waits (within the same time) for stderr to be read to its end, so that the last
    // lines a dying backend wrote are in stderrText().
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    bool running() const;

    // The latest stderr output, at most about 2 × keptStderrBytes.
    static constexpr std::size_t keptStderrBytes = 512 * 1024;
    std::string stderrText() const;
    // Waits until stderr holds the text; true when it does.
    bool waitForStderr(const std::string& text, std::chrono::milliseconds timeout) const;
    std::size_t unreadableLines() const { return unreadableLines_; }

private:
    using Deadline = std::chrono::steady_clock::time_point;
    struct Waiting {
        std::optional<JSONValue> result;
        std::optional<RPCError> error;
        bool done = false;
        // Set for requests made with a completion: no one waits, the answer is handed on.
        Completion completion;
        std::string method;
        Deadline deadline;
    };

    // Reading stdout is one thread's turn at a time. The reader thread reads whenever output
    // is ready and the turn is free; a caller blocked in awaitAnswer takes the free turn and
    // reads its answer itself, which spares the wake-up of a thread in between. Calls from
    // the backend run on the reader thread only: a caller that meets one leaves it, and the
    // lines behind it, to the reader thread.
    // The turn's states, under mutex_ (turnTaken_, linesLeft_, outputEnded_):
    //   free        false, false, false  the reader thread polls; a waiting caller may take it
    //   reader      true,  false, -      the reader thread reads a chunk and handles it all
    //   caller      true,  false, -      a caller reads until its answer came or its deadline
    //   lines left  false, true,  -      a caller met a call of the backend and gave the turn
    //                                    back with the lines behind it: only the reader thread
    //                                    may take it now (callers wait on changed_)
    //   ended       -,     -,     true   a caller read the end: the reader thread finishes
    // Debug builds record who holds the turn and assert that only its holder gives it back.
    enum class Read { some, none, ended };
    void readStdout();
    Read readChunk(bool mayRunCalls);  // holding the turn
    Read readUntilAnswered(const Waiting& entry, Deadline deadline);  // holding the turn
    static void wake(int eventFD);
    static void drain(int eventFD);
    void readStderr();
    void reap();
    void settleAnswers(std::vector<Frame>& answers);
    void finishAll(const RPCError& error);
    // Under mutex_: completes the entry, handing a completion's answer to the pool; the caller
    // wakes a waiting thread (changed_).
    void settle(std::map<std::uint64_t, std::shared_ptr<Waiting>>::iterator entry, std::optional<JSONValue> result,
                std::optional<RPCError> error);
    void expireDeadlines();
    void complete(Completion completion, JSONValue result, std::optional<RPCError> error);

    // Completions of this process on the shared pool, queued or running. Shared with them, so
    // that one that outlives the process (it may drop the last reference) still counts down.
    struct Replies {
        std::mutex mutex;
        std::condition_variable idle;
        std::size_t running = 0;
    };
    std::shared_ptr<Replies> replies_ = std::make_shared<Replies>();

    CallHandler onCall_;
    pid_t pid_ = -1;
    int stdoutFD_ = -1;
    int stderrFD_ = -1;
    std::unique_ptr<LineWriter> stdin_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::uint64_t nextID_ = 1;
    std::map<std::uint64_t, std::shared_ptr<Waiting>> waiting_;
    std::string stderr_;
    std::optional<int> exitStatus_;
    bool stdoutClosed_ = false;
    bool stderrClosed_ = false;
    std::atomic<std::size_t> unreadableLines_{0};
    bool turnTaken_ = false;
    void takeTurn();      // under mutex_
    void giveTurnBack();  // under mutex_, by the thread that took it
#ifndef NDEBUG
    std::thread::id turnHolder_;
#endif
    bool outputEnded_ = false;  // a caller read the end of stdout: the reader thread finishes
    bool linesLeft_ = false;    // a caller left lines to the reader thread
    std::size_t readerWaitsForTurn_ = 0;
    std::size_t callersWaiting_ = 0;
    std::condition_variable turnFree_;
    // Wake the reader thread for lines a caller left, and the caller holding the turn when
    // its request is failed from outside; one each, so that neither drains the other's.
    int readerWake_ = -1;
    int callerWake_ = -1;
    // Used by the holder of the turn only.
    LineFramer framer_;
    std::string chunk_;
    std::vector<std::string> leftLines_;
    // Chunks read from stdout so far, by whichever thread held the turn: the reader thread
    // tells quiet spells from traffic by it.
    std::atomic<std::uint64_t> chunksRead_{0};
    std::set<std::pair<Deadline, std::uint64_t>> deadlines_;  // of the requests with a completion
    // Apart from changed_: the deadline thread need not wake for every answer and stderr line.
    std::condition_variable deadlinesChanged_;
    bool closing_ = false;

    std::thread stdoutThread_;
    std::thread stderrThread_;
    std::thread reaperThread_;
    std::thread deadlineThread_;
};

}  // namespace zent::shell
