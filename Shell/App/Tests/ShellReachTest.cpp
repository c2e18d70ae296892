// Every module action reached as a user would: under a private X server with a real window
// manager (openbox), keys and the mouse from xdotool, a separate application as the paste
// target, xclip to read the clipboard. Panel snapshots, light and dark, land in snapshots/.
// Each shell runs on a D-Bus daemon of the test's own that can start nothing of the machine.
#include "PrivateBus.h"
#include "PrivateDisplay.h"
#include "RecordedSource.h"
#include "WaitUntil.h"

#include "ShellCore/BackendProcess.h"

#include "ZentBase/AtomicWrite.h"
#include "ZentBase/ChildProcess.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <csignal>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string copiedText = "粘贴目标 e2e 7";

JSONValue readJSON(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return JSONValue::parse(text.str());
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// How often the shell saw an action pressed; 0 when the report does not say.
int pressed(const JSONValue& report, const std::string& key) {
    const JSONValue* value = report.get({"actionsPressed", key});
    return value && value->intValue() ? static_cast<int>(*value->intValue()) : 0;
}

JSONValue step(std::initializer_list<std::pair<const std::string, JSONValue>> fields) {
    JSONObject object;
    for (const auto& [key, value] : fields) object.set(key, value);
    return JSONValue(std::move(object));
}

ChildResult run(std::vector<std::string> argv, std::string input = {}) {
    ChildOptions options;
    options.timeout = 5s;
    options.input = std::move(input);
    return runChild(argv, options);
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The name of the window that has the focus, as the window manager says.
std::string activeName() {
    return trimmed(run({"xdotool", "getactivewindow", "getwindowname"}).out);
}

// The window that has the keyboard focus as X says: the window manager's active window leaves
// out windows it does not manage, such as the capture overlay.
std::string focusedWindow() {
    return trimmed(run({"xdotool", "getwindowfocus"}).out);
}

bool visibleWindowNamed(const std::string& name) {
    return !trimmed(run({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}).out).empty();
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Where the window manager put a window: its client area on the root window and the widths of
// the frame around it (left, top, right, bottom), as X says.
struct Placement {
    QRect client;
    QMargins frame;
};

std::optional<Placement> placementOf(const std::string& name) {
    std::string id = firstLine(run({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}).out);
    if (id.empty()) return std::nullopt;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    Window window = std::stoul(id);
    Placement placed;
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child;
    if (XGetWindowAttributes(display, window, &attributes) &&
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        placed.client = QRect(x, y, attributes.width, attributes.height);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success && data && count == 4) {
        auto* extents = reinterpret_cast<long*>(data);
        placed.frame = QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
    }
    if (data) XFree(data);
    XCloseDisplay(display);
    return placed;
}

QRect rectIn(const JSONValue* rect) {
    auto number = [&](const char* key) {
        const JSONValue* value = rect ? rect->get(key) : nullptr;
        return value && value->intValue() ? static_cast<int>(*value->intValue()) : -1;
    };
    return QRect(number("x"), number("y"), number("w"), number("h"));
}

int intOf(const JSONValue* value) {
    return value && value->intValue() ? static_cast<int>(*value->intValue()) : -1;
}

// The settings button's centre in the panel, as the panel reports it.
QPoint footerButton(const JSONValue& report, const std::string& text) {
    const JSONValue* centre = report.get({"panel", "footer", text});
    if (!centre || !centre->arrayValue() || centre->arrayValue()->size() != 2) return QPoint(-1, -1);
    return QPoint(intOf(&(*centre->arrayValue())[0]), intOf(&(*centre->arrayValue())[1]));
}

bool cardInView(const JSONValue& report, const std::string& module) {
    const JSONValue* list = report.get({"panel", "cardsInView"});
    std::string item = "card-" + module;
    if (!list || !list->arrayValue()) return false;
    for (const JSONValue& value : *list->arrayValue())
        if (value == JSONValue(item)) return true;
    return false;
}

// Every module that has a card.
const std::vector<std::string> cardModules = {"pomodoro", "vibeusage", "calendar", "lanshare", "sysmon", "note", "screenshot", "shelf"};

class ShellReachTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"openbox", "xdotool", "xclip"})
            if (!findProgram(tool)) GTEST_SKIP() << tool << " is not installed";
        bus = std::make_unique<PrivateBus>();
        root = fs::temp_directory_path() / ("zent-reach-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "config" / "zent");
        fs::create_directories(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all);
        snapshots = fs::path(ZENT_BIN_DIR) / ".." / "snapshots";
        fs::create_directories(snapshots);
    }
    void TearDown() override {
        shell.reset();
        trayHost.reset();
        probe.reset();
        windowManager.reset();
        display.reset();
        bus.reset();
        // Nothing of the machine can have mounted itself here, but a folder that cannot go is
        // named, never a failure of the test.
        std::error_code error;
        if (!root.empty()) fs::remove_all(root, error);
        if (error) std::cerr << "left behind: " << root.string() << ": " << error.message() << "\n";
    }

    // The screen of a private X server of this size instead of the shared one.
    void useScreen(const std::string& size) { display = std::make_unique<PrivateDisplay>(size); }

    void startWindowManager() {
        windowManager = std::make_unique<BackendProcess>(
            BackendProcess::Options{*findProgram("openbox"), {"--sm-disable"}, {}}, [](const Frame&) {});
        // openbox is up once it answers for the desktop (a number, from xdotool).
        ASSERT_TRUE(waitUntil([] { return run({"xdotool", "get_num_desktops"}).out.find_first_of("123456789") != std::string::npos; }, 10s))
            << windowManager->stderrText();
    }

    void startShell(const std::vector<std::string>& modules, std::vector<std::string> extra) {
        std::vector<std::string> args = {"--bin-dir", ZENT_BIN_DIR, "--lib-dir", ZENT_LIB_DIR};
        for (const std::string& id : modules) {
            args.push_back("--manifest");
            args.push_back((fs::path(ZENT_SOURCE_DIR) / "Modules" / id / "manifest.json").string());
        }
        args.insert(args.end(), extra.begin(), extra.end());
        shell = std::make_unique<BackendProcess>(
            BackendProcess::Options{fs::path(ZENT_BIN_DIR) / "zent-shell", args, shellEnvironment()},
            [](const Frame&) {});
    }

    // The shell's own folders, and the test's private bus as its session and system bus.
    std::map<std::string, std::string> shellEnvironment() const {
        std::map<std::string, std::string> environment = bus->environment();
        environment.insert({{"XDG_DATA_HOME", (root / "data").string()},
                            {"XDG_CONFIG_HOME", (root / "config").string()},
                            {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                            {"QT_QPA_PLATFORM", "xcb"}});
        return environment;
    }

    // A later start of the shell with the same settings, as a user or a desktop shortcut makes it.
    ChildResult laterStart(std::vector<std::string> args) {
        ChildOptions options;
        // A start on a loaded machine takes long before it even asks the running shell.
        options.timeout = 60s;
        options.environment = shellEnvironment();
        args.insert(args.begin(), (fs::path(ZENT_BIN_DIR) / "zent-shell").string());
        return runChild(args, options);
    }

    fs::path writeScript(JSONValue::Array steps) {
        fs::path script = root / ("script-" + std::to_string(++scripts) + ".json");
        atomicWrite(JSONValue(std::move(steps)).write({.pretty = true}), script);
        return script;
    }

    JSONValue stopShell() {
        shell->signal(SIGTERM);
        EXPECT_EQ(shell->waitExit(15s), std::optional<int>(0)) << shell->stderrText();
        return readJSON(root / "state.json");
    }

    fs::path root, snapshots;
    int scripts = 0;
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<PrivateDisplay> display;
    std::unique_ptr<BackendProcess> windowManager, probe, shell, trayHost;
};

TEST_F(ShellReachTest, ClipboardHotkeyOpensHistoryAndReturnPastesIntoTheWindowActiveBefore) {
    startWindowManager();
    fs::path seen = root / "seen.json", typed = root / "typed.txt";
    startShell({"clipboard"}, {"--hidden", "--dump-state", (root / "state.json").string(), "--script",
                               writeScript({step({{"step", "waitText"}, {"module", "clipboard"}, {"text", copiedText}, {"timeoutMs", 30000}}),
                                            step({{"step", "dump"}, {"file", seen.string()}})})
                                   .string()});
    fs::path database = root / "data" / "zent" / "modules" / "clipboard" / "clipboard.sqlite";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(database); }, 15s)) << shell->stderrText();
    std::this_thread::sleep_for(300ms);
    auto served = std::async(std::launch::async, [] { return run({"xclip", "-selection", "clipboard", "-quiet"}, copiedText); });
    ASSERT_TRUE(waitUntil([&] { return fs::exists(seen); }, 30s)) << shell->stderrText();
    served.wait();

    probe = std::make_unique<BackendProcess>(
        BackendProcess::Options{fs::path(ZENT_BIN_DIR) / "zent-paste-probe", {typed.string()}, {{"QT_QPA_PLATFORM", "xcb"}}},
        [](const Frame&) {});
    ASSERT_TRUE(waitUntil([] { return visibleWindowNamed("paste-probe"); }, 10s)) << probe->stderrText();
    run({"xdotool", "search", "--name", "^paste-probe$", "windowactivate", "--sync"});
    ASSERT_TRUE(waitUntil([] { return activeName() == "paste-probe"; }, 30s));

    run({"xdotool", "key", "--clearmodifiers", "super+shift+v"});
    ASSERT_TRUE(waitUntil([] { return visibleWindowNamed("剪贴板历史"); }, 10s)) << shell->stderrText();
    ASSERT_TRUE(waitUntil([] { return activeName() == "剪贴板历史"; }, 5s)) << "active: " << activeName();

    run({"xdotool", "key", "--clearmodifiers", "Return"});
    std::string arrived;
    bool pasted = waitUntil([&] {
        arrived = readFile(typed);
        return arrived == copiedText;
    }, 15s);
    EXPECT_TRUE(pasted) << "the probe holds \"" << arrived << "\"\n" << shell->stderrText();
    EXPECT_EQ(activeName(), "paste-probe");
    EXPECT_FALSE(visibleWindowNamed("剪贴板历史")) << "the history steps aside for the paste";

    JSONValue report = stopShell();
    EXPECT_EQ(pressed(report, "hotkey:clipboard/toggleHistory"), 1);
    const JSONValue* key = report.get({"hotkeys", "clipboard/toggleHistory", "key"});
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, JSONValue("Meta+Shift+V"));
}

