#include "TrayController.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentBase/Base64.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSystemTrayIcon>

#include <iostream>

namespace zent::shell {
namespace {

// Tray items show pictures only: a text is drawn into one.
QIcon textIcon(const QString& text) {
    QFont font;
    font.setPixelSize(28);
    font.setBold(true);
    int width = std::max(64, QFontMetrics(font).horizontalAdvance(text) + 8);
    QImage image(width, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

TrayController::TrayController(std::function<void()> openPanel, QObject* parent)
    : QObject(parent), main_(new QSystemTrayIcon(this)) {
    main_->setIcon(ZentIcon::icon("grid", 22, 1.6, true));
    main_->setToolTip(QStringLiteral("Zent"));
    connect(main_, &QSystemTrayIcon::activated, this, [openPanel](QSystemTrayIcon::ActivationReason) { openPanel(); });
    if (QSystemTrayIcon::isSystemTrayAvailable()) main_->show();
}

QSystemTrayIcon* TrayController::item(const std::string& moduleID) {
    auto it = items_.find(moduleID);
    if (it != items_.end()) return it->second;
    auto* tray = new QSystemTrayIcon(this);
    tray->setToolTip(QString::fromStdString(moduleID));
    if (QSystemTrayIcon::isSystemTrayAvailable()) tray->show();
    items_[moduleID] = tray;
    return tray;
}

void TrayController::push(const std::string& moduleID, const JSONValue& params) {
    QSystemTrayIcon* tray = item(moduleID);
    if (const JSONValue* text = params.get("text"); text && text->stringValue()) {
        QString value = QString::fromStdString(*text->stringValue());
        tray->setIcon(textIcon(value));
        tray->setToolTip(value);
        texts_[moduleID] = value;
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
    QIcon picture(QPixmap::fromImage(image.copy()));
    const JSONValue* templ = icon->get("template");
    picture.setIsMask(templ && templ->boolValue() == true);
    tray->setIcon(picture);
    texts_[moduleID] = QString();
}

void TrayController::showMessage(const QString& title, const QString& body) {
    if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages())
        main_->showMessage(title, body);
    else
        std::cerr << "zent-shell: notification: " << title.toStdString() << " — " << body.toStdString() << "\n";
}

void TrayController::setMenu(QMenu* menu) {
    main_->setContextMenu(menu);
}

}  // namespace zent::shell
