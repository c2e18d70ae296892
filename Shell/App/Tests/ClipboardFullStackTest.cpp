// The clipboard module end to end: zent-shell with the real backend and the real bundle on a
// private X server, xclip as the other application, a --script driving the history window, and
// the state reports (--dump-state and the script's dumps) as the witness of what was on screen.
// Snapshots of the dark card, history window and settings page land in the build's snapshots/.
#include "PrivateBus.h"
#include "WaitUntil.h"

#include "ShellCore/BackendProcess.h"

#include "ZentBase/AtomicWrite.h"
#include "ZentBase/ChildProcess.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <csignal>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string copiedText = "剪贴板 e2e 文字 42";

JSONValue readJSON(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return JSONValue::parse(text.str());
}

std::vector<std::string> strings(const JSONValue* array) {
    std::vector<std::string> out;
    if (!array || !array->arrayValue()) return out;
    for (const JSONValue& item : *array->arrayValue())
        if (item.stringValue()) out.push_back(*item.stringValue());
    return out;
}

bool anyContains(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

int count(const JSONValue& report, const std::string& table, const std::string& key) {
    const JSONValue* value = report.get({table, key});
    return value && value->intValue() ? static_cast<int>(*value->intValue()) : 0;
}

JSONValue step(std::initializer_list<std::pair<const std::string, JSONValue>> fields) {
    JSONObject object;
    for (const auto& [key, value] : fields) object.set(key, value);
    return JSONValue(std::move(object));
}

// xclip serves what it owns until it ends; the time-out ends it once the shell has read it.
std::future<ChildResult> serveClipboard(std::vector<std::string> argv, std::string input) {
    return std::async(std::launch::async, [argv = std::move(argv), input = std::move(input)] {
        ChildOptions options;
        options.timeout = 5s;
        options.input = input;
        return runChild(argv, options);
    });
}

class ClipboardFullStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!findProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
        root = fs::temp_directory_path() / ("zent-clipstack-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "config" / "zent");
        atomicWrite(R"({"appearance":"dark"})", root / "config" / "zent" / "shell.json");
        snapshots = fs::path(ZENT_BIN_DIR) / ".." / "snapshots";
        fs::create_directories(snapshots);
    }
    void TearDown() override {
        if (!root.empty()) fs::remove_all(root);
    }

    BackendProcess::Options shellOptions(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"--manifest", (fs::path(ZENT_SOURCE_DIR) / "Modules/clipboard/manifest.json").string(),
                                         "--bin-dir", ZENT_BIN_DIR, "--lib-dir", ZENT_LIB_DIR};
        args.insert(args.end(), extra.begin(), extra.end());
        return {fs::path(ZENT_BIN_DIR) / "zent-shell",
                args,
                {{"XDG_DATA_HOME", (root / "data").string()},
                 {"XDG_CONFIG_HOME", (root / "config").string()},
                 {"QT_QPA_PLATFORM", "xcb"},
                 // A bus of the test's own: nothing of the machine is started for the shell.
                 {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                 {"DBUS_SYSTEM_BUS_ADDRESS", bus.address()}}};
    }

    PrivateBus bus;
    fs::path root;
    fs::path snapshots;
};