// Like xclip: the program that opened the display exits at once, its child serves the copy
// through a window that names no program, so nothing about the owner is left to ask. The copy
// is then credited to the window the user is in, but never to one of the shell's own: that
// copy came from somewhere unknown.
TEST_F(ShellReachTest, ACopyWhoseOwnerNamesNoProgramIsNeverCreditedToTheShellsOwnActiveWindow) {
    startWindowManager();
    fs::path ready = root / "ready.json";
    startShell({"clipboard"}, {"--hidden", "--dump-state", (root / "state.json").string(), "--script",
                               writeScript({step({{"step", "dump"}, {"file", ready.string()}})}).string()});
    fs::path database = root / "data" / "zent" / "modules" / "clipboard" / "clipboard.sqlite";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(ready) && fs::exists(database); }, 20s)) << shell->stderrText();

    // The source recorded for a copy the probe makes while `active` is the active window.
    auto copyFromForkedChild = [&](const std::string& copied, const std::string& active) -> std::string {
        EXPECT_EQ(activeName(), active);
        BackendProcess copier({fs::path(ZENT_BIN_DIR) / "zent-forked-copy-probe", {"20", copied}, {}}, [](const Frame&) {});
        if (!copier.waitForStderr("serving ", 15s)) {
            ADD_FAILURE() << copier.stderrText();
            return "(no copy)";
        }
        std::string said = copier.stderrText();
        pid_t server = std::atoi(said.c_str() + said.find("serving ") + 8);
        std::optional<std::string> source = recordedSource(database, copied, 15s);
        ::kill(server, SIGTERM);
        EXPECT_TRUE(source) << "the copy never reached the history\n" << shell->stderrText();
        EXPECT_EQ(activeName(), active) << "the active window changed during the copy";
        return source.value_or("(no copy)");
    };

    run({"xdotool", "key", "--clearmodifiers", "super+shift+v"});
    ASSERT_TRUE(waitUntil([] { return activeName() == "剪贴板历史"; }, 10s)) << "active: " << activeName();
    ASSERT_EQ(trimmed(run({"xdotool", "getactivewindow", "getwindowpid"}).out), std::to_string(shell->pid()));
    EXPECT_EQ(copyFromForkedChild("无名来源 e2e 9", "剪贴板历史"), "");

    // Another program's window still takes the credit.
    probe = std::make_unique<BackendProcess>(
        BackendProcess::Options{fs::path(ZENT_BIN_DIR) / "zent-paste-probe", {(root / "typed.txt").string()}, {{"QT_QPA_PLATFORM", "xcb"}}},
        [](const Frame&) {});
    ASSERT_TRUE(waitUntil([] { return visibleWindowNamed("paste-probe"); }, 10s)) << probe->stderrText();
    run({"xdotool", "search", "--name", "^paste-probe$", "windowactivate", "--sync"});
    ASSERT_TRUE(waitUntil([] { return activeName() == "paste-probe"; }, 30s)) << "active: " << activeName();
    EXPECT_NE(copyFromForkedChild("无名来源 e2e 10", "paste-probe").find("paste-probe"), std::string::npos);
    stopShell();
}

