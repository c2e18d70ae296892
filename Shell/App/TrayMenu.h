#pragma once
// The tray icon's menu: the panel, then each module's hotkey actions (with their keys), its
// card's buttons and its windows, then the settings and quitting. Filled anew each time it
// opens, so keys and which buttons a module shows are current.
#include <QMenu>

#include <functional>
#include <string>
#include <vector>

namespace zent::shell {

struct TrayMenuModule {
    std::string id;
    QString name;
    struct Item {
        std::string id;  // hotkey action or window name
        QString label;
        QString keyText;
    };
    std::vector<Item> hotkeys;
    std::vector<Item> windows;
    std::vector<Item> cardActions;  // the buttons the card shows now
};

class TrayMenu : public QMenu {
public:
    struct Actions {
        std::function<std::vector<TrayMenuModule>()> modules;
        std::function<void()> openPanel;
        std::function<void(const std::string& module, const std::string& action)> hotkey;
        std::function<void(const std::string& module, const std::string& window)> window;
        std::function<void(const std::string& module, const std::string& action)> cardAction;
        std::function<void()> settings;
        std::function<void()> quit;
    };

    // Its window title names it for window lists and tests; a menu shows none.
    explicit TrayMenu(Actions actions, QWidget* parent = nullptr);
    void fill();

private:
    Actions actions_;
};

}  // namespace zent::shell
