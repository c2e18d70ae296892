/*
 * Drives the real backend process through a test shell. start() makes the folders, launches the
 * process and waits for its first answer; the helpers then turn calls into requests and decode the
 * replies. stop() closes the input and expects exit code 0 within ten seconds. Requests go through
 * shell_, so they need a start() before them.
 */
#include "BackendFixture.h"

#include <thread>

namespace fs = std::filesystem;
using zent::JSONValue;

namespace clipboard::test {

zent::shell::FakeShell::Options BackendFixture::shellOptions(JSONValue own) const {
    zent::shell::FakeShell::Options options;
    options.executable = fs::path(ZENT_BIN_DIR) / "zent-mod-clipboard";
    options.dataDir = dataDir();
    // The backend receives the whole settings tree and finds its own part under
    // moduleSettings.clipboard.
    options.settings = JSONValue::object({{"moduleSettings", JSONValue::object({{"clipboard", std::move(own)}})}});
    return options;
}

void BackendFixture::start(JSONValue own) { start(shellOptions(std::move(own))); }

void BackendFixture::start(zent::shell::FakeShell::Options options) {
    fs::create_directories(dataDir());
    fs::create_directories(spoolDir());
    shell_ = std::make_unique<zent::shell::FakeShell>(std::move(options));
    // Requests wait until the setup is done, so an answer means the store is open.
    EXPECT_TRUE(request("mod.wake").isNull());
}

void BackendFixture::stop() {
    // A second call, or one without a start(), does nothing.
    if (!shell_) return;
    shell_->backend().closeInput();
    // The process's error output is added to a failure, as the exit code alone tells little.
    EXPECT_EQ(shell_->backend().waitExit(std::chrono::seconds(10)), 0) << shell_->backend().stderrText();
    shell_.reset();
}

JSONValue BackendFixture::request(const std::string& method, JSONValue params, double timeoutSeconds) {
    return shell_->request(method, std::move(params), timeoutSeconds);
}

zent::RPCError BackendFixture::requestError(const std::string& method, JSONValue params, double timeoutSeconds) {
    try {
        JSONValue result = request(method, std::move(params), timeoutSeconds);
        // Marks the test failed without ending it, so control reaches the empty error below.
        ADD_FAILURE() << method << " answered " << result.compactString();
    } catch (const zent::RPCError& error) {
        return error;
    }
    return {};
}

void BackendFixture::copyText(const std::string& text, const std::string& source) {
    EXPECT_TRUE(request("pb.changed", JSONValue::object({{"kind", "text"}, {"text", text}, {"source", source}})).isNull());
    // A person's copies are milliseconds apart; lists order by time, so the tests keep that.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

std::vector<ClipEntry> BackendFixture::list(const std::string& query, std::optional<std::int64_t> limit) {
    JSONValue params = JSONValue::object({{"query", query}});
    // An absent limit is left out of the request, which leaves the default to the backend.
    if (limit) params.objectValue()->set("limit", *limit);
    return zent::decode<std::vector<ClipEntry>>(request("clip.list", std::move(params)));
}

ClipDetail BackendFixture::detail(std::int64_t id) {
    return zent::decode<ClipDetail>(request("clip.get", JSONValue::object({{"id", id}})));
}

bool BackendFixture::eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Tested before the deadline, so the condition runs at least once even with a zero timeout.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace clipboard::test