TEST_F(ShellReachTest, ScreenshotHotkeyThenDragAndReturnPutsAPngOnTheClipboard) {
    startWindowManager();
    fs::path ready = root / "ready.json";
    startShell({"screenshot"}, {"--hidden", "--dump-state", (root / "state.json").string(), "--script",
                                writeScript({step({{"step", "dump"}, {"file", ready.string()}})}).string()});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(ready); }, 20s)) << shell->stderrText();
    JSONValue seen = readJSON(ready);
    const JSONValue* problem = seen.get({"hotkeys", "screenshot/take", "problem"});
    ASSERT_TRUE(problem && problem->isNull()) << readFile(ready);

    run({"xdotool", "key", "--clearmodifiers", "super+shift+a"});
    // The overlay covers the whole screen of the private server (1280 × 800). The drag and the
    // key go to it once it is there and has the keyboard focus; before, they would go past it.
    std::string pid = std::to_string(shell->pid());
    auto overlayTakesInput = [&] {
        std::stringstream lines(run({"xdotool", "search", "--onlyvisible", "--pid", pid}).out);
        for (std::string window; std::getline(lines, window);) {
            const std::string geometry = run({"xdotool", "getwindowgeometry", window}).out;
            if (geometry.find("Position: 0,0") != std::string::npos && geometry.find("1280x800") != std::string::npos)
                return focusedWindow() == window;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(overlayTakesInput, 30s)) << "focus: " << focusedWindow() << "\n" << shell->stderrText();
    std::string png;
    auto pngOnClipboard = [&] {
        if (run({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}).out.find("image/png") == std::string::npos) return false;
        png = run({"xclip", "-o", "-selection", "clipboard", "-t", "image/png"}).out;
        return png.rfind("\x89PNG", 0) == 0;
    };
    run({"xdotool", "mousemove", "200", "200", "mousedown", "1", "mousemove", "300", "260", "mousemove", "420", "330",
         "mouseup", "1"});
    run({"xdotool", "key", "--clearmodifiers", "Return"});
    const bool onClipboard = waitUntil(pngOnClipboard, 30s);
    ASSERT_TRUE(onClipboard) << shell->stderrText();
    QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
    ASSERT_FALSE(image.isNull());
    // The dragged region, not the whole screen.
    EXPECT_NEAR(image.width() / image.devicePixelRatio(), 220, 4);
    EXPECT_NEAR(image.height() / image.devicePixelRatio(), 130, 4);
    JSONValue report = stopShell();
    EXPECT_EQ(pressed(report, "hotkey:screenshot/take"), 1);
}

