/*
 * Keeps one top-level widget per module and window name and hands the same one back on later
 * requests. A request goes through window(), which looks in the map, then asks the hooks for
 * manifest and bundle, wraps the content and passes the result to WindowFrames. apply() and
 * resize() start from that same lookup, so even a hide can create the window. A close by the
 * window manager returns through the callback given to WindowFrames and sends the same event as a
 * hide.
 */
#include "WindowHost.h"

#include "ZentKit/Theme/ZentFocus.h"

#include <QVBoxLayout>

#include <iostream>

namespace zent::shell {
namespace {

std::string windowKey(const std::string& module, const std::string& name) {
    return "mod-" + module + "-" + name;
}

}  // namespace

WindowHost::WindowHost(ShellSettings& settings, Hooks hooks) : hooks_(std::move(hooks)) {
    // The window manager's close counts as a hide.
    frames_ = std::make_unique<WindowFrames>(settings, [this](const std::string& module, const std::string& name) {
        hooks_.tell(module, "windowHidden", JSONValue(name).write());
    });
}

QWidget* WindowHost::made(const std::string& module, const std::string& name) const {
    auto it = windows_.find(windowKey(module, name));
    // The QPointer turns null once its widget is destroyed, so a stale entry counts as not made
    // and window() builds a new one.
    return it == windows_.end() ? nullptr : it->second.data();
}

QWidget* WindowHost::window(const std::string& module, const std::string& name) {
    if (QWidget* shown = made(module, name)) return shown;
    const ModuleManifest* manifest = hooks_.manifest(module);
    const ModuleManifest::WindowSpec* spec = manifest ? manifest->window(name) : nullptr;
    ZentModuleUI* bundle = hooks_.bundle(module);
    if (!spec || !bundle) {
        std::cerr << "zent-shell: " << module << ": no window " << name << "\n";
        return nullptr;
    }
    QWidget* content = bundle->makeWindowContent(name);
    if (!content) return nullptr;
    std::string key = windowKey(module, name);
    auto* shown = new QWidget(nullptr, spec->style.kind == "panel" ? Qt::Tool : Qt::Window);
    shown->setAttribute(Qt::WA_DeleteOnClose, false);
    // Must be set before watch(), which looks up the remembered frame by object name.
    shown->setObjectName(QString::fromStdString(key));
    shown->setWindowTitle(QString::fromStdString(spec->title.value_or(manifest->name)));
    auto* layout = new QVBoxLayout(shown);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The manifest's size goes in first; watch() may then replace it with the remembered one.
    shown->resize(static_cast<int>(spec->width), static_cast<int>(spec->height));
    if (spec->style.level == "floating") shown->setWindowFlag(Qt::WindowStaysOnTopHint);
    windows_[key] = shown;
    frames_->watch(shown, module, name, !spec->style.remember.empty() && spec->style.remember != "none", spec->style.resizable);
    return shown;
}

void WindowHost::apply(const std::string& module, const std::string& name, WindowOp op) {
    QWidget* target = window(module, name);
    if (!target) return;
    // Toggle shows a hidden window and hides a visible one.
    bool show = op == WindowOp::show || (op == WindowOp::toggle && !target->isVisible());
    if (show) {
        if (hooks_.showing && !target->isVisible()) hooks_.showing();
        ZentFocus::makeKey(target);
        hooks_.tell(module, "windowShown", JSONValue(name).write());
    } else {
        target->hide();
        hooks_.tell(module, "windowHidden", JSONValue(name).write());
    }
}

void WindowHost::resize(const std::string& module, const std::string& name, QSizeF size) {
    if (QWidget* target = window(module, name)) target->resize(size.toSize());
}

std::map<std::string, QWidget*> WindowHost::shown(const std::string& module) const {
    std::map<std::string, QWidget*> shown;
    // An empty name leaves just the prefix: for "clock" it is "mod-clock-", so key
    // "mod-clock-main" is returned as "main".
    const std::string prefix = windowKey(module, "");
    for (const auto& [key, window] : windows_)
        if (window && window->isVisible() && key.rfind(prefix, 0) == 0) shown[key.substr(prefix.size())] = window;
    return shown;
}

void WindowHost::saveFrames() {
    frames_->saveAll();
}

}  // namespace zent::shell
