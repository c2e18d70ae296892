// The shell's core against the real test backend: handshake, relay, events, settings,
// service routing, capability checks and a backend that goes down.
#include "RecordingHost.h"

#include "ShellCore/ModuleRegistry.h"
#include "ZentBase/Base64.h"
#include "ZentTesting/HostileLines.h"
#include "ZentTesting/WaitUntil.h"
#include "CallAnswer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;

using Answer = test::CallAnswer;

// The code of the error a test.* handler caught and returned as {"error": ...}; null when the
// answer holds none (an error of the call itself, say), so that a check fails instead of crashing.
JSONValue errorCodeIn(const Answer& answer) {
    const JSONValue* code = answer.result.get({"error", "code"});
    return code ? *code : JSONValue();
}

class ModuleRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("zent-registry-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "modules" / "testmod");
        paths = {root / "config" / "zent", root / "data" / "zent"};
    }
    void TearDown() override {
        registry.reset();
        fs::remove_all(root);
    }

    void writeManifest(const std::string& folder, const std::string& text) {
        fs::create_directories(root / "modules" / folder);
        std::ofstream(root / "modules" / folder / "manifest.json") << text;
    }

    void start(const std::string& capabilities = R"(["pasteboard.watch"])", const std::string& keepAlive = "true") {
        writeManifest("testmod", R"({"id":"testmod","version":"1.0.1",
            "process":{"exec":"zent-test-backend","keepAlive":)" + keepAlive + R"(},
            "capabilities":)" + capabilities + R"(,
            "settings":{"secretKeys":["token"]},
            "services":{"provides":[{"method":"test.echo"}]}})");
        ModuleCatalog catalog(ZENT_BIN_DIR, ZENT_BIN_DIR);
        catalog.addModulesIn(root / "modules");
        ASSERT_TRUE(catalog.find("testmod") && catalog.find("testmod")->executable) << "zent-test-backend not built";
        registry = std::make_unique<ModuleRegistry>(std::move(catalog), paths, host, "1.0.0");
        registry->startAll();
        ASSERT_TRUE(host.waitFor([&] { return host.hasEvent("testmod", "up"); }));
    }

    Answer call(const std::string& method, JSONValue params, const std::string& module = "testmod") {
        // Shared: an answer that comes after the wait below has given up must not touch freed memory.
        auto done = std::make_shared<std::promise<Answer>>();
        auto future = done->get_future();
        registry->call(module, method, std::move(params), [done](JSONValue result, std::optional<RPCError> error) {
            done->set_value({std::move(result), std::move(error)});
        });
        if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << method << " got no answer";
            return {JSONValue(), RPCError(RPC::timeout, "no answer")};
        }
        return future.get();
    }

    fs::path root;
    ShellPaths paths;
    test::RecordingHost host;
    std::unique_ptr<ModuleRegistry> registry;
};

TEST_F(ModuleRegistryTest, HandshakeGivesTheModuleItsOwnDataFolder) {
    start();
    EXPECT_EQ(registry->state("testmod"), ModuleState::up);
    EXPECT_TRUE(registry->isAvailable("testmod"));
    Answer dir = call("test.dataDir", JSONValue(JSONObject()));
    ASSERT_FALSE(dir.error);
    EXPECT_EQ(fs::path(*dir.result.stringValue()), root / "data" / "zent" / "modules" / "testmod");
    EXPECT_TRUE(fs::is_directory(root / "data" / "zent" / "modules" / "testmod"));
}

TEST_F(ModuleRegistryTest, CallsRelayResultsAndErrors) {
    start();
    JSONValue params = JSONValue::object({{"text", "你好"}, {"n", 3}});
    Answer echo = call("test.echo", params);
    EXPECT_FALSE(echo.error);
    EXPECT_EQ(echo.result, params);
    Answer missing = call("test.nothing", JSONValue(JSONObject()));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code, RPC::methodNotFound);
    Answer unknownModule = call("test.echo", JSONValue(), "nosuchmodule");
    ASSERT_TRUE(unknownModule.error);
    EXPECT_EQ(unknownModule.error->code, RPC::moduleDown);
}