TEST_F(ShellReachTest, SysmonPortsButtonOpensThePortsWindowAndTheWindowManagersCloseCountsAsHidden) {
    startWindowManager();
    fs::path opened = root / "opened.json";
    startShell({"sysmon"}, {"--dump-state", (root / "state.json").string(), "--script",
                            writeScript({step({{"step", "click"}, {"module", "sysmon"}, {"text", "端口管理"}, {"timeoutMs", 15000}}),
                                         step({{"step", "dump"}, {"file", opened.string()}})})
                                .string()});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(opened); }, 30s)) << shell->stderrText();
    JSONValue seen = readJSON(opened);
    EXPECT_TRUE(seen.get({"modules", "sysmon", "texts", "windows", "ports"})) << readFile(opened);
    ASSERT_TRUE(waitUntil([] { return visibleWindowNamed("监听端口"); }, 20s));

    // The window manager's close (openbox binds Alt+F4) is a hide like any other.
    run({"xdotool", "search", "--name", "^监听端口$", "windowactivate", "--sync"});
    ASSERT_TRUE(waitUntil([] { return activeName() == "监听端口"; }, 20s)) << "active: " << activeName();
    run({"xdotool", "key", "--clearmodifiers", "alt+F4"});
    EXPECT_TRUE(waitUntil([] { return !visibleWindowNamed("监听端口"); }, 20s));

    JSONValue report = stopShell();
    EXPECT_EQ(pressed(report, "card:sysmon/ports"), 1);
    const JSONValue* hidden = report.get({"events", "sysmon/windowHidden"});
    EXPECT_TRUE(hidden && hidden->intValue() == 1) << report.write({.pretty = true});
}

