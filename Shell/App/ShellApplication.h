#pragma once
// zent-shell's front end. It owns the module registry, the bundles (BundleHost) and the module
// windows (WindowHost) and wires them to each other and to the desktop's services; itself it
// shows the panel and the settings window, does the desktop's part of the host calls and keeps
// the appearance. Its members are defined by concern: ShellReach.cpp (hotkeys, card actions,
// the tray menu), ShellStateReport.cpp (the --dump-state report, with the counts of
// ShellActivity), ShellApplication.cpp (start, host calls, appearance, snapshots, the end).
#include "BundleHost.h"
#include "CardActionBar.h"
#include "DesktopAppearance.h"
#include "HotkeyBoard.h"
#include "HotkeyGrabber.h"
#include "LogindInhibitor.h"
#include "Notifier.h"
#include "PanelKeeper.h"
#include "PanelWindow.h"
#include "PasteTarget.h"
#include "CapabilityProbe.h"
#include "PasteboardBridge.h"
#include "Wayland/PasteService.h"
#include "ShellActivity.h"
#include "ShellScript.h"
#include "ShellContextBackend.h"
#include "ShellSettings.h"
#include "TrayController.h"
#include "TrayMenu.h"
#include "TrayPushes.h"
#include "WindowHost.h"
#include "WakeWatcher.h"

#include "ShellCore/KeepAwake.h"
#include "ShellCore/ModuleRegistry.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QStackedWidget;

namespace zent::shell {

class GnomeBridge;

class ShellApplication : public QObject, public HostServices {
public:
    struct Options {
        std::vector<std::filesystem::path> moduleFolders;
        std::vector<std::filesystem::path> manifests;
        std::filesystem::path binDir;
        std::filesystem::path libDir;
        std::optional<QString> snapshot;        // render and quit
        std::optional<QString> snapshotWindow;  // MODULE:NAME
        std::optional<std::string> snapshotSettings;  // MODULE: its page in the settings window
        std::optional<QString> dumpState;       // JSON report written at the end
        std::vector<ScriptStep> script;         // played once the shell is up
        bool showPanel = true;
    };

    explicit ShellApplication(Options options);
    ~ShellApplication() override;

    void start();
    // Brings the panel up (a second start of the shell asks for this).
    void raisePanel();
    // A module's hotkey action, run as if its key were pressed (`zent-shell --action`); why
    // not when there is no such action. After start().
    std::optional<std::string> runAction(const std::string& module, const std::string& action);
    // The tray icons' clicks: the panel opened or closed, a module's card or window opened.
    void togglePanel();
    void openModule(const std::string& module);
    // Called when a tray picture brought the text machinery back into memory.
    void whenTrayUsesFonts(std::function<void()> then) { trayUsedFonts_ = std::move(then); }
    // Lets the panel's widgets go once it has stayed closed a while (see PanelKeeper).
    void releasePanel() {
        if (panels_) panels_->release();
    }
    // Writes the state report and stops every module, once; the application quits after.
    void finish();
    // Stops every backend, from any thread: all that can be saved when the window thread is stuck.
    void stopModules();

