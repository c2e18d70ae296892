#include "TrayController.h"

#include "StatusNotifierItem.h"
#include "TrayIconSizes.h"
#include "XEmbedTrayItem.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentBase/Base64.h"

#include <QImage>
#include <QMenu>
#include <QTimer>

#include <iostream>

namespace zent::shell {
namespace {

// The four channels of a pixel times alpha / 255, rounded as the painter rounds them.
QRgb channelsTimes(QRgb pixel, uint alpha) {
    uint redBlue = (pixel & 0xff00ff) * alpha;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint alphaGreen = ((pixel >> 8) & 0xff00ff) * alpha;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}


}  // namespace

QImage TrayController::readableOnAnyBar(const QImage& shape) {
    // Plain pixel arithmetic rather than a painter: this runs for every tray text, and a painter
    // would bring its compositing code back into memory each time. The same blending as the
    // painter's "source over" on premultiplied pixels.
    const QImage source = shape.format() == QImage::Format_ARGB32_Premultiplied
                              ? shape
                              : shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width(), height = source.height();
    auto over = [](QRgb below, QRgb above) { return above + channelsTimes(below, 255 - qAlpha(above)); };
    auto tint = [](uint grey, int alpha) { return channelsTimes(qRgba(grey, grey, grey, 255), alpha); };
    // Under one screen pixel of rim at the size trays show (22 pixels high): enough to stand
    // out on a light bar without drowning the shape.
    const int radius = std::max(1, height / 28);
    QImage out = clearPicture(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int dx = -radius; dx <= radius; ++dx)
        for (int dy = -radius; dy <= radius; ++dy) {
            if (dx * dx + dy * dy > radius * radius) continue;
            for (int y = std::max(0, dy); y < std::min(height, height + dy); ++y) {
                const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y - dy));
                auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
                for (int x = std::max(0, dx); x < std::min(width, width + dx); ++x)
                    if (int alpha = qAlpha(from[x - dx])) to[x] = over(to[x], tint(24, alpha));
            }
        }
    for (int y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x)
            if (int alpha = qAlpha(from[x])) to[x] = over(to[x], tint(255, alpha));
    }
    return out;
}

TrayController::TrayController(Actions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), trayKind_(trayKind()), ownItems_(trayKind_ != TrayKind::qt), main_(new QSystemTrayIcon(this)) {
    showPicture({}, main_, readableOnAnyBar(ZentIcon::image("grid", pictureSide, 2.4)));
    setToolTip({}, main_, QStringLiteral("Zent"));
    connect(main_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) { activated({}, reason); });
    // Shown even while there is no tray: Qt docks a shown icon in a tray that comes later (as
    // ours do).
    if (!ownItems_) main_->show();
}

TrayItem* TrayController::ownItem(const std::string& moduleID) {
    if (!ownItems_) return nullptr;
    TrayItem*& own = own_[moduleID];
    if (!own) {
        if (trayKind_ == TrayKind::xembed) own = new XEmbedTrayItem(this);
        else own = new StatusNotifierItem(QString::fromStdString(moduleID.empty() ? "zent" : "zent-" + moduleID), this);
        own->setContextMenu(menu_);
        connect(own, &TrayItem::activated, this,
                [this, moduleID](QSystemTrayIcon::ActivationReason reason) { activated(moduleID, reason); });
    }
    return own;
}

void TrayController::showPicture(const std::string& moduleID, QSystemTrayIcon* tray, const QImage& picture) {
    if (TrayItem* own = ownItem(moduleID)) own->setPicture(picture);
    else tray->setIcon(trayIconAtSizes(picture, moduleID.empty() ? 0 : slotSide(moduleID, tray)));
}

void TrayController::setToolTip(const std::string& moduleID, QSystemTrayIcon* tray, const QString& text) {
    if (TrayItem* own = ownItem(moduleID)) own->setToolTip(text);
    else tray->setToolTip(text);
}

QRect TrayController::mainGeometry() const {
    if (auto own = own_.find({}); own != own_.end()) return own->second->geometry();
    return main_->geometry();
}

void TrayController::whenNoTray(std::chrono::milliseconds grace, std::function<void()> noTray) {
    QTimer::singleShot(grace, this, [this, noTray = std::move(noTray)] {
        const bool tray = ownItems_ ? own_.at({})->trayPresent() : QSystemTrayIcon::isSystemTrayAvailable();
        if (!tray) noTray();
    });
}

