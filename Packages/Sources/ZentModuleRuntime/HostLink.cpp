#include "ZentModuleRuntime/HostLink.h"

#include "ZentBase/Base64.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace zent {

HostLink::HostLink(std::string module, Channel channel, WorkerPool::Limits requests, std::size_t maxWaiting)
    : module_(std::move(module)),
      channel_(std::move(channel)),
      maxOnPool_(std::max<std::size_t>(requests.maxInFlight, 1)),
      maxWaiting_(std::max<std::size_t>(maxWaiting, 1)),
      // The link keeps the pool within its bound itself, so submitting never waits.
      requests_([&] {
          requests.maxInFlight = SIZE_MAX;
          return requests;
      }()) {}

HostLink::~HostLink() {
    {
        std::lock_guard guard(lock_);
        closing_ = true;
    }
    hereChanged_.notify_all();
    if (readerWatch_.joinable()) readerWatch_.join();
}

bool HostLink::receive(Frame frame) {
    if (!frame.method) {
        if (!frame.id) return true;
        std::shared_ptr<PendingCall> call;
        {
            std::lock_guard guard(lock_);
            auto it = pending_.find(*frame.id);
            if (it == pending_.end()) return true;  // unknown or late: the caller already saw its time-out
            call = std::move(it->second);
            pending_.erase(it);
        }
        if (frame.error)
            complete(call, std::nullopt, std::move(frame.error));
        else
            complete(call, frame.result ? std::move(*frame.result) : JSONValue(), std::nullopt);
        return true;
    }
    // The shell's end request is honoured in every phase, before the handshake included.
    if (*frame.method == "mod.shut" || *frame.method == "mod.shutdown") {
        if (channel_.endingSoon) channel_.endingSoon();
        if (frame.id) send(Frame::ok(*frame.id, JSONValue()));
        channel_.endProcess(0);
        return true;
    }
    std::unique_lock lock(lock_);
    if (router_ && backlog_.empty() && onPool_ < maxOnPool_) {
        // Nothing else runs: the reader serves it at once, saving the hand-off to a pool thread.
        if (channel_.continueReading && onPool_ == 0 && !closing_) {
            if (watchEnded_) {
                // It ended after a long quiet spell, releasing lock_ for good as it went.
                readerWatch_.join();
                watchEnded_ = false;
            }
            if (!readerWatch_.joinable()) {
                try {
                    readerWatch_ = std::thread([this] { watchReader(); });
                } catch (const std::system_error&) {
                    // Without the watch nothing may run on the reader: the pool takes this one.
                }
            }
            if (readerWatch_.joinable()) {
                lock.release();
                return runHere(frame, router_->find(*frame.method));
            }
        }
        start(std::move(frame));
        return true;
    }
    if (backlog_.size() < maxWaiting_) {
        backlog_.push_back(std::move(frame));
        return true;
    }
    // Full. The reader never waits here: the answers to our own calls come on the same input,
    // and a handler that holds the pool may be waiting for one. The excess is refused at once.
    const bool firstRefusal = !refusing_;
    refusing_ = true;
    lock.unlock();
    if (firstRefusal) log("请求过多:多出的请求答以繁忙,多出的通知丢弃");
    writeAnswer(answerLine(frame, RPCError(RPC::busy, "模块繁忙,请稍后再试")));
    return true;
}

void HostLink::checkHandOver() const {
    // Only a request that runs on the reader is ever handed over, and while it is, it counts
    // as one on the pool, so that the new reader runs nothing itself meanwhile.
    assert(handOver_ == HandOver::none || runningHere_);
    assert(handOver_ == HandOver::none || onPool_ >= 1);
    assert(!runningHere_ || (readerWatch_.joinable() && !watchEnded_));
}

bool HostLink::runHere(const Frame& frame, const Router::Handler* handler) {
    std::unique_lock lock(lock_, std::adopt_lock);
    assert(!runningHere_ && handOver_ == HandOver::none);
    runningHere_ = true;
    ++runsHere_;
    checkHandOver();
    if (watchIdle_) hereChanged_.notify_one();
    lock.unlock();

    std::string answer = serve(frame, handler);

    lock.lock();
    hereChanged_.wait(lock, [&] { return handOver_ != HandOver::starting; });
    checkHandOver();
    runningHere_ = false;
    const bool handedOver = handOver_ != HandOver::none;
    if (handedOver) {
        // It was slow: another thread reads now, and this request counted as one on the pool.
        handOver_ = HandOver::none;
        hereChanged_.notify_all();
        --onPool_;
        checkHandOver();
        startWaiting();
    }
    lock.unlock();
    writeAnswer(answer);  // once it no longer counts as running (see start())
    return !handedOver;
}

