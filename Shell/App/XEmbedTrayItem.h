#pragma once
// A tray item docked in a freedesktop system tray of X11 panels (XEmbed) with a window of its
// own: the picture, already made at the slot's size, goes to the server as pixels, with no widget,
// painter or backing store on the way. A tray that starts (or restarts) later docks it again.
//
// With the tray's ARGB visual the premultiplied pixels go as they are; without one the window
// takes its parent's background and the picture is blended over that background on our side.
#include "TrayItem.h"

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

#include <cstdint>
#include <memory>

class QTimer;

namespace zent::shell {

class XEmbedTrayItem : public TrayItem {
    Q_OBJECT
public:
    // Throws std::runtime_error when the application does not run on X11.
    explicit XEmbedTrayItem(QObject* parent = nullptr);
    ~XEmbedTrayItem() override;

    // Any size; shown scaled down into the slot, keeping its proportions, centred.
    void setPicture(const QImage& picture) override;
    void setToolTip(const QString& text) override { toolTip_ = text; }
    QString toolTip() const { return toolTip_; }
    // Shown at the pointer on a right click; not owned.
    void setContextMenu(QMenu* menu) override;
    // Where the item's slot is on the screen; empty while not docked.
    QRect geometry() const override;
    bool docked() const { return manager_ != 0 && embedded_; }
    // A tray holds the tray selection (it may not have docked the item yet).
    bool trayPresent() const override { return manager_ != 0; }
    std::uint32_t window() const { return window_; }

private:
    class Events;
    friend class Events;

    void findManager();
    void requestDock();
    void createWindow(std::uint32_t visual, std::uint8_t depth);
    void lostManager();
    void redraw();
    void pressed(int button, int rootX, int rootY, std::uint32_t time);
    bool handle(void* event);

    std::unique_ptr<Events> events_;
    void* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t window_ = 0;
    std::uint32_t manager_ = 0;
    std::uint32_t selection_ = 0;
    std::uint32_t managerAtom_ = 0;
    std::uint32_t xembedAtom_ = 0;
    std::uint32_t opcodeAtom_ = 0;
    std::uint32_t visualAtom_ = 0;
    std::uint32_t infoAtom_ = 0;
    // The sequence number (as events carry it: the low 16 bits) of the question that found the
    // tray: older news about a window of its id is not about it.
    std::uint16_t managerFoundAt_ = 0;
    bool embedded_ = false;
    bool mapped_ = false;
    bool argb_ = false;
    int width_ = 0, height_ = 0;
    QImage picture_;
    QString toolTip_;
    QPointer<QMenu> menu_;
    QTimer* toolTipTimer_ = nullptr;
    std::uint32_t lastLeftPress_ = 0;
    bool pendingDouble_ = false;
};

}  // namespace zent::shell
