/*
 * Builds fixed Claude and Codex figures and puts a UsageModel over a scripted shell and a fake
 * timer, so a test decides each answer and each tick. A ModelRig scripts the first reply,
 * constructs the model, which loads at once, and spins until that answer has had time to arrive.
 * After that a test queues a reply with answerNext() and sets off a load with event().
 */
#pragma once
// What the bundle's tests share: a scripted shell side, a poll the test moves on itself, and
// snapshots to answer with.
#include "UsageModel.h"

#include "ZentKit/Tests/FakeTimers.h"
#include "ZentKit/Tests/ScriptedBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <memory>

namespace vibeusage::test {

using zent::test::Answer;
using zent::test::failure;
using zent::test::reply;
using zent::test::replyWith;

using zent::test::ScriptedBackend;

// Only pct varies; the token counts stay put and need not agree with it. 1,234,567 of 3,000,000 is
// about 41%, whatever pct says.
inline ClaudeUsage claude(std::optional<double> pct, bool detected = true) {
    ClaudeUsage usage;
    usage.detected = detected;
    usage.used5h = 1'234'567;
    usage.limit5h = 3'000'000;
    usage.autoLimit = true;
    usage.pct = pct;
    usage.today = 2'340'000;
    usage.week = 12'900'000;
    usage.resetMin = 125;
    return usage;
}

inline CodexUsage codex(std::optional<double> pct, bool detected = true) {
    CodexUsage usage;
    usage.detected = detected;
    usage.native = true;
    usage.pct = pct;
    usage.resetMin = 30;
    usage.weekPct = 37.5;
    usage.weekResetMin = 3000;
    usage.used5h = 500'000;
    usage.todayTokens = 1'500;
    usage.weekTokens = 999'500;
    return usage;
}

inline UsageSnapshot snapshot(std::optional<double> claudePct = 40, std::optional<double> codexPct = 20) {
    UsageSnapshot snap;
    snap.claude = claude(claudePct);
    snap.codex = codex(codexPct);
    // Must not be 0, which the card takes for a scan that has not finished.
    snap.updatedAt = 1'700'000'000'000;
    return snap;
}

// A model over a scripted shell whose usage.snapshot answers `first` (none: null).
struct ModelRig {
    std::shared_ptr<ScriptedBackend> shell = std::make_shared<ScriptedBackend>();
    zent::ModuleContext context{"vibeusage", "/tmp/vibeusage-ui-tests", shell};
    zent::test::FakeTimers poll;
    // Declared last and so destroyed first: the model keeps a reference to context.
    std::unique_ptr<UsageModel> model;

    explicit ModelRig(std::optional<UsageSnapshot> first = snapshot()) {
        zent::test::app();
        // Has to be scripted before the model exists, because its constructor sends the first
        // load.
        if (first) shell->answers["usage.snapshot"] = replyWith(*first);
        model = std::make_unique<UsageModel>(context, poll.factory());
        settle();
    }
    // Lets the queued answers arrive.
    void settle() { zent::test::spin(10); }
    void answerNext(const std::string& method, const Answer& a) {
        shell->queued[method].push_back(a);
    }
    int event(const std::string& name) {
        // The model's handlers ignore the payload, so null will do.
        int delivered = shell->deliver("vibeusage/" + name, "null");
        settle();
        return delivered;
    }
};

}  // namespace vibeusage::test