TEST_F(ShellReachTest, AHotkeyAnotherProgramHoldsIsShownNotSilent) {
    // This test is the other program: it holds Super+Shift+V on the root window first.
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));
    xcb_window_t rootWindow = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    std::uint8_t keycode = XKeysymToKeycode(display, XK_v);
    XCloseDisplay(display);
    xcb_generic_error_t* error =
        xcb_request_check(x, xcb_grab_key_checked(x, 0, rootWindow, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4, keycode,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    fs::path ready = root / "ready.json";
    startShell({"clipboard"}, {"--hidden", "--dump-state", (root / "state.json").string(), "--script",
                               writeScript({step({{"step", "dump"}, {"file", ready.string()}})}).string()});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(ready); }, 20s)) << shell->stderrText();
    JSONValue seen = readJSON(ready);
    const JSONValue* problem = seen.get({"hotkeys", "clipboard/toggleHistory", "problem"});
    ASSERT_TRUE(problem && problem->stringValue()) << readFile(ready);
    EXPECT_EQ(*problem->stringValue(), "已被其他程序占用");
    EXPECT_TRUE(shell->waitForStderr("hotkey clipboard/toggleHistory Meta+Shift+V: 已被其他程序占用", 5s))
        << shell->stderrText();
    stopShell();
    xcb_disconnect(x);
}

TEST_F(ShellReachTest, PanelShowsCardButtonsAndWidgetsInLightAndDark) {
    atomicWrite(R"({"moduleSettings":{"calendar":{"fortuneEnabled":true}}})", root / "config" / "zent" / "settings.json");
    double lightness[2] = {0, 0};
    const char* looks[2] = {"light", "dark"};
    for (int i = 0; i < 2; ++i) {
        atomicWrite(std::string(R"({"appearance":")") + looks[i] + "\"}", root / "config" / "zent" / "shell.json");
        fs::path shot = snapshots / (std::string("panel-actions-") + looks[i] + ".png");
        fs::remove(shot);
        startShell(cardModules, {"--snapshot", shot.string()});
        ASSERT_EQ(shell->waitExit(60s), std::optional<int>(0)) << shell->stderrText();
        QImage image(QString::fromStdString(shot.string()));
        ASSERT_FALSE(image.isNull());
        lightness[i] = QColor(image.pixel(6, image.height() / 2)).lightness();
    }
    EXPECT_GT(lightness[0], lightness[1] + 60) << "the dark panel is dark";
}

TEST_F(ShellReachTest, ActionCommandStartsTheShellOrReachesTheRunningOneAndABusyShellIsNeverStartedTwice) {
    startWindowManager();
    // No shell runs: the command starts one for the action.
    startShell({"clipboard"}, {"--dump-state", (root / "state.json").string(), "--action", "clipboard/toggleHistory"});
    ASSERT_TRUE(waitUntil([] { return visibleWindowNamed("剪贴板历史"); }, 60s)) << shell->stderrText();

    ChildResult toggled = laterStart({"--action", "clipboard/toggleHistory"});
    EXPECT_EQ(toggled.exitStatus, 0) << toggled.err;
    EXPECT_TRUE(waitUntil([] { return !visibleWindowNamed("剪贴板历史"); }, 30s)) << "the running shell toggled it";

    const std::pair<const char*, const char*> refused[] = {
        {"clipboard/nope", "no action \"clipboard/nope\" here; the actions are: clipboard/toggleHistory"},
        {"clipboard", "is not MODULE/ACTION"},
    };
    for (const auto& [action, said] : refused) {
        ChildResult answer = laterStart({"--action", action});
        EXPECT_EQ(answer.exitStatus, 2) << action;
        EXPECT_NE(answer.err.find(said), std::string::npos) << answer.err;
    }

    // A shell whose GUI does not answer (stopped here) keeps its lock: a second start waits its
    // time, says so and ends, instead of starting a second shell beside it.
    shell->signal(SIGSTOP);
    ChildResult busy = laterStart({"--hidden"});
    shell->signal(SIGCONT);
    EXPECT_EQ(busy.exitStatus, 1) << busy.err;
    EXPECT_NE(busy.err.find("did not answer"), std::string::npos) << busy.err;

    JSONValue report = stopShell();
    EXPECT_EQ(pressed(report, "hotkey:clipboard/toggleHistory"), 2);
}