TEST_F(ClipboardFullStackTest, CopiedTextShowsPicFiltersImagesAndReturnPastes) {
    fs::path database = root / "data" / "zent" / "modules" / "clipboard" / "clipboard.sqlite";
    fs::path png = root / "red.png";
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 60));
    ASSERT_TRUE(image.save(QString::fromStdString(png.string()), "PNG"));

    fs::path textSeen = root / "text-seen.json", picOnly = root / "pic-only.json", state = root / "state.json";
    fs::path cardShot = snapshots / "clipboard-card-dark.png", historyShot = snapshots / "clipboard-history-dark.png";
    JSONValue::Array steps = {
        step({{"step", "waitText"}, {"module", "clipboard"}, {"text", copiedText}, {"timeoutMs", 20000}}),
        step({{"step", "dump"}, {"file", textSeen.string()}}),
        step({{"step", "snapshot"}, {"module", "clipboard"}, {"file", cardShot.string()}}),
        // An image's row names its stored file.
        step({{"step", "waitText"}, {"module", "clipboard"}, {"text", ".png"}, {"timeoutMs", 20000}}),
        step({{"step", "show"}, {"module", "clipboard"}, {"window", "history"}}),
        step({{"step", "waitText"}, {"module", "clipboard"}, {"window", "history"}, {"text", ".png"}}),
        step({{"step", "waitText"}, {"module", "clipboard"}, {"window", "history"}, {"text", copiedText}}),
        step({{"step", "snapshot"}, {"module", "clipboard"}, {"window", "history"}, {"file", historyShot.string()}}),
        step({{"step", "type"}, {"text", "/pic"}}),
        step({{"step", "waitNoText"}, {"module", "clipboard"}, {"window", "history"}, {"text", copiedText}}),
        step({{"step", "dump"}, {"file", picOnly.string()}}),
        // Narrow to the text, so that Return has it selected.
        step({{"step", "key"}, {"key", "Ctrl+A"}}),
        step({{"step", "type"}, {"text", "e2e 文字"}}),
        step({{"step", "waitNoText"}, {"module", "clipboard"}, {"window", "history"}, {"text", ".png"}}),
        step({{"step", "waitText"}, {"module", "clipboard"}, {"window", "history"}, {"text", copiedText}}),
        step({{"step", "key"}, {"key", "Return"}}),
    };
    fs::path script = root / "script.json";
    atomicWrite(JSONValue(steps).write({.pretty = true}), script);

    BackendProcess shell(shellOptions({"--hidden", "--script", script.string(), "--dump-state", state.string()}),
                         [](const Frame&) {});
    // The watcher starts with the backend; a copy before that would be missed.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(database); }, 15s)) << shell.stderrText();
    std::this_thread::sleep_for(300ms);

    auto text = serveClipboard({"xclip", "-selection", "clipboard", "-quiet"}, copiedText);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(textSeen); }, 25s)) << shell.stderrText();
    std::vector<std::string> card = strings(readJSON(textSeen).get({"modules", "clipboard", "texts", "card"}));
    EXPECT_TRUE(anyContains(card, copiedText));
    text.wait();

    std::ifstream pngIn(png, std::ios::binary);
    std::string pngBytes((std::istreambuf_iterator<char>(pngIn)), std::istreambuf_iterator<char>());
    auto picture = serveClipboard({"xclip", "-selection", "clipboard", "-t", "image/png", "-i", "-quiet"}, pngBytes);

    ASSERT_TRUE(waitUntil([&] { return fs::exists(picOnly); }, 40s)) << shell.stderrText();
    JSONValue filtered = readJSON(picOnly);
    std::vector<std::string> history = strings(filtered.get({"modules", "clipboard", "texts", "windows", "history"}));
    EXPECT_TRUE(anyContains(history, ".png"));
    EXPECT_FALSE(anyContains(history, copiedText));
    EXPECT_TRUE(anyContains(history, "图片"));  // the filter's chip
    picture.wait();

    // The pasteboard belongs to the shell again once the paste has gone through.
    std::string pasted;
    bool holds = waitUntil([&] {
        ChildOptions options;
        options.timeout = 3s;
        ChildResult read = runChild({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}, options);
        pasted = read.out;
        return read.exitStatus == 0 && read.out == copiedText;
    }, 15s);
    EXPECT_TRUE(holds) << "pasteboard holds \"" << pasted << "\"\n" << shell.stderrText();
    // The paste itself follows the write; without a window manager it has nowhere to go, and
    // says so. Stopping before that line would race it.
    EXPECT_TRUE(shell.waitForStderr("zent-shell: paste: ", 15s)) << shell.stderrText();

    shell.signal(SIGTERM);
    ASSERT_EQ(shell.waitExit(15s), std::optional<int>(0)) << shell.stderrText();
    JSONValue report = readJSON(state);
    EXPECT_EQ(count(report, "calls", "clipboard/clip.paste"), 1);
    EXPECT_GE(count(report, "hostCalls", "host.pasteboard.write"), 1);
    EXPECT_EQ(count(report, "hostCalls", "host.pasteboard.pasteInto"), 1);

    QImage shot(QString::fromStdString(historyShot.string()));
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(760, 480));
    EXPECT_FALSE(QImage(QString::fromStdString(cardShot.string())).isNull());
}

TEST_F(ClipboardFullStackTest, DarkSettingsPageRenders) {
    fs::path shot = snapshots / "clipboard-settings-dark.png";
    fs::remove(shot);
    BackendProcess shell(shellOptions({"--snapshot", shot.string(), "--snapshot-settings", "clipboard"}), [](const Frame&) {});
    ASSERT_EQ(shell.waitExit(30s), std::optional<int>(0)) << shell.stderrText();
    QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    // Dark means a dark page, not just a dark frame: the middle of the page is dark too.
    EXPECT_LT(QColor(image.pixel(image.width() * 2 / 3, image.height() / 2)).lightness(), 96);
}

}  // namespace
}  // namespace zent::shell
