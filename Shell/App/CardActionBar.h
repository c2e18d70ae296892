#pragma once
// The buttons under a module's card: its manifest's card actions (at most three), or, for a
// module without a card of its own, its hotkey actions, so that every action has a mouse path.
#include "ZentProto/JSONValue.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QPushButton;

namespace zent::shell {

struct CardButton {
    std::string id;
    std::string symbol;
    std::string label;
    std::optional<std::string> showWhen;  // a module setting that must be true for the button to show
    QString toolTip;
};

class CardActionBar : public QWidget {
public:
    CardActionBar(std::vector<CardButton> buttons, std::function<void(const std::string& id)> press,
                  QWidget* parent = nullptr);

    // Shows or hides each button by its condition, read in the module's own settings.
    void applySettings(const JSONValue& moduleSettings);
    static bool shown(const CardButton& button, const JSONValue& moduleSettings);

    QPushButton* button(const std::string& id) const;

private:
    std::vector<CardButton> buttons_;
    std::map<std::string, QPushButton*> widgets_;
};

}  // namespace zent::shell