// The one-key captures through the command line: the screen under the pointer and the window
// in front, each saved at once (pin mode with a save folder) at exactly the size X reports.
TEST_F(ShellReachTest, FullScreenAndActiveWindowCapturesHaveTheScreensAndTheWindowsSize) {
    useScreen("1366x768x24");
    startWindowManager();
    const fs::path shots = root / "shots";
    fs::create_directories(shots);
    atomicWrite(R"({"moduleSettings":{"screenshot":{"saveDir":")" + shots.string() + R"("}}})",
                root / "config" / "zent" / "settings.json");
    probe = std::make_unique<BackendProcess>(
        BackendProcess::Options{fs::path(ZENT_BIN_DIR) / "zent-paste-probe", {(root / "typed.txt").string()}, {{"QT_QPA_PLATFORM", "xcb"}}},
        [](const Frame&) {});
    ASSERT_TRUE(waitUntil([] { return visibleWindowNamed("paste-probe"); }, 30s)) << probe->stderrText();
    fs::path ready = root / "ready.json";
    startShell({"screenshot"}, {"--hidden", "--script", writeScript({step({{"step", "dump"}, {"file", ready.string()}})}).string()});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(ready); }, 60s)) << shell->stderrText();

    // The pictures saved so far; a save being written is a hidden file beside them until then.
    auto savedImages = [&] {
        std::vector<QImage> images;
        for (const auto& entry : fs::directory_iterator(shots))
            if (entry.path().filename().string().front() != '.') images.emplace_back(QString::fromStdString(entry.path().string()));
        return images;
    };
    // The window first: the pin each capture opens takes the focus.
    run({"xdotool", "search", "--name", "^paste-probe$", "windowactivate", "--sync"});
    ASSERT_TRUE(waitUntil([] { return activeName() == "paste-probe"; }, 30s));
    auto placed = placementOf("paste-probe");
    ASSERT_TRUE(placed);
    EXPECT_EQ(laterStart({"--action", "screenshot/activeWindow"}).exitStatus, 0);
    ASSERT_TRUE(waitUntil([&] { return savedImages().size() == 1; }, 30s)) << shell->stderrText();
    EXPECT_EQ(savedImages()[0].size(), placed->client.size()) << placed->client.width() << "x" << placed->client.height();

    run({"xdotool", "mousemove", "700", "400"});
    EXPECT_EQ(laterStart({"--action", "screenshot/fullScreen"}).exitStatus, 0);
    ASSERT_TRUE(waitUntil([&] { return savedImages().size() == 2; }, 30s)) << shell->stderrText();
    auto images = savedImages();
    EXPECT_TRUE(images[0].size() == QSize(1366, 768) || images[1].size() == QSize(1366, 768));
}

