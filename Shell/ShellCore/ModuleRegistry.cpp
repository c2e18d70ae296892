/*
 * Connects module backends with the front end and with each other. The constructor makes one
 * supervisor per catalog entry; frames from a backend come in through handleCall(), which answers
 * them itself, hands them to the host through toFront(), or passes them to another module through
 * service() and call(). Requests in the other direction carry settings, pasteboard changes and
 * broadcasts to backends that are up. Replies come back through callbacks that use the registry,
 * so it must outlive its backends; the destructor stops them first. Settings deliveries have their
 * own mutex and per-module flags to keep them in order.
 */
#include "ShellCore/ModuleRegistry.h"

#include "ShellCore/ReadableText.h"
#include "ZentProto/SemVer.h"

#include <iostream>
#include <system_error>
#include <thread>

namespace zent::shell {
namespace {

// Parameters of host.service.call. The payload may be left out and is then a default JSONValue,
// while target and method are required.
struct ServiceCallParams {
    std::string target;
    std::string method;
    JSONValue payload;
    template <class V>
    void fields(V& v) {
        v.required("target", target);
        v.required("method", method);
        v.defaulted("payload", payload, JSONValue());
    }
};

// Host calls that only a module claiming the capability may make.
const std::map<std::string, std::string>& capabilityOfMethod() {
    // Reader threads of several backends may arrive here together: C++ initializes a local static
    // once, and afterwards the table is only read.
    static const std::map<std::string, std::string> table{
        {"host.pasteboard.write", Capability::pasteboardWrite},
        {"host.pasteboard.pasteInto", Capability::pasteboardPasteInto},
        {"host.ai.config", Capability::aiConfig},
        {"host.ble.batteries", Capability::bleBattery},
        {"host.hid.logitechBatteries", Capability::hidLogitech},
    };
    return table;
}

// A missing key and a value that is not a string both give "", so a notification with a malformed
// title still goes out with its body.
std::string stringParam(const JSONValue& params, const char* key) {
    const JSONValue* value = params.get(key);
    return value && value->stringValue() ? *value->stringValue() : std::string();
}

// A tray push with its text cut to what a tray item can show.
JSONValue readableTrayPush(const JSONValue& params) {
    // Params that are no object or have no text string pass through unchanged. Otherwise the
    // object is copied and only its text replaced, so the other members reach the tray as sent.
    const JSONValue* text = params.get("text");
    if (!text || !text->stringValue() || !params.objectValue()) return params;
    JSONObject shown = *params.objectValue();
    shown.set("text", readableText(*text->stringValue(), readable::trayText));
    return JSONValue(std::move(shown));
}

}  // namespace

ModuleRegistry::ModuleRegistry(ModuleCatalog catalog, ShellPaths paths, HostServices& host, std::string shellVersion,
                               FrontQueue::Limits frontLimits)
    : catalog_(std::move(catalog)),
      paths_(std::move(paths)),
      host_(host),
      shellVersion_(std::move(shellVersion)),
      settings_(paths_.settingsFile()) {
    // Refusals are settled before the supervisors are made, so the entry handed to each one
    // already carries its verdict.
    catalog_.checkShellVersion(shellVersion_);
    for (const ModuleEntry& entry : catalog_.entries()) {
        const std::string id = entry.manifest.id;
        if (entry.manifest.settings) settings_.setSecretKeys(id, entry.manifest.settings->secretKeys);
        // The callbacks take the id by value because they run long after this loop step. They also
        // hold this, which ties them to the registry's address.
        modules_[id] = std::make_unique<ModuleSupervisor>(
            entry, [this, id](const Frame& frame, FrontQueue& queue) { handleCall(id, frame, queue); },
            [this, id](ModuleState state) {
                // The host learns the new state first; then every module, this one included, gets
                // modulesChanged. The states starting and stopped send no such event.
                host_.stateChanged(id, state);
                // Others may depend on this module's services.
                if (state == ModuleState::up || state == ModuleState::down || state == ModuleState::restarting)
                    for (const auto& [other, supervisor] : modules_) host_.event(other, "modulesChanged", JSONValue());
            },
            SystemClock::shared(), RestartPolicy::Options{}, frontLimits);
    }
}

ModuleRegistry::~ModuleRegistry() {
    // Done in the destructor body, while the settings, maps and mutex that the supervisors'
    // callbacks use still exist.
    stopAll();
}

// Each module's start and stop concern its own backend only (one at a time per module, under
// its supervisor's lifecycle lock), so all modules go at once: the slowest spawn or the
// slowest backend to end sets the time, not their sum.
void ModuleRegistry::forEachAtOnce(const std::function<void(ModuleSupervisor&)>& work) {
    std::vector<std::thread> threads;
    // Room is reserved up front, so growing the vector cannot throw while threads already started
    // are unjoined, which would end the process.
    threads.reserve(modules_.size());
    for (auto& [id, supervisor] : modules_) {
        ModuleSupervisor* module = supervisor.get();
        try {
            // The work can be captured by reference because all threads are joined before this
            // method returns; the module pointer is copied because it changes with each turn of
            // the loop.
            threads.emplace_back([&work, module] { work(*module); });
        } catch (const std::system_error&) {
            work(*module);  // no thread to be had: this one in turn
        }
    }
    for (std::thread& thread : threads) thread.join();
}

void ModuleRegistry::startAll() {
    forEachAtOnce([this](ModuleSupervisor& module) { module.start(environment_); });
}

void ModuleRegistry::stopAll() {
    forEachAtOnce([](ModuleSupervisor& module) { module.stop(); });
}

void ModuleRegistry::restart(const std::string& moduleID) {
    // An unknown id does nothing. Stop and start run in turn on the caller's thread, so the caller
    // waits for both.
    if (ModuleSupervisor* module = supervisor(moduleID)) {
        module->stop();
        module->start(environment_);
    }
}

std::vector<std::string> ModuleRegistry::moduleIDs() const {
    std::vector<std::string> ids;
    // Ids come in catalog order, not in the key order of the modules_ map.
    for (const ModuleEntry& entry : catalog_.entries()) ids.push_back(entry.manifest.id);
    return ids;
}

const ModuleEntry* ModuleRegistry::entry(const std::string& moduleID) const {
    return catalog_.find(moduleID);
}

ModuleSupervisor* ModuleRegistry::supervisor(const std::string& moduleID) const {
    auto it = modules_.find(moduleID);
    return it == modules_.end() ? nullptr : it->second.get();
}

ModuleState ModuleRegistry::state(const std::string& moduleID) const {
    ModuleSupervisor* module = supervisor(moduleID);
    // An unknown id reads as stopped, so callers that need to tell the two apart must ask entry().
    return module ? module->state() : ModuleState::stopped;
}

std::string ModuleRegistry::downReason(const std::string& moduleID) const {
    ModuleSupervisor* module = supervisor(moduleID);
    return module ? module->downReason() : std::string();
}

bool ModuleRegistry::isAvailable(const std::string& moduleID) const {
    const ModuleEntry* found = entry(moduleID);
    // A refused module is unavailable whatever its state. Of the others, one without a backend
    // process is available at once, and one with a process only while it is up.
    if (!found || !found->refused.empty()) return false;
    return !found->manifest.process || state(moduleID) == ModuleState::up;
}

std::filesystem::path ModuleRegistry::dataDir(const std::string& moduleID) const {
    return paths_.moduleDataDir(moduleID);
}

void ModuleRegistry::call(const std::string& moduleID, const std::string& method, std::optional<JSONValue> params,
                          Reply reply) {
    ModuleSupervisor* module = supervisor(moduleID);
    // For an unknown module the reply runs right here, before call() returns; otherwise it is left
    // to the request's callback. Callers should therefore hold no lock that their reply needs.
    if (!module) return reply(JSONValue(), RPCError(RPC::moduleDown, "没有模块 " + moduleID));
    touch();
    // A call without params still goes out as a request; the frame carries an empty object,
    // which every backend reads as "no params".
    module->request(method, params ? std::move(*params) : JSONValue(JSONObject()),
                    [this, reply = std::move(reply)](JSONValue result, std::optional<RPCError> error) {
                        touch();
                        // Bundles show a backend's error messages as they come: cut to a readable length here.
                        if (error) error = RPCError(error->code, readableText(error->message, readable::message));
                        reply(std::move(result), std::move(error));
                    });
}

void ModuleRegistry::service(const std::string& caller, const std::string& target, const std::string& method,
                             std::optional<JSONValue> payload, Reply reply) {
    // What the manifest provides is checked before the state, so an undeclared method gets
    // serviceDenied even when the target is not running, and moduleDown is kept for services that
    // do exist.
    const ModuleEntry* provider = entry(target);
    if (!provider || !provider->manifest.provides(method))
        return reply(JSONValue(), RPCError(RPC::serviceDenied, "模块 " + target + " 不提供 " + method));
    // A provider that is still starting takes the call once it is up, as its own bundle's calls do.
    if (!isAvailable(target) && state(target) != ModuleState::starting)
        return reply(JSONValue(), RPCError(RPC::moduleDown, "模块 " + target + " 未运行"));
    (void)caller;  // the provider's manifest alone decides what may be called
    call(target, method, std::move(payload), std::move(reply));
}

void ModuleRegistry::patchSettings(const std::string& moduleID, const JSONValue& patch) {
    // Unlike call(), which reports through its reply, this throws on an unknown module, so the
    // caller has to catch it.
    if (!entry(moduleID)) throw RPCError(RPC::invalidParams, "没有模块 " + moduleID);
    // When the store returns false, neither the backend nor the bundle is told.
    if (!settings_.patch(moduleID, patch)) return;
    deliverSettings(moduleID);
    host_.event(moduleID, "settingsChanged", JSONValue());
}

// A backend runs each request on a thread of its own, so two settings objects sent back to
// back could be applied in either order and leave it with the older one. One delivery is in
// flight per module; patches arriving meanwhile are folded into one more delivery of the
// settings as they stand when it goes out.
void ModuleRegistry::deliverSettings(const std::string& moduleID) {
    ModuleSupervisor* module = supervisor(moduleID);
    // A backend that is not up is sent nothing here; it receives its settings in the answer to
    // host.hello when it starts.
    if (!module || module->state() != ModuleState::up) return;
    {
        std::lock_guard guard(deliveryMutex_);
        SettingsDelivery& delivery = deliveries_[moduleID];
        // With one delivery out, three further patches only set this flag three times; the reply
        // then triggers a single delivery that contains all three.
        if (delivery.inFlight) {
            delivery.again = true;
            return;
        }
        delivery.inFlight = true;
    }
    touch();
    // The settings are read after inFlight is set. A patch stored after this read finds the flag
    // up and asks for another round, so its change is not lost.
    module->request("mod.settingsChanged", settings_.wholeFor(moduleID), [this, moduleID](JSONValue, std::optional<RPCError> error) {
        touch();
        if (error) std::cerr << "zent-shell: " << moduleID << ": mod.settingsChanged: " << error->message << "\n";
        bool again;
        {
            std::lock_guard guard(deliveryMutex_);
            SettingsDelivery& delivery = deliveries_[moduleID];
            again = delivery.again;
            // Both flags are cleared after a failed delivery too, so one error does not block
            // later ones. They must be cleared before the next call, which would otherwise see
            // inFlight and return without sending.
            delivery = {};
        }
        // Called once the guard above is gone, because deliverSettings() locks deliveryMutex_
        // itself.
        if (again) deliverSettings(moduleID);
    });
}

// Backends that are not up are skipped and get no later copy; replies and errors are ignored.
void ModuleRegistry::broadcast(const std::string& method) {
    for (auto& [id, module] : modules_)
        if (module->state() == ModuleState::up) module->request(method, JSONValue(JSONObject()), [](JSONValue, std::optional<RPCError>) {});
}

bool ModuleRegistry::watchesPasteboard(const std::string& moduleID) const {
    const ModuleEntry* found = entry(moduleID);
    return found && found->manifest.hasCapability(Capability::pasteboardWatch);
}

bool ModuleRegistry::watchesUnpaused(const std::string& moduleID) const {
    if (!watchesPasteboard(moduleID)) return false;
    JSONValue own = settings_.moduleSettings(moduleID);
    const JSONValue* paused = own.get("paused");
    // Only a boolean true pauses; a missing value or one of another type leaves the module
    // watching.
    return !(paused && paused->boolValue() == true);
}

bool ModuleRegistry::takesPasteboard(const std::string& moduleID, const ModuleSupervisor& module) const {
    return module.state() == ModuleState::up && watchesUnpaused(moduleID);
}

// Tells whether some unpaused watcher is not up. Every state other than up counts, so stopped and
// down do as well as starting and restarting.
bool ModuleRegistry::pasteboardAwaited() const {
    for (const auto& [id, module] : modules_)
        if (module->state() != ModuleState::up && watchesUnpaused(id)) return true;
    return false;
}

// Uses the same test as pasteboardChanged(), but a module's state may change between the two
// calls, so true does not promise a taker.
bool ModuleRegistry::pasteboardWanted() const {
    for (const auto& [id, module] : modules_)
        if (takesPasteboard(id, *module)) return true;
    return false;
}

// Sends the change to the modules that take it and returns how many there were. `delivered` runs
// once all of them have replied, on the thread that brings the last reply.
int ModuleRegistry::pasteboardChanged(const JSONValue& params, std::function<void()> delivered) {
    std::vector<ModuleSupervisor*> takers;
    for (auto& [id, module] : modules_)
        if (takesPasteboard(id, *module)) takers.push_back(module.get());
    // With no takers there is no reply to wait for, so the callback runs before this method
    // returns.
    if (takers.empty()) {
        if (delivered) delivered();
        return 0;
    }
    // Set to the full number before the first request goes out, so an early reply cannot bring it
    // to zero too soon. It is shared because the replies outlive this call, and atomic because
    // they may come on different threads.
    auto left = std::make_shared<std::atomic<int>>(static_cast<int>(takers.size()));
    for (ModuleSupervisor* module : takers) {
        touch();
        std::string id = module->entry().manifest.id;
        module->request("pb.changed", params, [this, id, left, delivered](JSONValue, std::optional<RPCError> error) {
            touch();
            if (error) std::cerr << "zent-shell: " << id << ": pb.changed: " << error->message << "\n";
            // Errors count as replies, so one failing backend does not hold up the callback. With
            // three takers the counter goes 2, 1, 0, and only the reply that sees 0 calls it.
            if (--*left == 0 && delivered) delivered();
        });
    }
    return static_cast<int>(takers.size());
}

// Looks the supervisor up by id at the time of answering, as an answer may come long after the
// call. When an error is given, the result is dropped.
void ModuleRegistry::answer(const std::string& moduleID, const Frame& frame, JSONValue result,
                            std::optional<RPCError> error) {
    if (!frame.id) return;  // a notification gets no answer
    ModuleSupervisor* module = supervisor(moduleID);
    if (!module) return;
    touch();
    module->send(error ? Frame::failure(*frame.id, *error) : Frame::ok(*frame.id, std::move(result)));
}

// Runs work that hands something to the front end, bounded by the backend's queue. The params
// serve only as the weight. The calling thread may block here until places are freed, which is
// what slows a flooding backend down.
template <class Work>
void ModuleRegistry::toFront(const std::string& moduleID, FrontQueue& queue, const JSONValue& params, Work work) {
    FrontQueue::Place place = queue.enter(approximateBytes(params), [&] {
        std::cerr << "zent-shell: " << moduleID << ": the window thread is behind; this backend's output waits for it\n";
    });
    work();
    // Must follow the work: the host keeps the place until it has handled what it was given before
    // this call. If the work throws, the place is freed as the local variable goes.
    host_.holdUntilHandled(std::move(place));
}

// Dispatches one call from a backend. Each branch answers directly or leaves a callback that
// answers later; an RPCError or DecodeError thrown on the way becomes the error answer below.
void ModuleRegistry::handleCall(const std::string& moduleID, const Frame& frame, FrontQueue& queue) {
    touch();
    // Relies on the frame having a method, so only calls and notifications may be passed in, not
    // replies.
    const std::string& method = *frame.method;
    // Missing params become an empty object, so the branches can look up keys without a separate
    // check. The lambdas below may refer to this local because toFront() runs them before it
    // returns.
    const JSONValue params = frame.params.value_or(JSONValue(JSONObject()));
    // The lookup cannot fail: the id was taken from a catalog entry in the constructor, and the
    // catalog still holds that entry.
    const ModuleEntry& manifestEntry = *entry(moduleID);
    try {
        if (method == "host.hello") {
            HelloResult hello;
            hello.shellVersion = shellVersion_;
            hello.dataDir = dataDir(moduleID).string();
            hello.settings = settings_.wholeFor(moduleID);
            hello.appearance = appearance_;
            // The answer is sent before markUp(), so the backend has been given its data folder
            // and settings before the requests that wait for the up state, such as pb.changed, can
            // follow.
            answer(moduleID, frame, encode(hello), std::nullopt);
            supervisor(moduleID)->markUp();
            // The up event takes a place like other output, but with empty params it weighs only
            // sizeof(JSONValue).
            toFront(moduleID, queue, JSONValue(), [&] { host_.event(moduleID, "up", JSONValue()); });
        } else if (method == "host.emit") {
            const JSONValue* event = params.get("event");
            const JSONValue* payload = params.get("payload");
            // An event without a string name is not passed to the host, yet the call is still
            // answered with success.
            if (event && event->stringValue())
                toFront(moduleID, queue, params, [&] {
                    host_.event(moduleID, *event->stringValue(), payload ? *payload : JSONValue());
                });
            // Answered after toFront() returns, so a backend that waits for its answers is also
            // held while the queue is full.
            answer(moduleID, frame, JSONValue(), std::nullopt);
        } else if (method == "host.notify") {
            // What a backend gives to be shown is cut here, once, before any widget sees it.
            std::string title = readableText(stringParam(params, "title"), readable::title);
            std::string body = readableText(stringParam(params, "body"), readable::body);
            // The place is weighed by the params as received, not by the shortened title and body.
            toFront(moduleID, queue, params, [&] { host_.notify(moduleID, title, body); });
            answer(moduleID, frame, JSONValue(), std::nullopt);
        } else if (method == "host.tray.push") {
            toFront(moduleID, queue, params, [&] { host_.trayPush(moduleID, readableTrayPush(params)); });
            answer(moduleID, frame, JSONValue(), std::nullopt);
        } else if (method == "host.service.call") {
            // Params that do not decode throw DecodeError, which is answered as invalidParams. The
            // call goes to another backend, not to the front end, so it takes no place in the
            // queue.
            auto request = decode<ServiceCallParams>(params);
            service(moduleID, request.target, request.method, request.payload,
                    [this, moduleID, frame](JSONValue result, std::optional<RPCError> error) {
                        // The frame was copied into this callback because the provider may reply
                        // after handleCall() has returned.
                        answer(moduleID, frame, std::move(result), std::move(error));
                    });
        } else if (auto capability = capabilityOfMethod().find(method); capability != capabilityOfMethod().end()) {
            // Checked before a place is taken, so a refused call neither waits for the queue nor
            // reaches the host.
            if (!manifestEntry.manifest.hasCapability(capability->second))
                throw RPCError(RPC::capabilityDenied, "模块 " + moduleID + " 没有权限 " + capability->second);
            toFront(moduleID, queue, params, [&] {
                // The place covers only the hand-over to the front end; the answer may come later,
                // through the copied id and frame.
                host_.capabilityCall(moduleID, method, params, [this, moduleID, frame](JSONValue result, std::optional<RPCError> error) {
                    answer(moduleID, frame, std::move(result), std::move(error));
                });
            });
        } else {
            throw RPCError(RPC::methodNotFound, "未知方法 " + method);
        }
    } catch (const RPCError& error) {
        // For a notification answer() sends nothing, so an error thrown there leaves no trace with
        // the backend.
        answer(moduleID, frame, JSONValue(), error);
    } catch (const DecodeError& error) {
        answer(moduleID, frame, JSONValue(), RPCError(RPC::invalidParams, std::string("参数无法解析:") + error.what()));
    }
}

}  // namespace zent::shell
