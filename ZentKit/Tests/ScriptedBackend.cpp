/*
 * Plays the shell's side of a module context from a script. A call is recorded and then either
 * parked in `held` or answered, from the method's queue first and from the base class once that is
 * empty. Service calls take the same answering path but are not held. The release functions answer
 * parked calls later, in whatever order the test needs, and the remaining functions look through
 * the records.
 */
#include "ZentKit/Tests/ScriptedBackend.h"

#include <stdexcept>

namespace zent::test {

void ScriptedBackend::call(const std::string& module, const std::string& method, std::optional<std::string> params,
                           DataReply reply) {
    // Recorded before the hold check, so a held call already shows up in count() and callsOf().
    calls.push_back({module, method, params, {}});
    if (hold || holding.count(method)) {
        held.emplace_back(method, std::move(reply));
        return;
    }
    respond(method, std::move(reply));
}

void ScriptedBackend::service(const std::string& caller, const std::string& target, const std::string& method,
                              std::optional<std::string> payload, DataReply reply) {
    services.push_back({target, method, payload, caller});
    respond(method, std::move(reply));
}

void ScriptedBackend::patchOwnSettings(const std::string&, const std::string& patch) {
    patches.push_back(patch);
    if (refusePatches) throw refusal;
    if (!storesPatches) return;
    // The shell replaces the stored top-level keys that the patch names.
    JSONValue stored = JSONValue::parse(settings);
    // Stored text that is not an object counts as an empty one.
    JSONObject merged = stored.objectValue() ? *stored.objectValue() : JSONObject();
    JSONValue change = JSONValue::parse(patch);
    // The patch itself must be an object. Nested objects are replaced whole: `{"a":{"x":1},"b":2}`
    // patched with `{"a":{"y":3}}` gives `{"a":{"y":3},"b":2}`.
    for (const auto& [key, value] : *change.objectValue()) merged.set(key, value);
    settings = JSONValue(std::move(merged)).compactString();
}

void ScriptedBackend::setWindowSize(const std::string&, const std::string& name, QSizeF size) {
    sizes.emplace_back(name, size);
}

void ScriptedBackend::pickFolder(const QString& prompt, FolderReply reply) {
    prompts.push_back(prompt);
    // Replies before pickFolder returns.
    reply(picked);
}

void ScriptedBackend::deliverAnswer(const Answer& a, const DataReply& reply) {
    if (a.result)
        reply(Outcome<std::string>::success(*a.result));
    else
        reply(Outcome<std::string>::failure(std::make_exception_ptr(a.error)));
}

void ScriptedBackend::respond(const std::string& method, DataReply reply) {
    auto next = queued.find(method);
    if (next != queued.end() && !next->second.empty()) {
        // Copied and popped before delivery, because the reply may call the same method again and
        // must then find the next answer.
        Answer a = next->second.front();
        next->second.pop_front();
        deliverAnswer(a, reply);
        return;
    }
    answer(method, std::move(reply));
}

void ScriptedBackend::release(const std::string& method, const Answer& a) {
    for (auto it = held.begin(); it != held.end(); ++it)
        if (it->first == method) {
            // Taken out of the list before it is answered, since the reply may make a call that is
            // held in turn, and growing the vector would invalidate `it`.
            DataReply reply = std::move(it->second);
            held.erase(it);
            deliverAnswer(a, reply);
            return;
        }
    throw std::logic_error("no held call of " + method);
}

void ScriptedBackend::release(std::size_t index, const Answer& a) {
    // The entry stays, so the other indexes do not shift. heldCount() goes on counting it, and a
    // later release() answers it again. An index out of range throws.
    deliverAnswer(a, held.at(index).second);
}

void ScriptedBackend::releaseFirst(const Answer& a) {
    if (held.empty()) throw std::logic_error("no held call");
    DataReply reply = std::move(held.front().second);
    held.erase(held.begin());
    deliverAnswer(a, reply);
}

void ScriptedBackend::release() {
    hold = false;
    holding.clear();
    // Holding is switched off and the list moved out first, so a call made from inside a reply is
    // answered directly and does not join the list being walked.
    auto pending = std::move(held);
    held.clear();
    for (auto& [method, reply] : pending) respond(method, std::move(reply));
}

int ScriptedBackend::heldCount(const std::string& method) const {
    int n = 0;
    for (const auto& h : held) n += h.first == method;
    return n;
}

int ScriptedBackend::count(const std::string& method) const {
    int n = 0;
    for (const auto& c : calls) n += c.method == method;
    return n;
}

std::vector<std::string> ScriptedBackend::methods() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.method);
    return out;
}

std::vector<FakeContextBackend::Call> ScriptedBackend::callsOf(const std::string& method) const {
    std::vector<Call> out;
    for (const auto& c : calls)
        if (c.method == method) out.push_back(c);
    return out;
}

std::optional<JSONValue> ScriptedBackend::lastParams(const std::string& method) const {
    // The latest call decides: if it had no parameters the result is empty, even when an earlier
    // call had some.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->method == method) return it->params ? std::optional(JSONValue::parse(*it->params)) : std::nullopt;
    return std::nullopt;
}

JSONValue ScriptedBackend::params(const std::string& method, int nth) const {
    std::vector<const Call*> found;
    for (const auto& c : calls)
        if (c.method == method) found.push_back(&c);
    if (found.empty()) return JSONValue();
    const Call* c = nth < 0 ? found.back() : found.at(static_cast<std::size_t>(nth));
    // Null therefore means either that the method was never called or that the chosen call carried
    // no parameters.
    return c->params ? JSONValue::parse(*c->params) : JSONValue();
}

std::vector<WindowOp> ScriptedBackend::windowOpsFor(const std::string& name) const {
    std::vector<WindowOp> ops;
    // The module is not compared, so windows of the same name in different modules are listed
    // together.
    for (const auto& [module, window, op] : windowOps)
        if (window == name) ops.push_back(op);
    return ops;
}

}  // namespace zent::test
