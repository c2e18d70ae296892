// zent-shell: runs every module it finds, with the panel opened from the tray.
//   zent-shell [--modules DIR]... [--manifest FILE]... [--snapshot FILE.png
//              [--snapshot-window MODULE:NAME | --snapshot-settings MODULE]] [--dump-state FILE.json] [--hidden]
//              [--script FILE.json]   (the steps are described in ShellScript.h)
//   zent-shell --action MODULE/ACTION    runs a module's hotkey action in the running shell (or starts it)
#include "DisplayCheck.h"
#include "EventLoopChoice.h"
#include "HotkeyCommand.h"
#include "InstalledLayout.h"
#include "LinkOpener.h"
#include "QuietPlatformWarnings.h"
#include "QuitOnSignal.h"
#include "ShellApplication.h"
#include "ShellMemory.h"
#include "SingleInstance.h"

#include "ShellCore/ShellPaths.h"
#include "ZentProto/MemoryRelease.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

#include <memory>

#include <iostream>

int main(int argc, char** argv) {
    zent::configureAllocator();
    // The backends' input going quiet says nothing of the windows: IdleMemoryRelease decides.
    zent::setQuietReleasesFilePages(false);
    if (auto missing = zent::shell::missingDisplay()) {
        std::cerr << "zent-shell: " << *missing << "\n";
        return 1;
    }
    zent::shell::quietPlatformWarnings();
    const bool qtEventLoop = zent::shell::preferQtEventLoop();
    QApplication app(argc, argv);
    std::unique_ptr<zent::shell::LinkOpener> linkOpener;
    if (qtEventLoop) linkOpener = std::make_unique<zent::shell::LinkOpener>();
    QApplication::setApplicationName("zent-shell");
    QApplication::setQuitOnLastWindowClosed(false);  // the tray keeps it running

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption modules("modules", "A folder of module folders (repeatable).", "DIR");
    QCommandLineOption manifest("manifest", "One module's manifest.json (repeatable).", "FILE");
    QCommandLineOption binDir("bin-dir", "Where the backend programs are.", "DIR");
    QCommandLineOption libDir("lib-dir", "Where the bundles are.", "DIR");
    QCommandLineOption snapshot("snapshot", "Render the panel to a PNG and quit.", "FILE");
    QCommandLineOption snapshotWindow("snapshot-window", "Render this module window instead.", "MODULE:NAME");
    QCommandLineOption snapshotSettings("snapshot-settings", "Render this module's settings page (or the shell's \"hotkeys\" page) instead.", "MODULE");
    QCommandLineOption dumpState("dump-state", "Write what the shell saw as JSON at the end.", "FILE");
    QCommandLineOption hidden("hidden", "Start with the panel closed.");
    QCommandLineOption script("script", "Play these steps (waits, windows, keys, snapshots).", "FILE");
    QCommandLineOption action("action",
                              "Run a module's hotkey action in the running shell, starting the shell if none runs.",
                              "MODULE/ACTION");
    parser.addOptions({modules, manifest, binDir, libDir, snapshot, snapshotWindow, snapshotSettings, dumpState, hidden,
                       script, action});
    parser.process(app);

    zent::shell::ShellApplication::Options options;
    QString here = QCoreApplication::applicationDirPath();
    // Installed, the modules lie where `cmake --install` put them; else this is the build tree.
    auto installed = zent::shell::installedLayout(here.toStdString());
    options.binDir = parser.isSet(binDir) ? std::filesystem::path(parser.value(binDir).toStdString())
                     : installed         ? installed->backends
                                         : std::filesystem::path(here.toStdString());
    options.libDir = parser.isSet(libDir) ? std::filesystem::path(parser.value(libDir).toStdString())
                     : installed         ? installed->bundles
                                         : std::filesystem::path(QDir(here).absoluteFilePath("../lib").toStdString());
    for (const QString& folder : parser.values(modules)) options.moduleFolders.push_back(folder.toStdString());
    for (const QString& file : parser.values(manifest)) options.manifests.push_back(file.toStdString());
    if (options.moduleFolders.empty() && options.manifests.empty())
        options.moduleFolders.push_back(installed ? installed->modules : std::filesystem::path(ZENT_SOURCE_DIR) / "Modules");
    if (parser.isSet(snapshot)) options.snapshot = parser.value(snapshot);
    if (parser.isSet(snapshotWindow)) options.snapshotWindow = parser.value(snapshotWindow);
    if (parser.isSet(snapshotSettings)) options.snapshotSettings = parser.value(snapshotSettings).toStdString();
    if (parser.isSet(dumpState)) options.dumpState = parser.value(dumpState);
    options.showPanel = !parser.isSet(hidden) && !parser.isSet(action);
    zent::shell::SingleInstance::Request request;
    if (parser.isSet(action)) {
        try {
            zent::shell::HotkeyCommand::parseAction(parser.value(action).toStdString());
        } catch (const std::exception& e) {
            std::cerr << "zent-shell: --action: " << e.what() << "\n";
            return 2;
        }
        request.action = parser.value(action).toStdString();
    }
    if (parser.isSet(script)) {
        try {
            options.script = zent::shell::ShellScript::load(parser.value(script).toStdString());
        } catch (const std::exception& e) {
            std::cerr << "zent-shell: script " << parser.value(script).toStdString() << ": " << e.what() << "\n";
            return 2;
        }
    }

    // A snapshot is a one-off render, not the user's shell: it neither yields to nor blocks one.
    bool oneOff = options.snapshot.has_value();
    zent::shell::SingleInstance single(zent::shell::ShellPaths::fromEnvironment().configDir);
    if (!oneOff)
        if (std::optional<int> handedOver = single.claimOrHandOver(request)) return *handedOver;

    zent::shell::ShellApplication shell(std::move(options));
    if (!oneOff)
        single.listen({[&shell] { shell.raisePanel(); },
                       [&shell](const std::string& m, const std::string& a) { return shell.runAction(m, a); }});
    // Stopping the backends needs no widget: the watchdog may do it while the window thread is stuck.
    zent::shell::QuitOnSignal quitOnSignal([&shell] { shell.stopModules(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&shell] { shell.finish(); });
    shell.start();
    // Start-up ran code and laid out texts once, which mapped in pages of the libraries and the
    // fonts: once start-up has settled with no window shown, and whenever the last window
    // closes, they go back.
    zent::shell::IdleMemoryRelease idleRelease(std::chrono::seconds(10));
    // The panel's widgets and the font engines too, once the panel has stayed closed for a
    // minute: closed and opened again soon, it finds them there. Start-up loads few fonts (the
    // tray's letters are kept as pictures), and dropping them costs a reload of the font list the
    // next time a letter is new. The panel goes first: its texts hold fonts.
    zent::shell::IdleMemoryRelease fontRelease(std::chrono::seconds(60), [&shell] {
        shell.releasePanel();
        zent::shell::releaseIdleMemoryAndFonts();
    }, zent::shell::IdleMemoryRelease::First::afterAHide);
    // A tray text with letters not drawn before lays out text again: that goes back too.
    shell.whenTrayUsesFonts([&idleRelease] { idleRelease.again(); });
    // No shell ran, so this one started for the action: a desktop shortcut bound to the command
    // works before the shell is up too.
    if (request.action)
        QTimer::singleShot(0, &shell, [&shell, &request] {
            auto [module, name] = zent::shell::HotkeyCommand::parseAction(*request.action);
            if (std::optional<std::string> refused = shell.runAction(module, name)) {
                std::cerr << "zent-shell: " << *refused << "\n";
                QCoreApplication::exit(2);
            }
        });
    int status = app.exec();
    return status;
}
