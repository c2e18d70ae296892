#pragma once
// The real zent-mod-clipboard under the test shell, with a data folder two levels below a
// scratch root (where an older installation's history would lie).
#include "TestSupport.h"

#include "ShellTestHost/FakeShell.h"
#include "clipboard/Shared/ClipTypes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace clipboard::test {

class BackendFixture : public ::testing::Test {
protected:
    std::filesystem::path legacyDir() const { return root.path() / "legacy"; }
    std::filesystem::path dataDir() const { return legacyDir() / "modules" / "clipboard"; }
    std::filesystem::path databaseFile() const { return dataDir() / "clipboard.sqlite"; }
    // The shell's spool folder for pasteboard images beside the modules' folders; made by start().
    std::filesystem::path spoolDir() const { return legacyDir() / "spool"; }

    // Starts the backend with these own settings (moduleSettings.clipboard).
    void start(zent::JSONValue own = zent::JSONValue(zent::JSONObject()));
    // Starts the test shell with these options (shellOptions() changed).
    void start(zent::shell::FakeShell::Options options);
    // What start() hands the test shell: the real backend on this fixture's data folder.
    zent::shell::FakeShell::Options shellOptions(zent::JSONValue own = zent::JSONValue(zent::JSONObject())) const;
    // Ends the backend as the shell does and waits for it.
    void stop();

    zent::shell::FakeShell& shell() { return *shell_; }
    zent::JSONValue request(const std::string& method, zent::JSONValue params = zent::JSONValue(zent::JSONObject()),
                            double timeoutSeconds = 10.0);
    // The RPC error a request ends with; fails the test when it succeeds.
    zent::RPCError requestError(const std::string& method, zent::JSONValue params, double timeoutSeconds = 10.0);

    void copyText(const std::string& text, const std::string& source = "Terminal");
    std::vector<ClipEntry> list(const std::string& query = "", std::optional<std::int64_t> limit = {});
    ClipDetail detail(std::int64_t id);
    std::size_t changedCount() { return shell_->emits("changed").size(); }

    // Polls until the condition holds or the time is up; true when it held.
    static bool eventually(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

    TempDir root;

private:
    std::unique_ptr<zent::shell::FakeShell> shell_;
};

}  // namespace clipboard::test
