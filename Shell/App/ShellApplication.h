#pragma once
// zent-shell's front end: loads the bundles, shows the panel, the module windows and the
// settings window, and does the desktop's part of the host calls.
#include "LogindInhibitor.h"
#include "Notifier.h"
#include "PanelWindow.h"
#include "PasteboardBridge.h"
#include "ShellScript.h"
#include "ShellContextBackend.h"
#include "TrayController.h"
#include "WakeWatcher.h"

#include "ShellCore/KeepAwake.h"
#include "ShellCore/ModuleRegistry.h"
#include "ZentKit/ZentModuleUI.h"

#include <QElapsedTimer>
#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zent::shell {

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
    // Writes the state report and stops every module, once; the application quits after.
    void finish();

    // HostServices, called from backend threads; each moves to the GUI thread.
    void notify(const std::string& module, const std::string& title, const std::string& body) override;
    void trayPush(const std::string& module, const JSONValue& params) override;
    void capabilityCall(const std::string& module, const std::string& method, const JSONValue& params,
                        Answer answer) override;
    void event(const std::string& module, const std::string& name, const JSONValue& payload) override;
    void stateChanged(const std::string& module, ModuleState state) override;

private:
    struct LoadedBundle {
        std::unique_ptr<QLibrary> library;
        std::unique_ptr<ModuleContext> context;
        std::unique_ptr<ZentModuleUI> module;
    };

    void loadBundles();
    void buildPanel();
    void windowOp(const std::string& module, const std::string& name, WindowOp op);
    QWidget* window(const std::string& module, const std::string& name);
    void setWindowSize(const std::string& module, const std::string& name, QSizeF size);
    void showToast(const QString& text);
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
    void restartModule(const std::string& module);
    void wakeModules(const char* why);  // mod.wake to every backend, wake to every bundle

    Options options_;
    ShellPaths paths_;
    std::unique_ptr<ModuleRegistry> registry_;
    std::shared_ptr<ShellContextBackend> contexts_;
    std::map<std::string, LoadedBundle> bundles_;
    std::unique_ptr<PanelWindow> panel_;
    std::unique_ptr<QWidget> settingsWindow_;
    std::map<std::string, QPointer<QWidget>> windows_;
    TrayController* tray_ = nullptr;
    std::unique_ptr<Notifier> notifier_;
    PasteboardBridge* pasteboard_ = nullptr;
    QPointer<QWidget> toast_;
    LogindInhibitor inhibitor_;
    std::unique_ptr<KeepAwake> keepAwake_;
    WakeWatcher* wakeWatcher_ = nullptr;
    bool finished_ = false;

    JSONValue::Array notifications_;
    JSONValue::Array toasts_;
    std::map<std::string, int> eventsDelivered_;
    int pasteboardSent_ = 0;
    std::map<std::string, int> hostCalls_;
    ShellScript* script_ = nullptr;
    QTimer snapshotTimer_;
    QElapsedTimer sinceStart_;
};

}  // namespace zent::shell
