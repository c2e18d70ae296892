#pragma once
// Window hosting: a module's windows are made from its bundle's content on first use, then
// shown, hidden and sized on the module's word. Each show and hide, the window manager's close
// among them, is told to the module as windowShown or windowHidden with the window's name.
#include "WindowFrames.h"

#include "ZentKit/WindowOp.h"
#include "ZentKit/ZentModuleUI.h"
#include "ZentProto/Manifest.h"

#include <QPointer>
#include <QSizeF>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QWidget;

namespace zent::shell {

class WindowHost {
public:
    struct Hooks {
        // The module's manifest, which names its windows; nullptr for a module not known.
        std::function<const ModuleManifest*(const std::string& module)> manifest;
        // The module's loaded bundle, which makes each window's content; nullptr when none is.
        std::function<ZentModuleUI*(const std::string& module)> bundle;
        // An event for the module's bundle (windowShown, windowHidden) with its JSON payload.
        std::function<void(const std::string& module, const std::string& event, const std::string& payload)> tell;
        // A hidden window is about to be shown: the window in front now is where its paste goes.
        std::function<void()> showing;
    };

    WindowHost(ShellSettings& settings, Hooks hooks);

    // The window, made on first use; nullptr (said on stderr) when the module has no such window.
    QWidget* window(const std::string& module, const std::string& name);
    // The window when it was made already; nullptr otherwise.
    QWidget* made(const std::string& module, const std::string& name) const;
    void apply(const std::string& module, const std::string& name, WindowOp op);
    void resize(const std::string& module, const std::string& name, QSizeF size);
    // The module's windows shown now, by name.
    std::map<std::string, QWidget*> shown(const std::string& module) const;
    // Writes where the windows shown now are (at quit).
    void saveFrames();

private:
    Hooks hooks_;
    std::unique_ptr<WindowFrames> frames_;
    std::map<std::string, QPointer<QWidget>> windows_;  // by object name, "mod-<module>-<name>"
};

}  // namespace zent::shell