// While the reader runs a request, a slow one must not hold up the requests and answers
// behind it (a handler may even wait for one of those answers): past handOverAfter, another
// thread takes over the reading. The watch wakes on a timer only while requests come; after
// a few rounds without one it sleeps until the next: a backend polled every few seconds must
// not wake a hundred times after each request. After a long quiet spell it ends.
void HostLink::watchReader() {
    ::pthread_setname_np(::pthread_self(), "reader-watch");
    constexpr int quietRounds = 3;
    constexpr std::chrono::seconds endAfterQuiet{10};
    std::unique_lock lock(lock_);
    int quiet = 0;
    std::uint64_t seen = runsHere_;
    while (!closing_) {
        if (handOver_ == HandOver::done) {  // the slow request goes on; nothing to watch till it ends
            hereChanged_.wait(lock, [&] { return closing_ || handOver_ != HandOver::done; });
            continue;
        }
        if (!runningHere_) {
            quiet = runsHere_ != seen ? 0 : quiet + 1;
            seen = runsHere_;
            if (quiet < quietRounds) {
                hereChanged_.wait_for(lock, handOverAfter, [&] { return closing_ || runsHere_ != seen; });
            } else {
                watchIdle_ = true;
                bool ran = hereChanged_.wait_for(lock, endAfterQuiet, [&] { return closing_ || runningHere_; });
                watchIdle_ = false;
                if (!ran) {
                    // A backend nobody uses keeps no thread for it; the next request starts one.
                    watchEnded_ = true;
                    return;
                }
            }
            continue;
        }
        std::uint64_t run = runsHere_;
        hereChanged_.wait_for(lock, handOverAfter, [&] { return closing_ || !runningHere_ || runsHere_ != run; });
        if (closing_ || !runningHere_ || runsHere_ != run) continue;
        // Counted as on the pool until it ends, so that the new reader runs nothing itself meanwhile.
        handOver_ = HandOver::starting;
        ++onPool_;
        checkHandOver();
        lock.unlock();
        bool continued = channel_.continueReading();
        lock.lock();
        if (continued) {
            handOver_ = HandOver::done;
        } else {
            handOver_ = HandOver::none;  // nobody took over: the reader goes on once this request ends
            --onPool_;
        }
        checkHandOver();
        hereChanged_.notify_all();
    }
}

void HostLink::install(Router router) {
    std::lock_guard guard(lock_);
    router_ = std::move(router);
    startWaiting();
}

void HostLink::startWaiting() {
    if (!router_) return;
    while (!backlog_.empty() && onPool_ < maxOnPool_) {
        Frame next = std::move(backlog_.front());
        backlog_.pop_front();
        start(std::move(next));
    }
    if (backlog_.empty()) refusing_ = false;
}

void HostLink::start(Frame frame) {
    ++onPool_;
    // The router is never replaced once installed, and the pool dies with the link, so both
    // outlive every request.
    const Router::Handler* handler = router_->find(*frame.method);
    requests_.submit([this, handler, frame = std::move(frame)] {
        ::pthread_setname_np(::pthread_self(), "request");
        std::string answer = serve(frame, handler);
        // No longer counted before the answer leaves: the requests the shell sends once it has
        // the answer find nothing running, and the reader serves them itself, in their order.
        finished();
        writeAnswer(answer);
    });
}

void HostLink::finished() {
    std::lock_guard guard(lock_);
    --onPool_;
    startWaiting();
}

std::string HostLink::serve(const Frame& frame, const Router::Handler* handler) {
    if (handler == nullptr) return answerLine(frame, RPCError(RPC::methodNotFound, "未知方法 " + *frame.method));
    try {
        static const JSONValue none;
        JSONValue result = (*handler)(frame.params ? *frame.params : none, *this);
        return answerLine(frame, std::move(result));
    } catch (const RPCError& error) {
        return answerLine(frame, error);
    } catch (const std::exception& error) {
        return answerLine(frame, RPCError(RPC::internalError, error.what()));
    } catch (...) {
        return answerLine(frame, RPCError(RPC::internalError, "未知错误"));
    }
}