// A bad backend is a bad module: whatever it prints, the shell reads on and the module answers.
TEST_F(ModuleRegistryTest, NoLineABackendPrintsEndsTheShell) {
    start();
    for (const std::string& line : testing::hostileLines()) {
        Answer printed = call("test.printRaw", JSONValue::object({{"base64", base64Encode(line)}}));
        EXPECT_FALSE(printed.error) << printed.error->message;
    }
    Answer oversized = call("test.printRaw", JSONValue::object({{"base64", base64Encode("x")},
                                                                {"repeat", testing::oversizedLineBytes}}));
    EXPECT_FALSE(oversized.error);
    Answer echo = call("test.echo", JSONValue("still here"));
    EXPECT_FALSE(echo.error);
    EXPECT_EQ(echo.result, JSONValue("still here"));
    EXPECT_EQ(registry->state("testmod"), ModuleState::up);
}

TEST_F(ModuleRegistryTest, EmitsNotificationsAndTrayPushesReachTheFrontEnd) {
    start();
    call("test.emit", JSONValue::object({{"event", "changed"}, {"payload", JSONValue::object({{"id", 5}})}}));
    call("test.notify", JSONValue::object({{"title", "提醒"}, {"body", "喝水"}}));
    call("test.tray", JSONValue::object({{"mode", "text"}, {"text", "42%"}}));
    ASSERT_TRUE(host.waitFor([&] { return host.hasEvent("testmod", "changed") && !host.notifications.empty() && !host.trays.empty(); }));
    std::lock_guard guard(host.mutex);
    for (const auto& e : host.events) {
        if (e.name == "changed") {
            EXPECT_EQ(e.payload, JSONValue::object({{"id", 5}}));
        }
    }
    EXPECT_EQ(host.notifications[0].name, "提醒");
    EXPECT_EQ(host.notifications[0].payload, JSONValue("喝水"));
    EXPECT_EQ(host.trays[0].payload.get("text")->stringValue() ? *host.trays[0].payload.get("text")->stringValue() : "", "42%");
}

TEST_F(ModuleRegistryTest, PatchesMergeReachTheBackendAndKeepSecretsMasked) {
    start();
    registry->patchSettings("testmod", JSONValue::object({{"retentionDays", 7}, {"token", "s3cret"}}));
    registry->patchSettings("testmod", JSONValue::object({{"ocr", true}}));
    JSONValue own = registry->settings().moduleSettings("testmod");
    EXPECT_EQ(own, JSONValue::object({{"retentionDays", 7}, {"token", "s3cret"}, {"ocr", true}}));
    EXPECT_EQ(*registry->settings().maskedModuleSettings("testmod").get("token"), JSONValue(maskedSecret));
    // A masked copy written back must not replace the secret with the mask.
    registry->patchSettings("testmod", registry->settings().maskedModuleSettings("testmod"));
    EXPECT_EQ(*registry->settings().moduleSettings("testmod").get("token"), JSONValue("s3cret"));
    // Other modules' backends see the secret masked; its own sees it.
    EXPECT_EQ(*registry->settings().wholeFor("other").get({"moduleSettings", "testmod", "token"}), JSONValue(maskedSecret));

    // The backend heard mod.settingsChanged with the merged object.
    ASSERT_TRUE(host.waitFor([&] { return host.hasEvent("testmod", "settingsChanged"); }));
    JSONValue heard;
    zent::testing::waitUntil([&] {
        heard = call("test.settings", JSONValue(JSONObject())).result;
        const JSONValue* ocr = heard.get({"moduleSettings", "testmod", "ocr"});
        return ocr && *ocr == JSONValue(true);
    });
    ASSERT_NE(heard.get({"moduleSettings", "testmod", "retentionDays"}), nullptr) << heard.compactString();
    EXPECT_EQ(*heard.get({"moduleSettings", "testmod", "retentionDays"}), JSONValue(7));
    ASSERT_NE(heard.get({"moduleSettings", "testmod", "ocr"}), nullptr) << heard.compactString();
    EXPECT_EQ(*heard.get({"moduleSettings", "testmod", "ocr"}), JSONValue(true));

    // Stored in the file, readable by the next start.
    SettingsStore reread(paths.settingsFile());
    EXPECT_EQ(reread.moduleSettings("testmod"), own);
    EXPECT_THROW(registry->patchSettings("testmod", JSONValue::array({1})), RPCError);
}

