#pragma once
// A backend's one connection to the shell: matches answers to the calls it made, turns
// silence into time-outs, keeps requests that arrive before the module is ready, and offers
// the calls a backend makes on the shell.
#include "ZentModuleRuntime/Router.h"
#include "ZentBase/WorkerPool.h"
#include "ZentProto/JSONValue.h"
#include "ZentProto/RPC.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zent {

class HostLink : public std::enable_shared_from_this<HostLink> {
public:
    // Where whole lines go (one or more, joined by line feeds; the channel appends the last)
    // and how the process ends.
    // The skeleton passes stdout and _exit; tests pass recorders.
    struct Channel {
        std::function<void(std::string_view line)> writeLine;
        std::function<void(int status)> endProcess;
        // Starts another thread reading the input where this one stopped; false when it cannot.
        // When set, the reader runs a request itself while nothing else runs (no hand-off to
        // a pool thread), and hands the reading on if that request takes longer than
        // `handOverAfter`. Unset, every request goes to the pool.
        std::function<bool()> continueReading = {};
        // Writes the lines writeLine held back to send together with the answers that follow;
        // a call on the shell waits for its answer only once it is out (or, where the output
        // is full, handed to a thread that writes it). Unset: none are held.
        std::function<void()> writeGathered = {};
        // Called on mod.shut before its answer is written, which may wait for the shell to
        // read: what ends the process in time if it does not. Unset: nothing.
        std::function<void()> endingSoon = {};
    };

    static constexpr double defaultTimeout = 10.0;
    // How long a request run by the reader may hold the input before another thread reads on.
    static constexpr std::chrono::microseconds handOverAfter{1000};
    // Requests that wait for the router or for room on the pool; past this many, requests are
    // answered "busy" (RPC::busy) at once and notifications are dropped.
    static constexpr std::size_t defaultMaxWaiting = 1024;

    // requests.maxInFlight bounds the requests on the pool; up to maxWaiting more wait here.
    HostLink(std::string module, Channel channel, WorkerPool::Limits requests = {},
             std::size_t maxWaiting = defaultMaxWaiting);
    ~HostLink();
    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;

    const std::string& module() const { return module_; }

    // ---- incoming, from the reader thread and the skeleton ----
    // Never waits for room: answers to our calls are taken at once, whatever the load, since a
    // handler may be waiting for one. Requests run on the link's worker pool; while it is full,
    // or before install, they wait in the backlog, and when that is full too they are refused
    // with RPC::busy.
    // False when the calling thread ran a request that took long, and reading went on in
    // another thread meanwhile (Channel::continueReading): the caller must stop reading.
    bool receive(Frame frame);
    void install(Router router);

    // ---- calls on the shell; block the calling thread; throw RPCError ----
    JSONValue call(const std::string& method, JSONValue params, double timeoutSeconds = defaultTimeout);
    JSONValue call(const std::string& method, JSONValue params, std::uint64_t id, double timeoutSeconds);
    // host.notify; every failure is swallowed (the shell may not show it, and nobody waits on it).
    void notify(const std::string& title, const std::string& body);
    // host.service.call: another module's method through the shell.
    JSONValue service(const std::string& target, const std::string& method, JSONValue payload);

    // ---- notifications to the shell; return at once ----
    void emit(const std::string& event, JSONValue payload);
    void trayText(const std::string& mode, const std::string& text);
    // Several tray texts, (mode, text) in order, in one write: the shell reads them at once.
    void trayTexts(const std::vector<std::pair<std::string, std::string>>& texts);
    void trayIcon(const std::string& mode, std::string_view rgba, std::int64_t width, std::int64_t height,
                  const std::string& key, bool templateImage);

    // "[module] message" on standard error.
    void log(std::string_view message) const;

    // Writes one frame as one line; a frame that cannot be encoded is dropped.
    void send(const Frame& frame);

private:
    struct PendingCall {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<JSONValue> result;
        std::optional<RPCError> error;
        bool done = false;
    };

    void complete(const std::shared_ptr<PendingCall>& call, std::optional<JSONValue> result, std::optional<RPCError> error);
    // Under lock_: hands backlog requests to the pool while it has room.
    void startWaiting();
    void start(Frame frame);  // under lock_, with room on the pool
    // The answer's line, written by the caller (empty for a notification).
    std::string serve(const Frame& frame, const Router::Handler* handler);
    void finished();
    bool runHere(const Frame& frame, const Router::Handler* handler);  // lock_ held on entry, released
    void watchReader();
    static std::string answerLine(const Frame& request, JSONValue result);
    static std::string answerLine(const Frame& request, const RPCError& error);
    void writeAnswer(const std::string& line);

    std::string module_;
    Channel channel_;
    std::mutex lock_;
    std::uint64_t nextID_ = 1;
    std::map<std::uint64_t, std::shared_ptr<PendingCall>> pending_;
    std::optional<Router> router_;
    // Requests not yet on the pool, in arrival order: before install, or while the pool is full.
    std::deque<Frame> backlog_;
    const std::size_t maxOnPool_;
    const std::size_t maxWaiting_;
    std::size_t onPool_ = 0;
    bool refusing_ = false;  // the backlog overflowed and has not drained since: logged once
    // A request the reader runs itself, and the watch that hands the reading on when it is slow.
    // The states, all under lock_ (runningHere_, handOver_):
    //   reading      false, none      the reader reads; the watch waits for a run (or sleeps,
    //                                 or, after a long quiet spell, has ended: watchEnded_, and
    //                                 the next run here joins it and starts another)
    //   running      true,  none      the reader serves a request; the watch times it
    //   starting     true,  starting  it was slow: the watch starts a new reader (onPool_ counts
    //                                 the request); a reader whose request ends waits here
    //   handed over  true,  done      another thread reads; when the request ends, its reader
    //                                 stops reading and gives its pool place back
    // and back to reading. A watch that cannot start a reader returns to running (the reader
    // goes on once its request ends). checkHandOver() asserts this in debug builds.
    enum class HandOver { none, starting, done };
    void checkHandOver() const;  // under lock_
    bool runningHere_ = false;
    HandOver handOver_ = HandOver::none;
    std::uint64_t runsHere_ = 0;
    bool watchIdle_ = false;
    bool watchEnded_ = false;  // the watch returned; readerWatch_ is still to be joined
    bool closing_ = false;
    std::condition_variable hereChanged_;
    std::thread readerWatch_;
    // Last: it is destroyed first, waiting for the requests that still use this link.
    WorkerPool requests_;
};

}  // namespace zent