// A laptop's screen: the panel fits it with its frame, the wheel over the cards reaches the last
// one, and the settings button below them is in reach all along.
TEST_F(ShellReachTest, OnALaptopScreenThePanelFitsAndTheWheelReachesTheLastCard) {
    useScreen("1366x768x24");
    startWindowManager();
    fs::path ready = root / "ready.json";
    // The cards grow as their data arrives, the calendar's month most of all (the month asks
    // after today, whose line comes first): the panel is measured once they have it.
    startShell(cardModules, {"--dump-state", (root / "state.json").string(), "--script",
                             writeScript({step({{"step", "waitText"}, {"module", "sysmon"}, {"text", "内存"}, {"timeoutMs", 60000}}),
                                          step({{"step", "waitText"}, {"module", "calendar"}, {"text", "右键日期"}, {"timeoutMs", 60000}}),
                                          step({{"step", "waitNoText"}, {"module", "calendar"}, {"text", "正在载入"}, {"timeoutMs", 60000}}),
                                          step({{"step", "dump"}, {"file", ready.string()}})})
                                 .string()});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(ready); }, 90s)) << shell->stderrText();
    std::optional<Placement> placed;
    ASSERT_TRUE(waitUntil([&] { return (placed = placementOf("Zent")) && !placed->frame.isNull(); }, 30s));
    EXPECT_GE(placed->client.top() - placed->frame.top(), 0);
    EXPECT_LE(placed->client.bottom() + placed->frame.bottom(), 767) << "the frame ends below the screen";
    JSONValue seen = readJSON(ready);
    QRect frame = rectIn(seen.get({"panel", "frame"})), free = rectIn(seen.get({"panel", "free"}));
    EXPECT_TRUE(free.contains(frame)) << readFile(ready);
    ASSERT_GT(intOf(seen.get({"panel", "scrollEnd"})), 0) << "the cards need the scroll area here";

    // The wheel over the right-hand column of cards.
    run({"xdotool", "mousemove", std::to_string(placed->client.x() + placed->client.width() * 3 / 4),
         std::to_string(placed->client.y() + placed->client.height() / 2), "click", "--repeat", "30", "--delay", "20", "5"});
    // The settings button, below the cards, is where the panel says.
    QPoint settings = footerButton(seen, "设置");
    ASSERT_GE(settings.x(), 0) << readFile(ready);
    run({"xdotool", "mousemove", std::to_string(placed->client.x() + settings.x()), std::to_string(placed->client.y() + settings.y()),
         "click", "1"});
    EXPECT_TRUE(waitUntil([] { return visibleWindowNamed("设置"); }, 30s)) << shell->stderrText();

    JSONValue report = stopShell();
    EXPECT_EQ(intOf(report.get({"panel", "scroll"})), intOf(report.get({"panel", "scrollEnd"}))) << report.write({.pretty = true});
    EXPECT_TRUE(cardInView(report, cardModules.back())) << report.write({.pretty = true});
}

// Tab walks the focus through every control of the panel; each one it reaches is scrolled
// into view, those of the card below the edge too.
TEST_F(ShellReachTest, OnALaptopScreenEveryControlTabReachesIsScrolledIntoView) {
    useScreen("1366x768x24");
    startWindowManager();
    // The keys go to the panel once it has the focus: the test says when by a copy the
    // clipboard card then shows.
    const std::string go = "面板键盘 e2e 3";
    JSONValue::Array steps{step({{"step", "waitText"}, {"module", "clipboard"}, {"text", go}, {"timeoutMs", 30000}})};
    const int presses = 24;  // past the left column of cards, whose last is below the edge
    for (int i = 1; i <= presses; ++i) {
        steps.push_back(step({{"step", "key"}, {"key", "Tab"}}));
        steps.push_back(step({{"step", "dump"}, {"file", (root / ("tab-" + std::to_string(i) + ".json")).string()}}));
    }
    std::vector<std::string> modules = cardModules;
    modules.push_back("clipboard");
    startShell(modules, {"--script", writeScript(std::move(steps)).string()});
    ASSERT_TRUE(waitUntil([] { return activeName() == "Zent"; }, 20s)) << "active: " << activeName() << "\n" << shell->stderrText();
    fs::path database = root / "data" / "zent" / "modules" / "clipboard" / "clipboard.sqlite";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(database); }, 15s)) << shell->stderrText();
    // xclip serves the copy until it is ended with the test.
    probe = std::make_unique<BackendProcess>(
        BackendProcess::Options{*findProgram("xclip"), {"-selection", "clipboard", "-quiet", "-rmlastnl"}, {}}, [](const Frame&) {});
    probe->sendLine(go);
    probe->closeInput();
    fs::path last = root / ("tab-" + std::to_string(presses) + ".json");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(last); }, 30s)) << shell->stderrText();

    int scrolledDown = 0;
    for (int i = 1; i <= presses; ++i) {
        JSONValue seen = readJSON(root / ("tab-" + std::to_string(i) + ".json"));
        const JSONValue* inView = seen.get({"panel", "focusInView"});
        EXPECT_TRUE(inView && *inView == JSONValue(true)) << "after Tab " << i << ": " << seen.write({.pretty = true});
        if (intOf(seen.get({"panel", "scroll"})) > 0) ++scrolledDown;
    }
    EXPECT_GT(scrolledDown, 0) << "no control below the edge was reached";
}

