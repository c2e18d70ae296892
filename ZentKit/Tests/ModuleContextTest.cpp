/*
 * Drives a ModuleContext against a fake backend that records what it is asked and plays back
 * scripted answers. A test typically sets answers or settings on the fake, calls through the
 * context, runs the event loop until the reply lands and then reads the fake's records. Replies
 * are asynchronous, so a result means nothing before that wait. The fixture owns the fake through
 * a shared_ptr, and some tests drop it, or start without one, to see how the context copes alone.
 */
#include "FakeContextBackend.h"
#include "TestApp.h"

#include "ZentKit/Capture/ZentCaptureService.h"
#include "ZentKit/ModuleAction.h"
#include "ZentKit/ModuleContext.h"

#include <gtest/gtest.h>

#include <QThread>

#include <cmath>

namespace zent {
namespace {

using test::FakeContextBackend;

// Only `x` has to be present: `{"x":4}` decodes with a weight of 0. The tests use this both as
// parameters and as a result.
struct Point {
    std::int64_t x = 0;
    double weight = 0;
    template <class V>
    void fields(V& v) {
        v.required("x", x);
        v.defaulted("weight", weight, 0.0);
    }
};

// The fields are optional so that one left unset can be told from one set to false; the unset one
// is left out of the JSON altogether.
struct Patch {
    std::optional<bool> a;
    std::optional<bool> b;
    template <class V>
    void fields(V& v) {
        v.optional("a", a);
        v.optional("b", b);
    }
};

class ModuleContextTest : public ::testing::Test {
protected:
    void SetUp() override { test::app(); }
    std::shared_ptr<FakeContextBackend> shell = std::make_shared<FakeContextBackend>();
    // Declared after `shell` because members are initialised in declaration order and this one is
    // built from it.
    ModuleContext context{"clipboard", "/tmp/data", shell};

