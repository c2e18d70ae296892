#include "TrayController.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentBase/Base64.h"

#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <iostream>

namespace zent::shell {
namespace {

const int pictureHeight = 64;

// Tray items show pictures only, in a square slot: a text is drawn into a square, on one line
// or broken at the space nearest its middle ("CPU" over "12%"), whichever lets it be larger.
QImage textPicture(const QString& text) {
    QStringList layouts{text};
    int middle = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == ' ' && (middle < 0 || std::abs(i - text.size() / 2) < std::abs(middle - text.size() / 2))) middle = i;
    if (middle > 0) layouts << text.left(middle) + "\n" + text.mid(middle + 1);
    const int room = pictureHeight - 10;  // inside the rim
    QFont font;
    font.setBold(true);
    QString best = text;
    int bestSize = 0;
    for (const QString& layout : layouts) {
        for (int size = 44; size > bestSize && size >= 8; size -= 2) {
            font.setPixelSize(size);
            QRect box = QFontMetrics(font).boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignCenter, layout);
            if (box.width() <= room && box.height() <= room) {
                best = layout;
                bestSize = size;
                break;
            }
        }
    }
    font.setPixelSize(std::max(bestSize, 8));
    QImage image(pictureHeight, pictureHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, best);
    return image;
}

QIcon iconOf(const QImage& image) {
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

QImage TrayController::readableOnAnyBar(const QImage& shape) {
    QImage source = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto tinted = [&](const QColor& colour) {
        QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        painter.drawImage(0, 0, source);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(out.rect(), colour);
        return out;
    };
    QImage rim = tinted(QColor(24, 24, 24)), face = tinted(Qt::white);
    // Under one screen pixel of rim at the size trays show (22 pixels high): enough to stand
    // out on a light bar without drowning the shape.
    const int radius = std::max(1, source.height() / 28);
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    for (int dx = -radius; dx <= radius; ++dx)
        for (int dy = -radius; dy <= radius; ++dy)
            if (dx * dx + dy * dy <= radius * radius) painter.drawImage(dx, dy, rim);
    painter.drawImage(0, 0, face);
    return out;
}

TrayController::TrayController(Actions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), main_(new QSystemTrayIcon(this)) {
    main_->setIcon(iconOf(readableOnAnyBar(ZentIcon::image("grid", pictureHeight, 2.4))));
    main_->setToolTip(QStringLiteral("Zent"));
    connect(main_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) { activated({}, reason); });
    // Shown even while there is no tray: Qt docks a shown icon in a tray that comes later.
    main_->show();
}

void TrayController::whenNoTray(std::chrono::milliseconds grace, std::function<void()> noTray) {
    QTimer::singleShot(grace, this, [noTray = std::move(noTray)] {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) noTray();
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
    tray->setToolTip(actions_.moduleName ? actions_.moduleName(moduleID) : QString::fromStdString(moduleID));
    if (menu_) tray->setContextMenu(menu_);
    connect(tray, &QSystemTrayIcon::activated, this,
            [this, moduleID](QSystemTrayIcon::ActivationReason reason) { activated(moduleID, reason); });
    items_[moduleID] = tray;
    return tray;
}

void TrayController::push(const std::string& moduleID, const JSONValue& params) {
    bool fresh = !items_.count(moduleID);
    QSystemTrayIcon* tray = item(moduleID);
    QString name = actions_.moduleName ? actions_.moduleName(moduleID) : QString::fromStdString(moduleID);
    if (const JSONValue* text = params.get("text"); text && text->stringValue()) {
        QString value = QString::fromStdString(*text->stringValue());
        tray->setIcon(iconOf(readableOnAnyBar(textPicture(value))));
        tray->setToolTip(QStringLiteral("%1:%2").arg(name, value));
        texts_[moduleID] = value;
        if (fresh) tray->show();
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
    tray->setIcon(iconOf(shape ? readableOnAnyBar(image) : image.copy()));
    tray->setToolTip(name);
    texts_[moduleID] = QString();
    if (fresh) tray->show();
}

void TrayController::showMessage(const QString& title, const QString& body) {
    if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages())
        main_->showMessage(title, body);
    else
        std::cerr << "zent-shell: notification: " << title.toStdString() << " — " << body.toStdString() << "\n";
}

void TrayController::setMenu(QMenu* menu) {
    menu_ = menu;
    main_->setContextMenu(menu);
    for (const auto& [id, icon] : items_) icon->setContextMenu(menu);
}

}  // namespace zent::shell
