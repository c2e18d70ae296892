#pragma once
// What the bundle's tests share: a scripted shell side, timers on a clock of the test's own, and
// snapshots to answer with.
#include "PomoModel.h"

#include "ZentKit/Tests/FakeTimers.h"
#include "ZentKit/Tests/ScriptedBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <QSizeF>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pomodoro::test {

using zent::test::Answer;
using zent::test::failure;
using zent::test::reply;
using zent::test::replyWith;

// The kit's scripted shell, plus what the shell does with a window size, when the test says.
class ScriptedBackend : public zent::test::ScriptedBackend {
public:
    std::function<void(QSizeF)> resizeWindow;

    void setWindowSize(const std::string& module, const std::string& name, QSizeF size) override {
        zent::test::ScriptedBackend::setWindowSize(module, name, size);
        if (resizeWindow) resizeWindow(size);
    }
};

inline PomoSnapshot idleSnap() {
    PomoSnapshot snap;
    snap.phase = "idle";
    return snap;
}

// A running timer whose phase ends `leftMs` after `nowMs`.
inline PomoSnapshot runningSnap(std::int64_t nowMs, std::int64_t leftMs, std::string phase = "work",
                                std::string mode = "single") {
    PomoSnapshot snap;
    snap.active = true;
    snap.label = "写代码";
    snap.mode = std::move(mode);
    snap.phase = std::move(phase);
    snap.round = 1;
    snap.rounds = snap.mode == "multi" ? 4 : 1;
    snap.endsAt = nowMs + leftMs;
    snap.phaseTotalMs = 25 * 60 * 1000;
    return snap;
}

// A model over a scripted shell whose first pomo.snapshot answers `first` (none: null).
struct ModelRig {
    std::shared_ptr<ScriptedBackend> shell = std::make_shared<ScriptedBackend>();
    zent::ModuleContext context{"pomodoro", "/tmp/pomodoro-ui-tests", shell};
    zent::ManualClock clock{1'700'000'000'000};
    zent::test::FakeTimers timers;
    std::unique_ptr<PomoModel> model;

    explicit ModelRig(std::optional<PomoSnapshot> first = idleSnap()) {
        zent::test::app();
        if (first) shell->answers["pomo.snapshot"] = replyWith(*first);
        model = std::make_unique<PomoModel>(context, clock, timers.factory());
        settle();
    }
    // Lets the queued answers arrive.
    void settle() { zent::test::spin(10); }
    void answerNext(const std::string& method, const PomoSnapshot& snap) { shell->queued[method].push_back(replyWith(snap)); }
    std::optional<PomoStart> lastStart() const {
        for (auto it = shell->calls.rbegin(); it != shell->calls.rend(); ++it)
            if (it->method == "pomo.start") return zent::decodeJSON<PomoStart>(*it->params);
        return std::nullopt;
    }
};

// The named child of the view; a test that asks for one that is missing fails.
template <class T>
inline T* child(QWidget& view, const char* name) {
    T* found = view.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

}  // namespace pomodoro::test
