#include "DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace zent::shell {
namespace {

const char* portalService = "org.freedesktop.portal.Desktop";
const char* portalPath = "/org/freedesktop/portal/desktop";
const char* settingsInterface = "org.freedesktop.portal.Settings";
const char* appearanceGroup = "org.freedesktop.appearance";

// The portal wraps the value once more in Read (version 1) than in ReadOne.
std::optional<unsigned> unsignedIn(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    unsigned number = value.toUInt(&ok);
    return ok ? std::optional<unsigned>(number) : std::nullopt;
}

}  // namespace

std::optional<bool> DesktopAppearance::darkFrom(unsigned colorScheme) {
    if (colorScheme == 1) return true;
    if (colorScheme == 2) return false;
    return std::nullopt;
}

std::optional<bool> DesktopAppearance::reduceFrom(unsigned reducedMotion) {
    if (reducedMotion == 1) return true;
    return std::nullopt;
}

DesktopAppearance::DesktopAppearance(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    if (auto scheme = readSetting("color-scheme")) wishes_.dark = darkFrom(*scheme);
    if (auto motion = readSetting("reduced-motion")) wishes_.reduceMotion = reduceFrom(*motion);
    bus.connect(portalService, portalPath, settingsInterface, "SettingChanged", this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
}

std::optional<unsigned> DesktopAppearance::readSetting(const QString& key) const {
    QDBusInterface portal(portalService, portalPath, settingsInterface, QDBusConnection::sessionBus());
    if (!portal.isValid()) return std::nullopt;
    portal.setTimeout(1000);
    QDBusMessage reply = portal.call("ReadOne", appearanceGroup, key);
    if (reply.type() != QDBusMessage::ReplyMessage) reply = portal.call("Read", appearanceGroup, key);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return unsignedIn(reply.arguments().first());
}

void DesktopAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group != appearanceGroup) return;
    auto number = unsignedIn(value.variant());
    if (!number) return;
    if (key == "color-scheme") wishes_.dark = darkFrom(*number);
    else if (key == "reduced-motion") wishes_.reduceMotion = reduceFrom(*number);
    else return;
    if (changed_) changed_();
}

}  // namespace zent::shell
