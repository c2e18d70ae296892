// The shell's bundle and window hosting without a whole shell: which bundles load and why the
// others do not, and how module windows are made, shown and hidden.
#include "BundleHost.h"
#include "WindowHost.h"

#include "Shell/ShellCore/Tests/RecordingHost.h"
#include "ZentTesting/StderrCapture.h"
#include "ZentTesting/TempFolder.h"

#include <QApplication>
#include <QCloseEvent>

#include <gtest/gtest.h>

#include <vector>

using namespace zent;
using namespace zent::shell;
using zent::testing::TempFolder;

namespace {

// The extra text is pasted in unescaped before the closing brace, so it must be blank or begin
// with a comma. The id doubles as the name, which is why a window without a title is later
// expected to be called "mod".
std::string manifestText(const std::string& id, const std::string& extra) {
    return R"({"id":")" + id + R"(","name":")" + id + R"(","version":"1.0.0","process":{"exec":"zent-test-backend"})" + extra +
           "}";
}

// Each case is a module of its own, all loaded together as the shell loads them.
TEST(BundleHost, LoadsEachBundleItMayAndSaysWhyTheOthersAreLeftOut) {
    // refusal and said are separate channels: a bundle that is absent or cannot be opened is
    // reported on stderr yet has no refusal text, while a shell version that is too old gives a
    // refusal and no line from the bundle host.
    struct Case {
        const char* id;
        std::string extra;
        bool loaded;
        std::string refusal;
        std::string said;  // on stderr; "" for nothing said of this module
    } cases[] = {
        {"plain", R"(,"ui":{"bundle":"ZentMod_testbundle"})", true, "", ""},
        {"equal", R"(,"ui":{"bundle":"ZentMod_testbundle","kitMin":"1.1"})", true, "", ""},
        {"newerkit", R"(,"ui":{"bundle":"ZentMod_testbundle","kitMin":"1.2"})", false,
         "界面需要 ZentKit 1.2.0 或更高版本(当前 1.1.0),未加载", "zent-shell: newerkit: bundle needs kit 1.2, this is 1.1.0; not loaded"},
        // Refused as a whole for a newer shell: that reason stands, the kit is not asked about.
        {"newershell", R"(,"minShell":"2","ui":{"bundle":"ZentMod_testbundle","kitMin":"1.2"})", false,
         "需要 zent 2.0.0 或更高版本(当前 1.0.0),未启动", ""},
        {"unbuilt", R"(,"ui":{"bundle":"ZentMod_unbuilt"})", false, "", "zent-shell: unbuilt: bundle ZentMod_unbuilt not found"},
        {"broken", R"(,"ui":{"bundle":"ZentMod_broken"})", false, "", "zent-shell: broken: "},
        {"headless", "", false, "", ""},
    };
    TempFolder folder("zent-bundle-host");
    // The library folder holds just this link and the file below, so ZentMod_unbuilt is certain
    // not to be found.
    folder.link("lib/libZentMod_testbundle.so", std::filesystem::path(ZENT_LIB_DIR) / "libZentMod_testbundle.so");
    // Has the right name but no library inside, which leads to a failed load instead of a failed
    // search. Only the start of that message is expected, as the rest comes from the loader.
    folder.put("lib/libZentMod_broken.so", "not a library");
    ModuleCatalog catalog(folder / "bin", folder / "lib");
    for (const Case& c : cases) catalog.addManifest(folder.put(std::string(c.id) + ".json", manifestText(c.id, c.extra)));
    test::RecordingHost host;
    // The shell is 1.0.0 here and the kit 1.1.0 below. With different numbers, a mix-up of the two
    // comparisons would show in the texts. kitMin "1.1" equals the kit and loads, "1.2" does not,
    // and minShell "2" is read as 2.0.0.
    ModuleRegistry registry(std::move(catalog), ShellPaths{folder / "config", folder / "data"}, host, "1.0.0");
    auto contexts = std::make_shared<ShellContextBackend>(registry, ShellContextBackend::Front{});
    BundleHost bundles(registry, contexts, {}, "1.1.0");

    // One call loads the whole catalog, so the captured text mixes the modules' lines and is
    // searched by module id below.
    std::string said = zent::testing::stderrOf([&] { bundles.loadAll(); });

    for (const Case& c : cases) {
        EXPECT_EQ(bundles.bundle(c.id) != nullptr, c.loaded) << c.id;
        EXPECT_EQ(bundles.refusal(c.id), c.refusal) << c.id;
        // The colon and space close the id, so one module's line cannot match another whose id
        // merely starts the same way.
        std::string about = std::string("zent-shell: ") + c.id + ": ";
        if (c.said.empty()) EXPECT_EQ(said.find(about), std::string::npos) << c.id << " said: " << said;
        else EXPECT_NE(said.find(c.said), std::string::npos) << c.id << " said: " << said;
    }
}

// The state report counts an event for a module only when its bundle listened to it.
TEST(BundleHost, AnEventIsCountedOnlyWhenSomeoneHeardIt) {
    TempFolder folder("zent-bundle-host");
    test::RecordingHost host;
    // The catalog stays empty: delivery goes by the module and event names given, without a
    // manifest for "mod".
    ModuleRegistry registry(ModuleCatalog(folder / "bin", folder / "lib"), ShellPaths{folder / "config", folder / "data"},
                            host, "1.0.0");
    auto contexts = std::make_shared<ShellContextBackend>(registry, ShellContextBackend::Front{});
    std::vector<std::string> counted;
    BundleHost bundles(registry, contexts, [&](const std::string& m, const std::string& e) { counted.push_back(m + "/" + e); },
                       "1.0.0");
    std::vector<std::string> heard;
    // Subscribing after the bundle host was made still works, since both hold the same context
    // backend through the shared pointer.
    contexts->subscribe("mod", "windowShown", [&](const std::string& payload) { heard.push_back(payload); });

    // Of the three deliveries only this one matches the listener; the second differs in the event
    // and the third in the module. The payload is JSON text, so its quotes are part of what the
    // listener receives.
    bundles.deliver("mod", "windowShown", R"("main")");
    bundles.deliver("mod", "windowHidden", R"("main")");
    bundles.deliver("other", "windowShown", R"("main")");

    EXPECT_EQ(heard, std::vector<std::string>{R"("main")"});
    EXPECT_EQ(counted, std::vector<std::string>{"mod/windowShown"});
}

// A bundle that makes any window content asked for and counts how often it was asked.
struct ContentMaker : ZentModuleUI {
    // Counts requests, not widgets: asking for "none" raises the count as well, although it yields
    // null.
    QWidget* makeWindowContent(const std::string& name) override {
        ++made;
        return name == "none" ? nullptr : new QWidget;
    }
    int made = 0;
};

// Widgets need the application before anything else of the fixture is made.
struct WithApplication {
    // Statics, because a process may have just one QApplication while this constructor runs for
    // each test. argc and argv must live as long as the application, which keeps referring to
    // them.
    WithApplication() {
        static int argc = 1;
        static char name[] = "ShellHostsTests";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }
};

class WindowHostTest : public ::testing::Test, WithApplication {
protected:
    // The hooks know only the module "mod" and answer null for others. They capture this, so they
    // work on the members declared below.
    WindowHostTest()
        : manifest(ModuleManifest::fromJSON(manifestText("mod", R"(,"windows":[
              {"name":"main","title":"主窗口","width":320,"height":240,"style":{"kind":"window","level":"normal"}},
              {"name":"untitled","width":200,"height":100},
              {"name":"none","width":200,"height":100}])"))),
          settings(folder / "shell.json"),
          windows(settings, WindowHost::Hooks{[this](const std::string& m) { return m == "mod" ? &manifest : nullptr; },
                                              [this](const std::string& m) -> ZentModuleUI* {
                                                  return m == "mod" ? &bundle : nullptr;
                                              },
                                              [this](const std::string& m, const std::string& e, const std::string& p) {
                                                  told.push_back(m + "/" + e + " " + p);
                                              },
                                              [this] { ++showings; }}) {}

    // Must stay ahead of settings, whose path is built from it.
    TempFolder folder{"zent-window-host"};
    ModuleManifest manifest;
    ContentMaker bundle;
    ShellSettings settings;
    // One entry per event, written as module/event and then the JSON payload.
    std::vector<std::string> told;
    int showings = 0;
    // Last on purpose: it is made after the members its hooks use and destroyed before them.
    WindowHost windows;
};

TEST_F(WindowHostTest, AWindowIsMadeOnceAsItsManifestSaysAndUnknownOnesAreNot) {
    // made only looks a window up, whereas window creates it at the first request and returns the
    // same widget afterwards.
    EXPECT_EQ(windows.made("mod", "main"), nullptr);
    QWidget* main = windows.window("mod", "main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(windows.window("mod", "main"), main);
    EXPECT_EQ(windows.made("mod", "main"), main);
    EXPECT_EQ(bundle.made, 1);
    EXPECT_EQ(main->objectName(), "mod-mod-main");
    EXPECT_EQ(main->windowTitle(), "主窗口");
    EXPECT_EQ(main->size(), QSize(320, 240));
    EXPECT_EQ(main->windowType(), Qt::Window);
    EXPECT_FALSE(main->windowFlags() & Qt::WindowStaysOnTopHint);

    QWidget* untitled = windows.window("mod", "untitled");
    ASSERT_NE(untitled, nullptr);
    EXPECT_EQ(untitled->windowTitle(), "mod") << "the module's name stands in";
    // A floating panel, as a window is unless its manifest says otherwise.
    EXPECT_EQ(untitled->windowType(), Qt::Tool);
    EXPECT_TRUE(untitled->windowFlags() & Qt::WindowStaysOnTopHint);

    std::string said = zent::testing::stderrOf([&] {
        EXPECT_EQ(windows.window("mod", "nameless"), nullptr);
        EXPECT_EQ(windows.window("other", "main"), nullptr);
        // Operations on an unknown window must be harmless too, not just lookups.
        windows.apply("other", "main", WindowOp::show);
    });
    EXPECT_NE(said.find("zent-shell: mod: no window nameless"), std::string::npos) << said;
    EXPECT_NE(said.find("zent-shell: other: no window main"), std::string::npos) << said;
    // Content the bundle does not give is asked for again next time.
    EXPECT_EQ(windows.window("mod", "none"), nullptr);
    EXPECT_EQ(windows.window("mod", "none"), nullptr);
    // One request for main, one for untitled and two for none. The unknown names were turned down
    // before the bundle was asked.
    EXPECT_EQ(bundle.made, 4);
    // Making a window is not showing it, so the module has heard nothing yet.
    EXPECT_TRUE(told.empty());
}

TEST_F(WindowHostTest, ShowsAndHidesAreToldToTheModuleAndTheWindowManagersCloseIsAHide) {
    // Toggling a window that does not exist yet makes it and shows it.
    windows.apply("mod", "main", WindowOp::toggle);
    QWidget* main = windows.made("mod", "main");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    windows.apply("mod", "main", WindowOp::show);  // shown already: no second paste target
    // Sizes are rounded to whole pixels, not cut off: 400.4 becomes 400 and 300.6 becomes 301.
    windows.resize("mod", "main", QSizeF(400.4, 300.6));
    EXPECT_EQ(main->size(), QSize(400, 301));
    windows.apply("mod", "untitled", WindowOp::show);
    EXPECT_EQ(windows.shown("mod"), (std::map<std::string, QWidget*>{{"main", main}, {"untitled", windows.made("mod", "untitled")}}));
    windows.apply("mod", "main", WindowOp::toggle);
    EXPECT_FALSE(main->isVisible());
    QCloseEvent close;
    // Sent straight to the widget, as there is no window manager here to close it.
    QApplication::sendEvent(windows.made("mod", "untitled"), &close);

    // The second windowShown for main comes from the show while it was already visible: the module
    // is told again. The close at the end appears as an ordinary windowHidden.
    EXPECT_EQ(told, (std::vector<std::string>{R"(mod/windowShown "main")", R"(mod/windowShown "main")",
                                              R"(mod/windowShown "untitled")", R"(mod/windowHidden "main")",
                                              R"(mod/windowHidden "untitled")"}));
    // Counts windows that went from hidden to visible, main and untitled; the repeated show of
    // main told the module but does not count.
    EXPECT_EQ(showings, 2);
}

}  // namespace