    // Starts a call and runs the event loop until its reply is in. An empty optional means that no
    // reply came within waitUntil's default 3000 ms; a call that failed comes back as an Outcome
    // that is not ok.
    template <class R>
    std::optional<Outcome<R>> await(std::function<void(Reply<R>)> start) {
        std::optional<Outcome<R>> got;
        start([&](Outcome<R> o) { got = std::move(o); });
        test::waitUntil([&] { return got.has_value(); });
        return got;
    }
};

TEST_F(ModuleContextTest, ParamsAreWrittenOnlyByTheFormsThatTakeThem) {
    await<ZentAny>([&](auto r) { context.call<ZentAny>("clip.stats", r); });
    await<ZentAny>([&](auto r) { context.call<ZentAny>("clip.list", Empty{}, r); });
    await<ZentAny>([&](auto r) { context.call<ZentAny>("clip.get", Point{7, 0.5}, r); });
    std::optional<OutcomeVoid> sent;
    context.send("clip.clear", [&](OutcomeVoid o) { sent = o; });
    test::waitUntil([&] { return sent.has_value(); });

    // Four calls, in order: without parameters, with Empty, with a record, and a send without
    // parameters. The size is asserted first because the lines below index into the list.
    ASSERT_EQ(shell->calls.size(), 4u);
    EXPECT_EQ(shell->calls[0].module, "clipboard");
    EXPECT_FALSE(shell->calls[0].params.has_value());
    EXPECT_EQ(shell->calls[1].params, std::optional<std::string>("{}"));
    // Both sides are parsed, so the check is on the JSON value and not on how the text is spelled.
    EXPECT_EQ(JSONValue::parse(*shell->calls[2].params), JSONValue::parse(R"({"x":7,"weight":0.5})"));
    EXPECT_FALSE(shell->calls[3].params.has_value());
}

TEST_F(ModuleContextTest, AnswersArriveOnTheGuiThreadAndNeverInsideTheCall) {
    // Point has no field for the `extra` key, and decoding has to pass over it.
    shell->answers["clip.get"] = {R"({"x":3,"extra":true})", {}, true};
    bool returned = false;
    std::optional<Outcome<Point>> got;
    QThread* replyThread = nullptr;
    context.call<Point>("clip.get", [&](Outcome<Point> o) {
        // `returned` is still false while call() is on the stack, so an answer delivered from
        // inside it would fail here.
        EXPECT_TRUE(returned);
        replyThread = QThread::currentThread();
        got = std::move(o);
    });
    returned = true;
    ASSERT_TRUE(test::waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(replyThread, test::app().thread());
    EXPECT_EQ(got->value().x, 3);

    // Also when the shell answers at once, on the calling thread.
    returned = false;
    got.reset();
    context.call<Point>("clip.get2", [&](Outcome<Point> o) {
        EXPECT_TRUE(returned);
        got = std::move(o);
    });
    returned = true;
    test::waitUntil([&] { return got.has_value(); });
}

TEST_F(ModuleContextTest, ErrorsReachTheCallerEvenWhenTheResultIsDropped) {
    shell->answers["clip.delete"] = {std::nullopt, RPCError(-32602, "参数无法解析"), true};
    std::optional<OutcomeVoid> sent;
    context.send("clip.delete", Point{1, 0}, [&](OutcomeVoid o) { sent = o; });
    ASSERT_TRUE(test::waitUntil([&] { return sent.has_value(); }));
    ASSERT_FALSE(sent->ok());
    EXPECT_EQ(sent->rpcError()->code, -32602);
}

TEST_F(ModuleContextTest, UnwritableParamsFailBeforeTheShellIsAsked) {
    // NaN and infinity have no form in JSON, so encoding fails before the backend is reached.
    // call() reports that through its reply, while patchSettings() has no reply and throws.
    auto got = await<ZentAny>([&](auto r) { context.call<ZentAny>("clip.get", Point{1, std::nan("")}, r); });
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->ok());
    EXPECT_TRUE(shell->calls.empty());
    EXPECT_THROW(context.patchSettings(Point{1, INFINITY}), JSONEncodeError);
    EXPECT_TRUE(shell->patches.empty());
}

TEST_F(ModuleContextTest, NullResultReadsAsAnyAndEmptyButNotAsARecord) {
    // One `null` answer is read as four types. ZentAny and Empty accept it, Point turns it into a
    // failure whose value() throws DecodeError, and an optional record succeeds while holding
    // nothing.
    shell->answers["m"] = {"null", {}, false};
    EXPECT_TRUE(await<ZentAny>([&](auto r) { context.call<ZentAny>("m", r); })->ok());
    EXPECT_TRUE(await<Empty>([&](auto r) { context.call<Empty>("m", r); })->ok());
    auto record = await<Point>([&](auto r) { context.call<Point>("m", r); });
    EXPECT_FALSE(record->ok());
    EXPECT_THROW(record->value(), DecodeError);
    auto optional = await<std::optional<Point>>([&](auto r) { context.call<std::optional<Point>>("m", r); });
    ASSERT_TRUE(optional->ok());
    EXPECT_FALSE(optional->value().has_value());
}

TEST_F(ModuleContextTest, SettingsOfTheWrongShapeGiveNone) {
    shell->settings = R"({"x":"not a number"})";
    EXPECT_FALSE(context.settings<Point>().has_value());
    shell->settings = R"({"x":4})";
    EXPECT_EQ(context.settings<Point>()->x, 4);
    // The raw accessor hands back the stored text itself, with no decoding.
    EXPECT_EQ(context.settingsData(), R"({"x":4})");
}

TEST_F(ModuleContextTest, APatchCarriesOnlyTheFieldsThatAreSet) {
    context.patchSettings(Patch{std::nullopt, true});
    ASSERT_EQ(shell->patches.size(), 1u);
    EXPECT_EQ(shell->patches[0], R"({"b":true})");
}

TEST_F(ModuleContextTest, TypedSubscriptionsDropPayloadsOfAnotherShape) {
    std::vector<std::string> heard;
    context.on<std::string>("windowShown", [&](const std::string& name) { heard.push_back(name); });
    EXPECT_EQ(shell->deliver("clipboard/windowShown", R"("history")"), 1);
    // Still 1: the subscription is reached, but an object does not decode as a string, so the
    // typed handler is not run and `heard` keeps its single entry.
    EXPECT_EQ(shell->deliver("clipboard/windowShown", R"({"name":"history"})"), 1);
    EXPECT_EQ(heard, std::vector<std::string>{"history"});
}

TEST_F(ModuleContextTest, OnlyCancelEndsASubscription) {
    int heard = 0;
    {
        auto subscription = context.on("changed", [&](const std::string&) { ++heard; });
        (void)subscription;
    }
    {
        ModuleContext other("clipboard", "/tmp", shell);
        other.on("changed", [&](const std::string&) { ++heard; });
    }
    shell->deliver("clipboard/changed", "null");
    // Both handlers outlived their scope: the first lost its handle, the second the whole context
    // it was made through.
    EXPECT_EQ(heard, 2);

    auto subscription = context.on("changed", [&](const std::string&) { heard += 100; });
    subscription.cancel();
    EXPECT_EQ(shell->unsubscribed, std::vector<QUuid>{subscription.token()});
    shell->deliver("clipboard/changed", "null");
    // The two surviving handlers add one each, 2 + 2 = 4. Had the cancelled one run, it would have
    // added 100.
    EXPECT_EQ(heard, 4);

    auto late = context.on("changed", [](const std::string&) {});
    shell.reset();
    late.cancel();  // the shell's side is gone: nothing to do, and no crash
}

TEST_F(ModuleContextTest, WindowOperationsPassTheirNumbers) {
    context.showWindow("history");
    context.hideWindow("history");
    context.toggleWindow("history");
    ASSERT_EQ(shell->windowOps.size(), 3u);
    // The numbers themselves are pinned, 0 for show, 1 for hide and 2 for toggle, so reordering
    // the enum fails here.
    EXPECT_EQ(static_cast<int>(std::get<2>(shell->windowOps[0])), 0);
    EXPECT_EQ(static_cast<int>(std::get<2>(shell->windowOps[1])), 1);
    EXPECT_EQ(static_cast<int>(std::get<2>(shell->windowOps[2])), 2);
    EXPECT_EQ(std::get<0>(shell->windowOps[2]), "clipboard");
}

TEST_F(ModuleContextTest, ServiceCallsNameTheCallerAndTheTarget) {
    shell->answers["note.createFromText"] = {R"({"x":9})", {}, false};
    // The test passes only the target module and the method; the context adds its own id,
    // "clipboard", as the caller.
    auto got = await<Point>([&](auto r) { context.service<Point>("note", "note.createFromText", Empty{}, r); });
    EXPECT_EQ(got->value().x, 9);
    ASSERT_EQ(shell->services.size(), 1u);
    EXPECT_EQ(shell->services[0].caller, "clipboard");
    EXPECT_EQ(shell->services[0].module, "note");
    EXPECT_TRUE(context.isModuleAvailable("note"));
    EXPECT_FALSE(context.isModuleAvailable("shelf"));
}

TEST_F(ModuleContextTest, AGuardGoneBeforeTheAnswerDropsIt) {
    shell->answers["slow"] = {"1", {}, true};
    bool called = false;
    auto* guard = new QObject;
    context.call<int>("slow", [&](Outcome<int>) { called = true; }, guard);
    // The guard dies before the event loop has run again, so the reply cannot have been delivered
    // yet.
    delete guard;
    test::spin(20);
    // Joining the workers makes sure that they have finished, and the spin after it lets whatever
    // they queued run. Without both, `called` could be false merely because the answer was still
    // on its way.
    for (auto& worker : shell->workers) worker.join();
    shell->workers.clear();
    test::spin(20);
    EXPECT_FALSE(called);
}

TEST_F(ModuleContextTest, ACallWithoutTheShellFailsAsDisconnected) {
    // An empty weak_ptr stands for a backend that is no longer there. The failure still arrives as
    // an ordinary reply, with the disconnected code.
    std::weak_ptr<ModuleContextBackend> gone;
    ModuleContext orphan("clipboard", "/tmp", gone);
    auto got = await<ZentAny>([&](auto r) { orphan.call<ZentAny>("clip.list", r); });
    EXPECT_EQ(got->rpcError()->code, RPC::disconnected);
}

// Does the bare minimum that the interface demands, as only its type matters to the test;
// captureDisplays never replies.
class FakeCapture : public ZentCaptureService {
public:
    bool hasPermission() const override { return true; }
    void requestPermission() override {}
    void captureDisplays(std::function<void(Outcome<Shots>)>) override {}
    std::vector<ZentWindowRect> windowRects() const override { return {}; }
};

TEST_F(ModuleContextTest, CapabilitiesComeOnlyAsTheInterfaceAskedFor) {
    shell->capabilities["capture"] = std::make_shared<FakeCapture>();
    // Registered under a name, but not a ZentCaptureService, so asking for one gives null just as
    // an unknown name does.
    shell->capabilities["other"] = std::make_shared<ZentService>();
    EXPECT_NE(context.capability<ZentCaptureService>("capture"), nullptr);
    EXPECT_EQ(context.capability<ZentCaptureService>("other"), nullptr);
    EXPECT_EQ(context.capability<ZentCaptureService>("missing"), nullptr);
}

TEST(ModuleActionTest, CaseAndIdBothCount) {
    EXPECT_NE(ModuleAction::hotkey("toggle"), ModuleAction::cardButton("toggle"));
    EXPECT_EQ(ModuleAction::hotkey("toggle"), ModuleAction::hotkey("toggle"));
    // Equal actions have to hash alike, or lookups in a hashed container would miss them.
    EXPECT_EQ(ModuleAction::hotkey("toggle").hash(), ModuleAction::hotkey("toggle").hash());
}

}  // namespace
}  // namespace zent
