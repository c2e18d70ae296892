// What a backend hands the shell to show, and how much of it may wait for the front end: texts
// are cut to a readable length where they come in, and a front end that falls behind holds
// the backend back instead of letting its output pile up in the shell.
#include "RecordingHost.h"

#include "ShellCore/ModuleRegistry.h"
#include "ShellCore/ReadableText.h"
#include "ZentBase/Base64.h"
#include "ZentTesting/TempFolder.h"
#include "CallAnswer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <iostream>
#include <optional>
#include <streambuf>

namespace zent::shell {
namespace {

using namespace std::chrono_literals;

// std::cerr's lines, kept for the test to look into while other threads write.
class CapturedLog : public std::streambuf {
public:
    CapturedLog() : saved_(std::cerr.rdbuf(this)) {}
    ~CapturedLog() override { std::cerr.rdbuf(saved_); }
    // Waits until the text has been written `times` times.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout, std::size_t times = 1) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            std::size_t seen = 0;
            for (auto at = text_.find(text); at != std::string::npos; at = text_.find(text, at + 1)) ++seen;
            return seen >= times;
        });
    }

protected:
    int overflow(int c) override {
        char byte = static_cast<char>(c);
        return c == traits_type::eof() ? 0 : (xsputn(&byte, 1), c);
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        std::lock_guard guard(mutex_);
        text_.append(data, static_cast<std::size_t>(count));
        changed_.notify_all();
        return count;
    }

private:
    std::streambuf* saved_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
};

// A child of this process with that command name; 0 when none.
pid_t childNamed(const std::string& name) {
    namespace fs = std::filesystem;
    for (const auto& item : fs::directory_iterator("/proc")) {
        std::string status = testing::TempFolder::readFile(item.path() / "status");
        if (status.find("Name:\t" + name + "\n") != std::string::npos &&
            status.find("PPid:\t" + std::to_string(::getpid()) + "\n") != std::string::npos)
            return static_cast<pid_t>(std::stoi(item.path().filename().string()));
    }
    return 0;
}

using Answer = test::CallAnswer;

class BackendOutputTest : public ::testing::Test {
protected:
    void start(FrontQueue::Limits limits = {}) {
        folder.put("modules/testmod/manifest.json", R"({"id":"testmod","version":"1.0.1",
            "process":{"exec":"zent-test-backend","keepAlive":true}})");
        ModuleCatalog catalog(ZENT_BIN_DIR, ZENT_BIN_DIR);
        catalog.addModulesIn(folder / "modules");
        ASSERT_TRUE(catalog.find("testmod") && catalog.find("testmod")->executable) << "zent-test-backend not built";
        registry = std::make_unique<ModuleRegistry>(std::move(catalog), ShellPaths{folder / "config", folder / "data"},
                                                    host, "1.0.0", limits);
        registry->startAll();
        ASSERT_TRUE(host.waitFor([&] { return host.hasEvent("testmod", "up"); }));
        // The hello's part is done once an answer read after it has come.
        call("test.echo", JSONValue(1));
    }

    std::future<Answer> send(const std::string& method, JSONValue params) {
        auto done = std::make_shared<std::promise<Answer>>();
        registry->call("testmod", method, std::move(params), [done](JSONValue result, std::optional<RPCError> error) {
            done->set_value({std::move(result), std::move(error)});
        });
        return done->get_future();
    }
    Answer call(const std::string& method, JSONValue params) {
        auto answer = send(method, std::move(params));
        if (answer.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << method << " got no answer";
            return {JSONValue(), RPCError(RPC::timeout, "no answer")};
        }
        return answer.get();
    }

    std::size_t count(const std::vector<test::RecordingHost::Event>& list) {
        std::lock_guard guard(host.mutex);
        return list.size();
    }

    // Many host.emit lines written at once, past the backend's own writer.
    std::future<Answer> flood(int lines) {
        std::string line = R"({"jsonrpc":"2.0","method":"host.emit","params":{"event":"tick","payload":1}})";
        std::string text;
        for (int i = 0; i < lines; ++i) text += (i ? "\n" : "") + line;
        return send("test.printRaw", JSONValue::object({{"base64", base64Encode(text)}}));
    }

    testing::TempFolder folder{"zent-output"};
    std::optional<CapturedLog> log;  // outlives the registry, whose threads write to it
    test::RecordingHost host;
    std::unique_ptr<ModuleRegistry> registry;
};

