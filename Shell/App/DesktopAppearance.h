#pragma once
// What the desktop asks for: light or dark, and less motion, from the desktop portal's
// org.freedesktop.appearance settings, followed as they change. None where nobody says.
//
// Nothing here waits on the bus: the portal may have to be started first, and a portal without
// a settings service lets a call run into its time-out. The questions go out at construction and
// the answers are applied whenever they come, like a change.
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <functional>
#include <optional>

class QDBusMessage;

namespace zent::shell {

class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    struct Wishes {
        std::optional<bool> dark;
        std::optional<bool> reduceMotion;
    };

    // changed: called (on the GUI thread) after the desktop's answer or a later change made
    // either wish differ from what it was.
    DesktopAppearance(std::function<void()> changed, QObject* parent = nullptr);
    // The same on a bus of the caller's choosing.
    DesktopAppearance(QDBusConnection bus, std::function<void()> changed, QObject* parent = nullptr);
    const Wishes& wishes() const { return wishes_; }

    // The portal's values: color-scheme 1 prefers dark, 2 light, 0 nothing; reduced-motion 1 reduce.
    static std::optional<bool> darkFrom(unsigned colorScheme);
    static std::optional<bool> reduceFrom(unsigned reducedMotion);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    // Asks for one key; a portal older than ReadOne is asked again with Read.
    void ask(const QString& key, const char* method);
    void take(const QString& key, const QVariant& value);

    QDBusConnection bus_;
    std::function<void()> changed_;
    Wishes wishes_;
};

}  // namespace zent::shell
