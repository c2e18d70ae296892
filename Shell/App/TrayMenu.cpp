/*
 * Builds the tray menu from callbacks: each fill asks for the current modules and turns them into
 * entries whose clicks pass the module's and item's ids back.
 */
#include "TrayMenu.h"

namespace zent::shell {

TrayMenu::TrayMenu(Actions actions, QWidget* parent) : QMenu(parent), actions_(std::move(actions)) {
    setObjectName("zent-tray-menu");
    setWindowTitle(QStringLiteral("Zent 菜单"));
    connect(this, &QMenu::aboutToShow, this, [this] { fill(); });
    // Filled here too, so the menu has entries before it first opens; the modules callback must
    // therefore be callable at construction.
    fill();
}

void TrayMenu::fill() {
    clear();
    addAction(QStringLiteral("打开面板"), this, [this] { actions_.openPanel(); });
    for (const TrayMenuModule& module : actions_.modules()) {
        if (module.hotkeys.empty() && module.windows.empty() && module.cardActions.empty()) continue;
        addSection(module.name);
        for (const auto& item : module.hotkeys) {
            // The key shows in the shortcut column; the tray menu itself never takes it.
            QString text = item.keyText.isEmpty() ? item.label : item.label + "\t" + item.keyText;
            // Ids are captured by value, since the list looped over is gone by the time an entry
            // is clicked.
            addAction(text, this, [this, id = module.id, action = item.id] { actions_.hotkey(id, action); });
        }
        for (const auto& item : module.cardActions)
            addAction(item.label, this, [this, id = module.id, action = item.id] {
                // Unlike the other callbacks, this one may be unset; the click then does nothing.
                if (actions_.cardAction) actions_.cardAction(id, action);
            });
        for (const auto& item : module.windows)
            addAction(QStringLiteral("打开「%1」").arg(item.label), this,
                      [this, id = module.id, name = item.id] { actions_.window(id, name); });
    }
    addSeparator();
    addAction(QStringLiteral("设置"), this, [this] { actions_.settings(); });
    addAction(QStringLiteral("退出"), this, [this] { actions_.quit(); });
}

}  // namespace zent::shell
