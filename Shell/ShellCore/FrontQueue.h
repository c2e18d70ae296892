#pragma once
// One backend's output that waits for the front end (the window thread): tray texts, events,
// notifications and host calls handed on but not yet handled. The backend's reader takes a
// place for each before handing it on, and waits while the queue is full: the reader then
// stops reading, the backend's pipe fills and the backend waits in its own write. A backend
// that floods the shell, or a window thread that is busy for a while, thus costs the shell
// no more than the queue holds, and nothing is dropped.
#include "ZentProto/JSONValue.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace zent::shell {

class FrontQueue {
public:
    struct Limits {
        std::size_t items = 256;
        std::size_t bytes = 16 * 1024 * 1024;  // one item larger than this passes alone
    };
    // A place in the queue, freed when its last copy goes.
    using Place = std::shared_ptr<void>;

    explicit FrontQueue(Limits limits);
    FrontQueue() : FrontQueue(Limits{}) {}

    // Waits while the queue is full, unless it has been opened. `onHeldBack` runs once each
    // time the queue fills up and a caller starts to wait.
    Place enter(std::size_t bytes, const std::function<void()>& onHeldBack = {});
    // From now on no one waits: the backend is being stopped or has ended, and what is left
    // in its pipe must be read for it to go.
    void open();

    std::size_t items() const;
    std::size_t bytes() const;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable freed;
        std::size_t items = 0;
        std::size_t bytes = 0;
        bool open = false;
        bool heldBack = false;  // reported since the queue last ran empty
    };
    Limits limits_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// About the memory a JSON value holds, for weighing a queued item.
std::size_t approximateBytes(const JSONValue& value);

}  // namespace zent::shell
