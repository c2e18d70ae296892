/*
 * Appends each call to the list for its kind under one mutex, then wakes waitFor, so a test can
 * wait for calls made on other threads. Capability calls also get an immediate answer of true.
 * Places are kept only while busy is set, and catchUp lets them go. The lists are public and
 * unguarded, so outside waitFor a test locks the mutex itself.
 */
#pragma once
// HostServices for tests: records everything the registry hands the front end.
#include "ShellCore/HostServices.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace zent::shell::test {

class RecordingHost : public HostServices {
public:
    // name holds a notification's title, a capability's method or a state's number as text,
    // depending on the list.
    struct Event {
        std::string module, name;
        JSONValue payload;
    };

    void notify(const std::string& module, const std::string& title, const std::string& body) override {
        record([&] { notifications.push_back({module, title, JSONValue(body)}); });
    }
    void trayPush(const std::string& module, const JSONValue& params) override {
        record([&] { trays.push_back({module, "tray", params}); });
    }
    void capabilityCall(const std::string& module, const std::string& method, const JSONValue& params,
                        Answer answer) override {
        record([&] { capabilityCalls.push_back({module, method, params}); });
        // Called once record has released the mutex, so an answer that calls back into this host
        // does not deadlock.
        answer(JSONValue(true), std::nullopt);
    }
    void event(const std::string& module, const std::string& name, const JSONValue& payload) override {
        record([&] { events.push_back({module, name, payload}); });
    }
    void stateChanged(const std::string& module, ModuleState state) override {
        record([&] { states.push_back({module, std::to_string(static_cast<int>(state)), JSONValue()}); });
    }
    // A front end that is busy keeps the places; by default it handles everything at once.
    void holdUntilHandled(std::shared_ptr<void> place) override {
        std::lock_guard guard(mutex);
        if (busy) held.push_back(std::move(place));
    }
    void catchUp() {
        // Declared outside the locked block so the places are released after the mutex is,
        // whatever their deleters call.
        std::vector<std::shared_ptr<void>> done;
        {
            std::lock_guard guard(mutex);
            busy = false;
            done.swap(held);
        }
    }

    // Waits until the list satisfies the condition; true when it does.
    template <class F>
    bool waitFor(F condition, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        // The condition runs with the mutex held, so it must not lock it again.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return condition(); });
    }
    // Takes no lock itself, which lets it serve as a waitFor condition.
    bool hasEvent(const std::string& module, const std::string& name) const {
        for (const Event& e : events)
            if (e.module == module && e.name == name) return true;
        return false;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> notifications, trays, capabilityCalls, events, states;
    bool busy = false;
    std::vector<std::shared_ptr<void>> held;

private:
    template <class F>
    void record(F f) {
        std::lock_guard guard(mutex);
        f();
        changed.notify_all();
    }
};

}  // namespace zent::shell::test
