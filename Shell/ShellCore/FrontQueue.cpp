/*
 * Bounds how many items and bytes may wait at once by handing out places, shared pointers whose
 * deleter gives the room back. enter() sleeps on a condition variable until there is room, and
 * open() ends that waiting for good. The counters sit in one state under one mutex, which the
 * queue shares with its places. approximateBytes() supplies the weight a caller passes to enter().
 */
#include "ShellCore/FrontQueue.h"

#include <variant>

namespace zent::shell {

FrontQueue::FrontQueue(Limits limits) : limits_(limits) {}

FrontQueue::Place FrontQueue::enter(std::size_t bytes, const std::function<void()>& onHeldBack) {
    std::unique_lock lock(state_->mutex);
    auto full = [&] {
        State& s = *state_;
        // An empty queue admits an item of whatever size: with a limit of 16 MiB, one of 20 MiB
        // enters alone instead of waiting forever.
        return !s.open && s.items > 0 && (s.items >= limits_.items || s.bytes + bytes > limits_.bytes);
    };
    if (full()) {
        if (!state_->heldBack && onHeldBack) {
            state_->heldBack = true;
            // The callback runs unlocked so that it may use the queue itself; wait() tests full()
            // again afterwards, since places may have been freed meanwhile.
            lock.unlock();
            onHeldBack();
            lock.lock();
        }
        state_->freed.wait(lock, [&] { return !full(); });
    }
    ++state_->items;
    state_->bytes += bytes;
    // The place keeps the state alive: the front end may free it after the queue is gone.
    return Place(state_.get(), [state = state_, bytes](void*) {
        std::lock_guard guard(state->mutex);
        --state->items;
        state->bytes -= bytes;
        // Reset only at zero, so a queue that hovers around its limit reports once, not at every
        // wait.
        if (state->items == 0) state->heldBack = false;
        state->freed.notify_all();
    });
}

void FrontQueue::open() {
    std::lock_guard guard(state_->mutex);
    state_->open = true;
    state_->freed.notify_all();
}

std::size_t FrontQueue::items() const {
    std::lock_guard guard(state_->mutex);
    return state_->items;
}

std::size_t FrontQueue::bytes() const {
    std::lock_guard guard(state_->mutex);
    return state_->bytes;
}

std::size_t approximateBytes(const JSONValue& value) {
    std::size_t total = sizeof(JSONValue);
    if (const std::string* text = value.stringValue()) {
        total += text->size();
    } else if (const JSONValue::Array* array = value.arrayValue()) {
        for (const JSONValue& item : *array) total += approximateBytes(item);
    } else if (const JSONObject* object = value.objectValue()) {
        for (const auto& [key, member] : *object) total += sizeof(std::string) + key.size() + approximateBytes(member);
    }
    return total;
}

}  // namespace zent::shell
