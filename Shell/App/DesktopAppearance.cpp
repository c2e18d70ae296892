#include "DesktopAppearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace zent::shell {
namespace {

const char* portalService = "org.freedesktop.portal.Desktop";
const char* portalPath = "/org/freedesktop/portal/desktop";
const char* settingsInterface = "org.freedesktop.portal.Settings";
const char* appearanceGroup = "org.freedesktop.appearance";
// Long enough for a portal that is being started; nobody waits for it.
const int answerTimeoutMs = 25000;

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
    : DesktopAppearance(QDBusConnection::sessionBus(), std::move(changed), parent) {}

DesktopAppearance::DesktopAppearance(QDBusConnection bus, std::function<void()> changed, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), changed_(std::move(changed)) {
    if (!bus_.isConnected()) return;
    // The slot below takes a QDBusVariant, which the bus can hand over only once the type is known.
    qRegisterMetaType<QDBusVariant>();
    // Before the questions, so that a change between question and answer is not missed. No
    // sender named: naming one would ask the bus for its owner and wait for the answer.
    bus_.connect(QString(), portalPath, settingsInterface, "SettingChanged", this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    ask(QStringLiteral("color-scheme"), "ReadOne");
    ask(QStringLiteral("reduced-motion"), "ReadOne");
}

void DesktopAppearance::ask(const QString& key, const char* method) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << QString::fromLatin1(appearanceGroup) << key;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, answerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, key, method] {
        watcher->deleteLater();
        QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            take(key, reply.arguments().first());
            return;
        }
        // Only a portal that lacks the method is asked the old way; one that is absent or
        // timed out is not asked twice.
        if (qstrcmp(method, "ReadOne") == 0 && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            ask(key, "Read");
    });
}

void DesktopAppearance::take(const QString& key, const QVariant& value) {
    auto number = unsignedIn(value);
    if (!number) return;
    Wishes before = wishes_;
    if (key == QLatin1String("color-scheme")) wishes_.dark = darkFrom(*number);
    else if (key == QLatin1String("reduced-motion")) wishes_.reduceMotion = reduceFrom(*number);
    else return;
    if ((before.dark != wishes_.dark || before.reduceMotion != wishes_.reduceMotion) && changed_) changed_();
}

void DesktopAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == QLatin1String(appearanceGroup)) take(key, value.variant());
}

}  // namespace zent::shell
