#pragma once
// The shell's tray: its own icon that opens the panel, and one item per module that pushes
// a text or a picture.
#include "ZentProto/JSONValue.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>

class QMenu;
class QSystemTrayIcon;

namespace zent::shell {

class TrayController : public QObject {
public:
    TrayController(std::function<void()> openPanel, QObject* parent = nullptr);
    // host.tray.push params: {mode, text} or {mode, icon: {rgba, w, h, key, template}}.
    void push(const std::string& moduleID, const JSONValue& params);
    // The last text each module pushed ("" for a picture), for the state report.
    const std::map<std::string, QString>& texts() const { return texts_; }
    void showMessage(const QString& title, const QString& body);
    // The menu of the shell's own icon (right click); the tray does not own it.
    void setMenu(QMenu* menu);

private:
    QSystemTrayIcon* item(const std::string& moduleID);
    QSystemTrayIcon* main_;
    std::map<std::string, QSystemTrayIcon*> items_;
    std::map<std::string, QString> texts_;
};

}  // namespace zent::shell