    // HostServices, called from backend threads; each moves to the GUI thread.
    void notify(const std::string& module, const std::string& title, const std::string& body) override;
    void trayPush(const std::string& module, const JSONValue& params) override;
    void capabilityCall(const std::string& module, const std::string& method, const JSONValue& params,
                        Answer answer) override;
    void event(const std::string& module, const std::string& name, const JSONValue& payload) override;
    void stateChanged(const std::string& module, ModuleState state) override;
    void holdUntilHandled(std::shared_ptr<void> place) override;

private:
    // The panel with every card and widget, made when it is first shown or looked at: a module
    // whose views are never opened costs no widgets.
    PanelWindow& panel();
    PanelWindow* madePanel() const { return panels_ ? panels_->made() : nullptr; }
    std::unique_ptr<PanelWindow> makePanel();
    // A module's card with its action bar (or the placeholder), or its widget.
    QWidget* makeModuleView(const std::string& module, bool widget);
    bool hasCard(const std::string& module) const;
    void showToast(const QString& text);
    // The toast near the shell's icon for `shown`; false when no window of ours can show it.
    bool placeToast(const QString& text, std::chrono::milliseconds shown);
    // A notification nobody else showed: the tray's balloon, else a toast that stays a while.
    void showNotificationHere(const QString& title, const QString& body);
    void showSettings();
    void handleCapability(const std::string& module, const std::string& method, const JSONValue& params, Answer answer);
    void checkSnapshot();
    void takeSnapshot();
    void writeState();
    void writeState(const std::filesystem::path& file);
    void startScript();
    void quitAll();
    void updateKeepAwake();
    void showState(const std::string& module, ModuleState state);
    void showState(PanelWindow& panel, const std::string& module, ModuleState state);
    void restartModule(const std::string& module);
    void wakeModules(const char* why);  // mod.wake to every backend, wake to every bundle

    // Reaching every action: hotkeys, card buttons, widgets, the tray menu.
    void setUpHotkeys();
    QString hotkeyDesktopNote() const;
    void pressHotkey(const std::string& module, const std::string& action);
    void pressCardAction(const std::string& module, const std::string& id);
    QWidget* withActionBar(const std::string& module, QWidget* card);
    void addWidgetViews(PanelWindow& panel);
    void setUpTrayMenu();
    QString moduleName(const std::string& module) const;
    // Started hidden on a desktop without a tray: the user is told how to reach the panel, or,
    // with no notification service either, is shown it.
    void showPanelWithoutTray();
    std::vector<TrayMenuModule> trayMenuModules() const;
    void addShellSettingsPages(QListWidget* list, QStackedWidget* pages);
    void saveHotkeys();
    JSONValue hotkeyReport() const;
    // The paste goes to the window that was active before ours, never into one of ours.
    void pasteIntoTarget(const std::string& module, Answer answer);
    void hideTransientWindows(const std::string& module);
    // Light/dark and motion: the shell's setting when it makes one, else the desktop's wish.
    void applyAppearance();

    Options options_;
    ShellPaths paths_;
    // Before the registry, whose backends push to it until they are stopped.
    TrayPushes trayPushes_{this, [this](const std::string& module, const JSONValue& params) { tray_->push(module, params); }};
    std::unique_ptr<ModuleRegistry> registry_;
    std::shared_ptr<ShellContextBackend> contexts_;
    std::unique_ptr<BundleHost> bundles_;  // before the views its bundles made, which go first
    std::unique_ptr<PanelKeeper> panels_;
    std::unique_ptr<QWidget> settingsWindow_;
    TrayController* tray_ = nullptr;
    std::function<void()> trayUsedFonts_;
    std::unique_ptr<Notifier> notifier_;
    PasteboardBridge* pasteboard_ = nullptr;
    CapabilityProbe* probe_ = nullptr;
    GnomeBridge* gnomeBridge_ = nullptr;  // GNOME under Wayland alone
    PasteService* pasteService_ = nullptr;  // pastes in Wayland sessions
    QPointer<QWidget> toast_;
    QPointer<QTimer> toastTimer_;
    LogindInhibitor inhibitor_;
    std::unique_ptr<KeepAwake> keepAwake_;
    WakeWatcher* wakeWatcher_ = nullptr;
    bool finished_ = false;

    std::unique_ptr<ShellSettings> shellSettings_;
    std::unique_ptr<HotkeyGrabber> hotkeyGrabber_;
    std::unique_ptr<HotkeyBoard> hotkeys_;
    std::unique_ptr<PasteTarget> pasteTarget_;
    std::unique_ptr<TrayMenu> trayMenu_;
    std::unique_ptr<WindowHost> windows_;  // after the settings it keeps the frames in
    DesktopAppearance* desktopAppearance_ = nullptr;

    ShellActivity activity_;
    ShellScript* script_ = nullptr;
    QTimer snapshotTimer_;
    QElapsedTimer sinceStart_;
};

}  // namespace zent::shell
