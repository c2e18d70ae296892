// Window hosting: a module's windows are made from its bundle's content on first use, then
// shown, hidden and sized on the module's word.
#include "ShellApplication.h"

#include "ZentKit/Theme/ZentFocus.h"

#include <QVBoxLayout>

#include <iostream>

namespace zent::shell {

// Makes the window on the first call and returns the same widget afterwards, still hidden until
// someone shows it. Null when the manifest does not name the window, the module has no bundle, or
// the bundle makes no content. Module "clipboard" with window "history" is kept under
// "mod-clipboard-history", which is also the object name.
QWidget* ShellApplication::window(const std::string& module, const std::string& name) {
    std::string key = "mod-" + module + "-" + name;
    // An entry that holds null counts as absent, and the window is made again.
    if (auto it = windows_.find(key); it != windows_.end() && it->second) return it->second;
    const ModuleEntry* entry = registry_->entry(module);
    const ModuleManifest::WindowSpec* spec = entry ? entry->manifest.window(name) : nullptr;
    auto bundle = bundles_.find(module);
    if (!spec || bundle == bundles_.end()) {
        std::cerr << "zent-shell: " << module << ": no window " << name << "\n";
        return nullptr;
    }
    QWidget* content = bundle->second.module->makeWindowContent(name);
    // Nothing has been stored yet, so the next call asks the bundle again.
    if (!content) return nullptr;
    auto* shown = new QWidget(nullptr, spec->style.kind == "panel" ? Qt::Tool : Qt::Window);
    // Closing only hides the window, so the pointer kept in windows_ and the module's content stay
    // good for the next show.
    shown->setAttribute(Qt::WA_DeleteOnClose, false);
    shown->setObjectName(QString::fromStdString(key));
    shown->setWindowTitle(QString::fromStdString(spec->title.value_or(entry->manifest.name)));
    auto* layout = new QVBoxLayout(shown);
    layout->setContentsMargins(0, 0, 0, 0);
    // Gives content the new window as its parent, which from then on owns it.
    layout->addWidget(content);
    shown->resize(static_cast<int>(spec->width), static_cast<int>(spec->height));
    if (spec->style.level == "floating") shown->setWindowFlag(Qt::WindowStaysOnTopHint);
    windows_[key] = shown;
    if (windowFrames_)
        windowFrames_->watch(shown, module, name, !spec->style.remember.empty() && spec->style.remember != "none",
                             spec->style.resizable);
    return shown;
}

// window() comes first, so even a hide makes a window that is not there yet. A toggle shows a
// hidden window and hides a visible one; the module is told of the outcome after the change.
void ShellApplication::windowOp(const std::string& module, const std::string& name, WindowOp op) {
    QWidget* target = window(module, name);
    if (!target) return;
    bool show = op == WindowOp::show || (op == WindowOp::toggle && !target->isVisible());
    if (show) {
        // Called only when the window goes from hidden to shown, and before makeKey(); showing a
        // window that is already up does not call it again.
        if (pasteTarget_ && !target->isVisible()) pasteTarget_->remember();
        ZentFocus::makeKey(target);
        deliverShellEvent(module, "windowShown", JSONValue(name).write());
    } else {
        target->hide();
        deliverShellEvent(module, "windowHidden", JSONValue(name).write());
    }
}

void ShellApplication::setWindowSize(const std::string& module, const std::string& name, QSizeF size) {
    // toSize() rounds to whole pixels: 320.6 by 200.4 becomes 321 by 200.
    if (QWidget* target = window(module, name)) target->resize(size.toSize());
}

}  // namespace zent::shell
