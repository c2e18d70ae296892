/*
 * Plays the shell's side of the channel for one backend. Frames from the backend arrive in
 * handle(), which records them and then answers from a script or a built-in default. Tests read or
 * wait on that record; mutex_ guards it together with the scripts, and changed_ signals each
 * addition.
 */
#include "ShellTestHost/FakeShell.h"

namespace zent::shell {

// The callback may run before backend_ is set; handle() then blocks until the notify below.
FakeShell::FakeShell(Options options) : options_(std::move(options)) {
    auto backend = std::make_unique<BackendProcess>(
        BackendProcess::Options{options_.executable, {}, options_.environment},
        [this](const Frame& frame) { handle(frame); });
    std::lock_guard guard(mutex_);
    backend_ = std::move(backend);
    changed_.notify_all();
}

void FakeShell::script(const std::string& method, Script script) {
    std::lock_guard guard(mutex_);
    options_.scripts[method] = std::move(script);
}

void FakeShell::handle(const Frame& frame) {
    Script script;
    {
        // The backend can speak before the constructor has stored it: wait for that.
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [&] { return backend_ != nullptr; });
        calls_.push_back(frame);
        changed_.notify_all();
        auto it = options_.scripts.find(*frame.method);
        // Copied so that it runs without the lock: a script may call calls() or script() without
        // deadlocking.
        if (it != options_.scripts.end()) script = it->second;
    }
    if (!frame.id) return;  // host.emit, host.tray.push: recorded above, never answered

    const JSONValue params = frame.params ? *frame.params : JSONValue();
    std::optional<JSONValue> result;
    try {
        if (script) {
            // A script goes before the built-in answers, so one for host.hello makes answerHello
            // irrelevant.
            result = script(params);
        } else if (*frame.method == "host.hello") {
            if (!options_.answerHello) return;
            HelloResult hello{"1.0.0", options_.dataDir.string(), options_.settings, "system", JSONValue(JSONObject())};
            result = encode(hello);
        } else if (*frame.method == "host.notify") {
            // A null result is still a reply, unlike an empty optional, which sends nothing.
            result = JSONValue();
        } else if (*frame.method == "host.service.call") {
            throw RPCError(RPC::serviceDenied, "服务未提供");
        } else {
            throw RPCError(RPC::capabilityDenied, "未授权的调用 " + *frame.method);
        }
    } catch (const RPCError& error) {
        backend_->send(Frame::failure(*frame.id, error));
        return;
    }
    if (result) backend_->send(Frame::ok(*frame.id, std::move(*result)));
}

std::vector<Frame> FakeShell::calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
}

std::vector<Frame> FakeShell::calls(const std::string& method) const {
    std::lock_guard guard(mutex_);
    std::vector<Frame> out;
    for (const Frame& frame : calls_)
        if (frame.method == method) out.push_back(frame);
    return out;
}

std::vector<JSONValue> FakeShell::emits(const std::string& event) const {
    std::vector<JSONValue> out;
    for (const Frame& frame : calls("host.emit")) {
        if (!frame.params) continue;
        const JSONValue* name = frame.params->get("event");
        if (name && name->stringValue() && *name->stringValue() == event) {
            const JSONValue* payload = frame.params->get("payload");
            // An emit without a payload counts too, as a null value.
            out.push_back(payload ? *payload : JSONValue());
        }
    }
    return out;
}

bool FakeShell::waitForCalls(const std::string& method, std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Counts the whole record, so frames that came before the wait are included. A frame is
    // recorded before its answer goes out, so true does not mean the backend has been answered.
    return changed_.wait_for(lock, timeout, [&] {
        std::size_t found = 0;
        for (const Frame& frame : calls_)
            if (frame.method == method) ++found;
        return found >= count;
    });
}

bool FakeShell::waitForEmits(const std::string& event, std::size_t count, std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (emits(event).size() >= count) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock lock(mutex_);
        // emits() takes the lock itself, so a frame can slip in between the check and this wait,
        // its signal missed. The 20 ms cap makes the loop look again, and may overrun the timeout
        // by about as much.
        changed_.wait_for(lock, std::chrono::milliseconds(20));
    }
}

}  // namespace zent::shell
