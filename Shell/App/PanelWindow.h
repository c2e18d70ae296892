#pragma once
// The shell's panel: one card per module, in manifest order.
#include <QWidget>

#include <functional>
#include <map>
#include <string>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zent::shell {

class PanelWindow : public QWidget {
public:
    explicit PanelWindow(QWidget* parent = nullptr);
    // The card frame of a module: its icon, name and state line, with the bundle's card
    // (or a placeholder) inside.
    void addCard(const std::string& moduleID, const QString& name, const std::string& symbol, QWidget* card);
    // A module's widget, in the row above the cards.
    void addWidgetView(const std::string& moduleID, QWidget* widget);
    QWidget* widgetView(const std::string& moduleID) const {
        auto it = widgets_.find(moduleID);
        return it == widgets_.end() ? nullptr : it->second;
    }
    void setState(const std::string& moduleID, const QString& text, bool bad);
    // The card's "重新启动" button, shown while the module is down.
    void onRestart(const std::string& moduleID, std::function<void()> restart);
    void showRestart(const std::string& moduleID, bool shown);
    bool hasCard(const std::string& moduleID) const { return cards_.count(moduleID) > 0; }
    QWidget* card(const std::string& moduleID) const {
        auto it = cards_.find(moduleID);
        return it == cards_.end() ? nullptr : it->second;
    }

private:
    QVBoxLayout* list_;
    QHBoxLayout* widgetRow_;
    std::map<std::string, QWidget*> widgets_;
    std::map<std::string, QLabel*> stateLabels_;
    std::map<std::string, QWidget*> cards_;
    std::map<std::string, QPushButton*> restartButtons_;
};

}  // namespace zent::shell
