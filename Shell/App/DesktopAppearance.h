#pragma once
// What the desktop asks for: light or dark, and less motion, from the desktop portal's
// org.freedesktop.appearance settings, followed as they change. None where nobody says.
#include <QDBusVariant>
#include <QObject>

#include <functional>
#include <optional>

namespace zent::shell {

class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    struct Wishes {
        std::optional<bool> dark;
        std::optional<bool> reduceMotion;
    };

    // changed: called (on the GUI thread) after the desktop changed either wish.
    explicit DesktopAppearance(std::function<void()> changed, QObject* parent = nullptr);
    const Wishes& wishes() const { return wishes_; }

    // The portal's values: color-scheme 1 prefers dark, 2 light, 0 nothing; reduced-motion 1 reduce.
    static std::optional<bool> darkFrom(unsigned colorScheme);
    static std::optional<bool> reduceFrom(unsigned reducedMotion);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    std::optional<unsigned> readSetting(const QString& key) const;

    std::function<void()> changed_;
    Wishes wishes_;
};

}  // namespace zent::shell
