#pragma once
// The window's debounces (save, frame report, search). Qt timers in the bundle; tests hand in
// timers they fire themselves, so no test waits for real time.
#include <chrono>
#include <functional>
#include <memory>

namespace note {

class NoteTimer {
public:
    virtual ~NoteTimer() = default;
    // Fires once after `after`. Starting again forgets the earlier start; destroying cancels.
    virtual void start(std::chrono::milliseconds after, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
    virtual bool pending() const = 0;
};

using NoteTimerFactory = std::function<std::unique_ptr<NoteTimer>()>;

NoteTimerFactory qtNoteTimers();

}  // namespace note