// Started hidden in a tray, the shell makes no card: a module whose views are never opened
// costs no widgets. The first time the panel opens, every card is there with its texts.
TEST_F(ShellReachTest, CardsAreMadeWhenThePanelFirstOpensNotAtStart) {
    startWindowManager();
    trayHost = std::make_unique<BackendProcess>(
        BackendProcess::Options{fs::path(ZENT_BIN_DIR) / "zent-tray-host-probe", {"900", "0", "#303030"}, {}}, [](const Frame&) {});
    const std::vector<std::string> modules = {"pomodoro", "vibeusage", "shelf"};
    fs::path started = root / "started.json";
    startShell(modules, {"--hidden", "--dump-state", (root / "state.json").string(), "--script",
                         writeScript({step({{"step", "dump"}, {"file", started.string()}})}).string()});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(started); }, 60s)) << shell->stderrText();
    ASSERT_TRUE(trayHost->waitForStderr("docked ", 30s)) << trayHost->stderrText() << shell->stderrText();
    JSONValue seen = readJSON(started);
    const JSONValue* panel = seen.get("panel");
    EXPECT_TRUE(panel && panel->isNull()) << seen.write({.pretty = true});
    for (const std::string& module : modules) {
        const JSONValue* hasCard = seen.get({"modules", module, "card"});
        EXPECT_TRUE(hasCard && *hasCard == JSONValue(true)) << module << ": the module has a card all the same";
        const JSONValue* texts = seen.get({"modules", module, "texts", "card"});
        EXPECT_TRUE(texts && texts->arrayValue() && texts->arrayValue()->empty()) << module << ": " << seen.write({.pretty = true});
    }

    EXPECT_EQ(laterStart({}).exitStatus, 0);
    ASSERT_TRUE(waitUntil([] { return visibleWindowNamed("Zent"); }, 30s)) << shell->stderrText();
    JSONValue report = stopShell();
    for (const std::string& module : modules) {
        EXPECT_TRUE(cardInView(report, module)) << module << ": " << report.write({.pretty = true});
        const JSONValue* texts = report.get({"modules", module, "texts", "card"});
        EXPECT_TRUE(texts && texts->arrayValue() && !texts->arrayValue()->empty()) << module;
    }
}

// A desktop whose tray starts after the shell. Started hidden with no tray and nobody to show a
// notification, the shell shows its panel rather than nothing; the tray that comes then gets
// the icon; a left click brings the panel forward, the next closes it, a right click shows the
// menu and opens nothing.
TEST_F(ShellReachTest, ATrayThatStartsLaterGetsTheIconWhoseLeftClickTogglesThePanelAndRightClickShowsTheMenu) {
    startWindowManager();
    startShell({"clipboard"}, {"--hidden"});
    ASSERT_TRUE(waitUntil([] { return visibleWindowNamed("Zent"); }, 10s)) << shell->stderrText();

    trayHost = std::make_unique<BackendProcess>(
        BackendProcess::Options{fs::path(ZENT_BIN_DIR) / "zent-tray-host-probe", {"900", "0", "#303030"}, {}}, [](const Frame&) {});
    ASSERT_TRUE(trayHost->waitForStderr("docked ", 10s)) << trayHost->stderrText() << shell->stderrText();
    ASSERT_TRUE(trayHost->waitForStderr("\n", 1s));
    std::istringstream docked(trayHost->stderrText());
    std::string word, window;
    int x = 0, y = 0;
    docked >> word >> window >> word >> x >> y;
    // Each click a few pixels from the last, so that two in a row never make a double click.
    int side = 6;
    auto click = [&](const char* button) {
        side = -side;
        run({"xdotool", "mousemove", std::to_string(x + side), std::to_string(y), "click", button});
    };

    // Shown for want of a tray, the panel may or may not have been given the focus, as the window
    // manager got to it: in front for certain, the first click closes it.
    run({"xdotool", "search", "--onlyvisible", "--name", "^Zent$", "windowactivate", "--sync"});
    ASSERT_TRUE(waitUntil([] { return activeName() == "Zent"; }, 10s)) << "active: " << activeName();
    click("1");
    EXPECT_TRUE(waitUntil([] { return !visibleWindowNamed("Zent"); }, 5s)) << "a click on the icon closes the panel in front";
    click("3");
    EXPECT_TRUE(waitUntil([] { return visibleWindowNamed("Zent 菜单"); }, 5s)) << shell->stderrText();
    EXPECT_FALSE(visibleWindowNamed("Zent")) << "a right click opened the panel";
    run({"xdotool", "key", "Escape"});
    EXPECT_TRUE(waitUntil([] { return !visibleWindowNamed("Zent 菜单"); }, 5s));
    click("1");
    EXPECT_TRUE(waitUntil([] { return activeName() == "Zent"; }, 5s)) << "a click opens the panel in front; active: " << activeName();
}

}  // namespace
}  // namespace zent::shell