TEST_F(ModuleRegistryTest, ServiceCallsAreCheckedAgainstTheProvidersManifest) {
    start();
    Answer provided = call("test.service", JSONValue::object({{"target", "testmod"}, {"method", "test.echo"}, {"payload", JSONValue::object({{"a", 1}})}}));
    EXPECT_EQ(provided.result, JSONValue::object({{"result", JSONValue::object({{"a", 1}})}}));
    Answer refused = call("test.service", JSONValue::object({{"target", "testmod"}, {"method", "test.add"}}));
    EXPECT_EQ(errorCodeIn(refused), JSONValue(RPC::serviceDenied));
    Answer unknown = call("test.service", JSONValue::object({{"target", "ghost"}, {"method", "test.echo"}}));
    EXPECT_EQ(errorCodeIn(unknown), JSONValue(RPC::serviceDenied));
}

TEST_F(ModuleRegistryTest, CapabilityCallsNeedTheClaim) {
    start(R"(["pasteboard.write"])");
    Answer allowed = call("test.callHost", JSONValue::object({{"method", "host.pasteboard.write"}, {"params", JSONValue::object({{"kind", "text"}})}}));
    EXPECT_EQ(allowed.result, JSONValue::object({{"result", true}}));
    Answer denied = call("test.callHost", JSONValue::object({{"method", "host.pasteboard.pasteInto"}}));
    EXPECT_EQ(errorCodeIn(denied), JSONValue(RPC::capabilityDenied));
    Answer unknown = call("test.callHost", JSONValue::object({{"method", "host.nothing"}}));
    EXPECT_EQ(errorCodeIn(unknown), JSONValue(RPC::methodNotFound));
    std::lock_guard guard(host.mutex);
    ASSERT_EQ(host.capabilityCalls.size(), 1u);
    EXPECT_EQ(host.capabilityCalls[0].name, "host.pasteboard.write");
}

// A backend that ends unasked comes back by itself; calls made meanwhile fail as down.
TEST_F(ModuleRegistryTest, AnEndedBackendComesBackAndItsCallsFailMeanwhile) {
    start();
    call("mod.shut", JSONValue());
    ASSERT_TRUE(host.waitFor([&] { return registry->state("testmod") == ModuleState::restarting; }));
    EXPECT_FALSE(registry->isAvailable("testmod"));
    Answer meanwhile = call("test.echo", JSONValue(JSONObject()));
    ASSERT_TRUE(meanwhile.error);
    EXPECT_EQ(meanwhile.error->code, RPC::moduleDown);
    EXPECT_TRUE(host.hasEvent("testmod", "modulesChanged"));
    // The first restart waits a second, then the backend starts again: room for a busy machine.
    ASSERT_TRUE(host.waitFor([&] { return registry->state("testmod") == ModuleState::up; }, std::chrono::seconds(20)));
    EXPECT_FALSE(call("test.echo", JSONValue(JSONObject())).error);
}

TEST_F(ModuleRegistryTest, WithoutKeepAliveADownModuleWaitsForTheUsersRestart) {
    start(R"(["pasteboard.watch"])", "false");
    call("mod.shut", JSONValue());
    ASSERT_TRUE(host.waitFor([&] { return registry->state("testmod") == ModuleState::down; }));
    Answer after = call("test.echo", JSONValue(JSONObject()));
    ASSERT_TRUE(after.error);
    EXPECT_EQ(after.error->code, RPC::moduleDown);
    EXPECT_FALSE(registry->pasteboardWanted());
    EXPECT_TRUE(registry->pasteboardAwaited());  // the latest copy waits for the restart

    registry->restart("testmod");
    // The first restart waits a second, then the backend starts again: room for a busy machine.
    ASSERT_TRUE(host.waitFor([&] { return registry->state("testmod") == ModuleState::up; }, std::chrono::seconds(20)));
    EXPECT_FALSE(call("test.echo", JSONValue(JSONObject())).error);
}

TEST_F(ModuleRegistryTest, PasteboardChangesRespectThePausedSetting) {
    start();
    JSONValue change = JSONValue::object({{"kind", "text"}, {"text", "hello"}});
    EXPECT_TRUE(registry->pasteboardWanted());
    std::promise<void> delivered;
    EXPECT_EQ(registry->pasteboardChanged(change, [&] { delivered.set_value(); }), 1);
    EXPECT_EQ(delivered.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);

    EXPECT_FALSE(registry->pasteboardAwaited());
    registry->patchSettings("testmod", JSONValue::object({{"paused", true}}));
    EXPECT_FALSE(registry->pasteboardWanted());
    EXPECT_FALSE(registry->pasteboardAwaited());
    bool told = false;
    EXPECT_EQ(registry->pasteboardChanged(change, [&] { told = true; }), 0);
    EXPECT_TRUE(told);  // nothing to wait for: a spooled file can go at once
}