std::string HostLink::answerLine(const Frame& request, JSONValue result) {
    if (!request.id) return {};  // notifications are never answered
    try {
        return Frame::ok(*request.id, std::move(result)).encodedLine();
    } catch (const std::exception& error) {
        // A result JSON cannot hold (a NaN, say) must still end the shell's wait now.
        return answerLine(request, RPCError(RPC::internalError, error.what()));
    }
}

std::string HostLink::answerLine(const Frame& request, const RPCError& error) {
    if (!request.id) return {};
    try {
        return Frame::failure(*request.id, error).encodedLine();
    } catch (const std::exception&) {
        return {};  // dropped, as send() drops it
    }
}

void HostLink::writeAnswer(const std::string& line) {
    if (!line.empty()) channel_.writeLine(line);
}

void HostLink::send(const Frame& frame) {
    std::string line;
    try {
        line = frame.encodedLine();
    } catch (const std::exception&) {
        return;  // dropped: a call fails by its time-out, an answer was handled above
    }
    channel_.writeLine(line);
}

void HostLink::complete(const std::shared_ptr<PendingCall>& call, std::optional<JSONValue> result,
                        std::optional<RPCError> error) {
    std::lock_guard guard(call->mutex);
    call->result = std::move(result);
    call->error = std::move(error);
    call->done = true;
    call->ready.notify_all();
}

JSONValue HostLink::call(const std::string& method, JSONValue params, double timeoutSeconds) {
    std::uint64_t id;
    {
        std::lock_guard guard(lock_);
        id = nextID_++;
    }
    return call(method, std::move(params), id, timeoutSeconds);
}

JSONValue HostLink::call(const std::string& method, JSONValue params, std::uint64_t id, double timeoutSeconds) {
    auto waiting = std::make_shared<PendingCall>();
    {
        std::lock_guard guard(lock_);
        pending_[id] = waiting;
    }
    send(Frame::request(id, method, std::move(params)));
    if (channel_.writeGathered) channel_.writeGathered();

    std::unique_lock wait(waiting->mutex);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    if (!waiting->ready.wait_until(wait, deadline, [&] { return waiting->done; })) {
        wait.unlock();
        bool timedOut;
        {
            std::lock_guard guard(lock_);
            timedOut = pending_.erase(id) > 0;
        }
        // When the entry was already gone, an answer won the race and is about to land.
        if (timedOut) throw RPCError(RPC::timeout, method + " 调用超时");
        wait.lock();
        waiting->ready.wait(wait, [&] { return waiting->done; });
    }
    if (waiting->error) throw *waiting->error;
    return std::move(*waiting->result);
}

void HostLink::notify(const std::string& title, const std::string& body) {
    try {
        call("host.notify", JSONValue::object({{"title", title}, {"body", body}}));
    } catch (const std::exception&) {
        // A notification the shell could not show changes nothing for the caller.
    }
}

JSONValue HostLink::service(const std::string& target, const std::string& method, JSONValue payload) {
    return call("host.service.call",
                JSONValue::object({{"target", target}, {"method", method}, {"payload", std::move(payload)}}));
}

void HostLink::emit(const std::string& event, JSONValue payload) {
    send(Frame::notification("host.emit", JSONValue::object({{"event", event}, {"payload", std::move(payload)}})));
}

void HostLink::trayText(const std::string& mode, const std::string& text) {
    send(Frame::notification("host.tray.push", JSONValue::object({{"mode", mode}, {"text", text}})));
}

void HostLink::trayTexts(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::string lines;
    for (const auto& [mode, text] : texts) {
        std::string line;
        try {
            line = Frame::notification("host.tray.push", JSONValue::object({{"mode", mode}, {"text", text}})).encodedLine();
        } catch (const std::exception&) {
            continue;  // dropped, as send() drops it
        }
        if (!lines.empty()) lines += '\n';
        lines += line;
    }
    if (!lines.empty()) channel_.writeLine(lines);
}

void HostLink::trayIcon(const std::string& mode, std::string_view rgba, std::int64_t width, std::int64_t height,
                        const std::string& key, bool templateImage) {
    JSONValue icon = JSONValue::object(
        {{"rgba", base64Encode(rgba)}, {"w", width}, {"h", height}, {"key", key}, {"template", templateImage}});
    send(Frame::notification("host.tray.push", JSONValue::object({{"mode", mode}, {"icon", std::move(icon)}})));
}

void HostLink::log(std::string_view message) const {
    std::string line = "[" + module_ + "] ";
    line += message;
    line += '\n';
    // One write, so that lines from concurrent threads do not interleave.
    ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;  // nowhere left to report a failing stderr
}

}  // namespace zent