void TrayController::activated(const std::string& moduleID, QSystemTrayIcon::ActivationReason reason) {
    // A right click shows the menu (the tray or Qt pops it up): it must not open anything.
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (moduleID.empty()) {
            if (actions_.togglePanel) actions_.togglePanel();
        } else if (actions_.openModule) {
            actions_.openModule(moduleID);
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        // The first click of the two toggled already; the pair always leaves the panel open.
        if (moduleID.empty() && actions_.openPanel) actions_.openPanel();
        break;
    default:
        break;
    }
}

QSystemTrayIcon* TrayController::item(const std::string& moduleID) {
    auto it = items_.find(moduleID);
    if (it != items_.end()) return it->second;
    auto* tray = new QSystemTrayIcon(this);
    setToolTip(moduleID, tray, actions_.moduleName ? actions_.moduleName(moduleID) : QString::fromStdString(moduleID));
    if (menu_) tray->setContextMenu(menu_);
    connect(tray, &QSystemTrayIcon::activated, this,
            [this, moduleID](QSystemTrayIcon::ActivationReason reason) { activated(moduleID, reason); });
    items_[moduleID] = tray;
    return tray;
}

int TrayController::slotSide(const std::string& moduleID, const QSystemTrayIcon* tray) {
    int& side = slotSides_[moduleID];
    // Asked until known: the answer maps the item's window on the screen, code a tray text
    // change would otherwise bring back each time.
    if (!side) {
        const QRect slot = tray->geometry();
        if (slot.width() == slot.height()) side = slot.width();
    }
    return side;
}

void TrayController::push(const std::string& moduleID, const JSONValue& params) {
    // The same push again would draw the same pixels: the item is left as it is.
    std::string written = params.compactString();
    if (auto last = lastPushes_.find(moduleID); last != lastPushes_.end() && last->second == written) return;
    bool fresh = !items_.count(moduleID);
    QSystemTrayIcon* tray = item(moduleID);
    QString name = actions_.moduleName ? actions_.moduleName(moduleID) : QString::fromStdString(moduleID);
    if (const JSONValue* text = params.get("text"); text && text->stringValue()) {
        QString value = QString::fromStdString(*text->stringValue());
        const int fontUses = textPictures_.fontUses();
        showPicture(moduleID, tray, readableOnAnyBar(textPictures_.draw(value)));
        if (textPictures_.fontUses() != fontUses && actions_.usedFonts) actions_.usedFonts();
        setToolTip(moduleID, tray, QStringLiteral("%1:%2").arg(name, value));
        texts_[moduleID] = value;
        lastPushes_[moduleID] = std::move(written);
        if (fresh && !ownItems_) tray->show();
        return;
    }
    const JSONValue* icon = params.get("icon");
    const JSONValue* rgba = icon ? icon->get("rgba") : nullptr;
    std::int64_t w = icon && icon->get("w") ? icon->get("w")->intValue().value_or(0) : 0;
    std::int64_t h = icon && icon->get("h") ? icon->get("h")->intValue().value_or(0) : 0;
    std::optional<std::string> bytes = rgba && rgba->stringValue() ? base64Decode(*rgba->stringValue()) : std::nullopt;
    // The picture must be exactly w × h × 4 bytes: anything else is refused, not guessed at.
    if (!bytes || w <= 0 || h <= 0 || w > 4096 || h > 4096 || bytes->size() != static_cast<std::size_t>(w * h * 4)) {
        std::cerr << "zent-shell: " << moduleID << ": tray picture unreadable\n";
        return;
    }
    QImage image(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(w), static_cast<int>(h),
                 static_cast<int>(w * 4), QImage::Format_RGBA8888);
    // A template picture is a shape in one colour that the platform would tint for the bar;
    // here it gets the rim that makes it read on any bar.
    const JSONValue* templ = icon->get("template");
    bool shape = templ && templ->boolValue() == true;
    showPicture(moduleID, tray, shape ? readableOnAnyBar(image) : image.copy());
    setToolTip(moduleID, tray, name);
    texts_[moduleID] = QString();
    lastPushes_[moduleID] = std::move(written);
    if (fresh && !ownItems_) tray->show();
}

bool TrayController::showMessage(const QString& title, const QString& body) {
    // Our own items have no balloon of their own.
    if (ownItems_ || !QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) return false;
    main_->showMessage(title, body);
    return true;
}

void TrayController::setMenu(QMenu* menu) {
    menu_ = menu;
    main_->setContextMenu(menu);
    for (const auto& [id, icon] : items_) icon->setContextMenu(menu);
    for (const auto& [id, own] : own_) own->setContextMenu(menu);
}

}  // namespace zent::shell