// The registry goes while a call is still running in the backend: the call is answered as
// disconnected before the registry is gone, never later from the reply pool, where its
// wrapper would touch the freed registry (and a service call's answer its freed modules).
TEST_F(ModuleRegistryTest, ACallInFlightIsAnsweredBeforeTheRegistryGoes) {
    start();
    auto done = std::make_shared<std::promise<Answer>>();
    auto answered = done->get_future();
    registry->call("testmod", "test.sleep", JSONValue::object({{"ms", 5000}}),
                   [done](JSONValue result, std::optional<RPCError> error) {
                       done->set_value({std::move(result), std::move(error)});
                   });
    // The backend reads its input in order: once a later call is answered, the sleep is running.
    ASSERT_EQ(call("test.echo", JSONValue("after")).result, JSONValue("after"));
    registry.reset();
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "the answer was still to come from the pool";
    Answer got = answered.get();
    ASSERT_TRUE(got.error);
    EXPECT_EQ(got.error->code, RPC::disconnected);
}

TEST(ShellPathsTest, ModuleFoldersStayInsideTheDataRoot) {
    ShellPaths paths{"/tmp/zent-paths-test/config", "/tmp/zent-paths-test/data"};
    EXPECT_EQ(paths.moduleDataDir("clipboard"), fs::path("/tmp/zent-paths-test/data/modules/clipboard"));
    // The stores hold the user's history and paths: private from the first moment, and a
    // folder an earlier version left open is closed.
    fs::create_directories("/tmp/zent-paths-test/data/modules/shelf");
    fs::permissions("/tmp/zent-paths-test/data/modules/shelf", fs::perms(0755));
    paths.moduleDataDir("shelf");
    for (const char* folder : {"data", "data/modules", "data/modules/clipboard", "data/modules/shelf"})
        EXPECT_EQ(fs::status(fs::path("/tmp/zent-paths-test") / folder).permissions(), fs::perms::owner_all) << folder;
    for (const char* bad : {"", "..", "a/b", "."}) EXPECT_THROW(paths.moduleDataDir(bad), std::invalid_argument) << bad;
    fs::remove_all("/tmp/zent-paths-test");
}

TEST_F(ModuleRegistryTest, AModuleNeedingANewerShellIsNeverStartedAndSaysWhy) {
    writeManifest("newer", R"({"id":"newer","version":"1.0.1","minShell":"1.2",
        "process":{"exec":"zent-test-backend"},"services":{"provides":[{"method":"test.echo"}]}})");
    start();  // testmod, whose manifest needs no newer shell, beside it
    const std::string why = "需要 zent 1.2.0 或更高版本(当前 1.0.0),未启动";
    EXPECT_EQ(registry->state("newer"), ModuleState::down);
    EXPECT_EQ(registry->downReason("newer"), why);
    EXPECT_FALSE(registry->isAvailable("newer"));
    EXPECT_TRUE(registry->isAvailable("testmod"));
    // A restart asked by the user cannot mend it.
    registry->restart("newer");
    EXPECT_EQ(registry->state("newer"), ModuleState::down);
    EXPECT_EQ(registry->downReason("newer"), why);
    std::lock_guard guard(host.mutex);
    for (const auto& change : host.states) {
        if (change.module == "newer") {
            EXPECT_EQ(change.name, std::to_string(static_cast<int>(ModuleState::down))) << "a backend was started";
        }
    }
}

TEST(ModuleCatalogTest, BrokenAndDuplicateManifestsAreSkipped) {
    fs::path root = fs::temp_directory_path() / ("zent-catalog-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* folder : {"a", "b", "c"}) fs::create_directories(root / folder);
    std::ofstream(root / "a" / "manifest.json") << R"({"id":"one","version":"1.0.1","process":{"exec":"../escape"}})";
    std::ofstream(root / "b" / "manifest.json") << R"({"id":"one","version":"1.0.1"})";
    std::ofstream(root / "c" / "manifest.json") << R"({"version":"1.0.1"})";
    ModuleCatalog catalog(root, root);
    catalog.addModulesIn(root);
    ASSERT_EQ(catalog.entries().size(), 1u);
    EXPECT_EQ(catalog.entries()[0].manifestFile, root / "a" / "manifest.json");
    EXPECT_FALSE(catalog.entries()[0].executable);  // a path in exec is not followed
    fs::remove_all(root);
}

}  // namespace
}  // namespace zent::shell

