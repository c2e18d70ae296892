#pragma once
// The shell's tray: its own icon (left click opens or closes the panel, right click shows the
// menu) and one item per module that pushes a text or a picture (a click opens the module).
// A tray that starts after the shell still gets every icon: they are shown whether or not a
// tray is there, and Qt docks shown icons in a tray that announces itself later.
#include "TrayDocking.h"
#include "TrayTextPicture.h"

#include "ZentProto/JSONValue.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

#include <chrono>
#include <functional>
#include <map>
#include <string>

class QImage;
class QMenu;

namespace zent::shell {

class TrayItem;

class TrayController : public QObject {
public:
    struct Actions {
        std::function<void()> togglePanel;
        std::function<void()> openPanel;
        std::function<void(const std::string& moduleID)> openModule;
        std::function<QString(const std::string& moduleID)> moduleName;
        // A text picture needed the fonts: the text machinery's code is in memory again.
        std::function<void()> usedFonts = {};
    };

    explicit TrayController(Actions actions, QObject* parent = nullptr);
    // host.tray.push params: {mode, text} or {mode, icon: {rgba, w, h, key, template}}.
    void push(const std::string& moduleID, const JSONValue& params);
    // The last text each module pushed ("" for a picture), for the state report.
    const std::map<std::string, QString>& texts() const { return texts_; }
    // A balloon at the shell's icon; false when the tray cannot show one.
    bool showMessage(const QString& title, const QString& body);
    // The menu of every icon of ours (right click); the tray does not own it.
    void setMenu(QMenu* menu);
    // Once, after the grace time: called when no tray showed up by then.
    void whenNoTray(std::chrono::milliseconds grace, std::function<void()> noTray);

    QSystemTrayIcon* mainIcon() const { return main_; }
    // Where the shell's icon is on the screen; empty while no tray shows it.
    QRect mainGeometry() const;
    QSystemTrayIcon* moduleIcon(const std::string& moduleID) const {
        auto it = items_.find(moduleID);
        return it == items_.end() ? nullptr : it->second;
    }

    // A picture that reads on light and dark bars alike: the shape (its alpha) in white
    // inside a dark rim.
    static QImage readableOnAnyBar(const QImage& shape);

private:
    QSystemTrayIcon* item(const std::string& moduleID);
    // The item of our own that a tray of X11 panels or a tray on D-Bus takes in place of Qt's
    // (which then stays hidden); null where Qt's item is shown.
    TrayItem* ownItem(const std::string& moduleID);
    void showPicture(const std::string& moduleID, QSystemTrayIcon* tray, const QImage& picture);
    void setToolTip(const std::string& moduleID, QSystemTrayIcon* tray, const QString& text);
    void activated(const std::string& moduleID, QSystemTrayIcon::ActivationReason reason);
    // The side of the slot a tray of X11 panels gave the item: 0 before it docked, and for a tray
    // on D-Bus, which is sent fixed sizes.
    int slotSide(const std::string& moduleID, const QSystemTrayIcon* tray);

    Actions actions_;
    // With a tray of X11 panels or on D-Bus our own items show the pictures: Qt's would bring
    // its widget, painter and backing store (X11) or its icon conversions and menu exporter
    // (D-Bus) back into memory for every new picture.
    const TrayKind trayKind_;
    const bool ownItems_;
    std::map<std::string, TrayItem*> own_;
    QSystemTrayIcon* main_;
    std::map<std::string, QSystemTrayIcon*> items_;
    std::map<std::string, QString> texts_;
    std::map<std::string, int> slotSides_;
    // What each module's item shows, as written: a push equal to it byte for byte changes no
    // pixel. Bytes, not canonical equality: the picture is put together code point by code point,
    // and comparing canonically would bring the Unicode normaliser back into memory for every
    // changed text.
    std::map<std::string, std::string> lastPushes_;
    static constexpr int pictureSide = 64;
    TrayTextPicture textPictures_{pictureSide};
    QPointer<QMenu> menu_;
};

}  // namespace zent::shell
