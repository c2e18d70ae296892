/*
 * Lays out one small button per entry, each passing its own id to a shared callback, and hides
 * those whose condition does not hold in the module's settings.
 */
#include "CardActionBar.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentSmallButton.h"

#include <QHBoxLayout>

namespace zent::shell {

CardActionBar::CardActionBar(std::vector<CardButton> buttons, std::function<void(const std::string& id)> press,
                             QWidget* parent)
    : QWidget(parent), buttons_(std::move(buttons)) {
    setObjectName("card-actions");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const CardButton& item : buttons_) {
        std::string id = item.id;
        // Callback and id are captured by value: the button lives on after the constructor's
        // argument and this loop's id are gone.
        auto* button = new ZentSmallButton(QString::fromStdString(item.label), [press, id] { press(id); });
        button->setObjectName(QString::fromStdString("action-" + id));
        button->setIcon(ZentIcon::icon(item.symbol, 12, 1.6, true));
        button->setToolTip(item.toolTip);
        row->addWidget(button);
        widgets_[id] = button;
    }
    row->addStretch(1);
    // With empty settings a button that has a condition starts hidden, until settings that meet it
    // are applied.
    applySettings(JSONValue(JSONObject()));
}

bool CardActionBar::shown(const CardButton& button, const JSONValue& moduleSettings) {
    if (!button.showWhen) return true;
    // A setting that is not found hides the button just as one that is not true does.
    const JSONValue* value = moduleSettings.get(*button.showWhen);
    return value && value->boolValue() == true;
}

void CardActionBar::applySettings(const JSONValue& moduleSettings) {
    for (const CardButton& item : buttons_) widgets_[item.id]->setVisible(shown(item, moduleSettings));
}

QPushButton* CardActionBar::button(const std::string& id) const {
    auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
}

}  // namespace zent::shell