TEST_F(BackendOutputTest, TextsToShowAreCutToAReadableLengthWhereTheyComeIn) {
    start();
    const std::string huge(1 << 20, 'x');
    call("test.tray", JSONValue::object({{"mode", "cpu"}, {"text", huge}}));
    call("test.tray", JSONValue::object({{"mode", "mem"}, {"text", "内存\n42%"}}));
    call("test.tray", JSONValue::object({{"mode", "net"}, {"text", "↑1.2 MB/s"}}));
    call("test.notify", JSONValue::object({{"title", huge}, {"body", huge}}));
    Answer failed = call("test.fail", JSONValue::object({{"code", -32000}, {"message", huge}}));
    ASSERT_TRUE(host.waitFor([&] { return host.trays.size() == 3 && host.notifications.size() == 1; }));

    std::lock_guard guard(host.mutex);
    EXPECT_EQ(*host.trays[0].payload.get("text"), JSONValue(readableText(huge, readable::trayText)));
    EXPECT_EQ(*host.trays[0].payload.get("mode"), JSONValue("cpu"));
    EXPECT_EQ(*host.trays[1].payload.get("text"), JSONValue("内存 42%"));
    EXPECT_EQ(*host.trays[2].payload.get("text"), JSONValue("↑1.2 MB/s"));
    EXPECT_EQ(host.notifications[0].name, readableText(huge, readable::title));
    EXPECT_EQ(host.notifications[0].payload, JSONValue(readableText(huge, readable::body)));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, -32000);
    EXPECT_EQ(failed.error->message, readableText(huge, readable::message));
}

TEST_F(BackendOutputTest, AFrontEndThatFallsBehindHoldsTheBackendBackAndLosesNothing) {
    start(FrontQueue::Limits{.items = 8, .bytes = 1 << 20});
    log.emplace();
    {
        std::lock_guard guard(host.mutex);
        host.busy = true;
    }
    const std::size_t before = count(host.events);
    std::future<Answer> printed = flood(300);
    ASSERT_TRUE(log->waitFor("testmod: the window thread is behind", 10s));
    // The reader waits for a place: what the front end has not taken stays in the pipe,
    // the answer behind it too.
    EXPECT_EQ(count(host.events), before + 8);
    EXPECT_EQ(printed.wait_for(0s), std::future_status::timeout);

    host.catchUp();
    ASSERT_EQ(printed.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(printed.get().error);
    ASSERT_TRUE(host.waitFor([&] { return host.events.size() >= before + 300; }));
    std::lock_guard guard(host.mutex);
    EXPECT_EQ(host.events.size(), before + 300);
    for (std::size_t i = before; i < host.events.size(); ++i) EXPECT_EQ(host.events[i].name, "tick");
}

// A reader waiting for the front end must never hold up the end of its backend: neither a
// crash and the restart after it, nor a stop (the front end may be the very thread stopping it).
TEST_F(BackendOutputTest, ABackendWhoseOutputWaitsStillRestartsAndStops) {
    start(FrontQueue::Limits{.items = 4, .bytes = 1 << 20});
    log.emplace();
    {
        std::lock_guard guard(host.mutex);
        host.busy = true;
    }
    std::future<Answer> printed = flood(100);
    ASSERT_TRUE(log->waitFor("the window thread is behind", 10s));

    pid_t backend = childNamed("zent-test-backe");  // the kernel keeps 15 characters of a name
    ASSERT_GT(backend, 0);
    ::kill(backend, SIGKILL);
    auto ups = [&] {
        int seen = 0;
        for (const auto& event : host.events) seen += event.name == "up";
        return seen;
    };
    ASSERT_TRUE(host.waitFor([&] { return ups() == 2; }, 15s)) << "the restarted backend never came up";

    std::future<Answer> again = flood(100);
    ASSERT_TRUE(log->waitFor("the window thread is behind", 10s, 2));
    auto before = std::chrono::steady_clock::now();
    registry->stopAll();
    // Well within the two seconds mod.shut may take before the backend is closed on.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1500ms);
    EXPECT_EQ(registry->state("testmod"), ModuleState::stopped);
    host.catchUp();
}

}  // namespace
}  // namespace zent::shell
