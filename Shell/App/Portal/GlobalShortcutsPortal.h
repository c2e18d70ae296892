#pragma once
// Global hotkeys through the desktop's GlobalShortcuts portal: one session, the actions bound
// in it with the user's keys as preferred triggers, and Activated running the action. The
// desktop has the last word on the keys: what it reports having bound is what the user sees.
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QKeyCombination>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zent::shell {

class GlobalShortcutsPortal : public QObject {
    Q_OBJECT
public:
    struct Shortcut {
        QString id;  // "clipboard/toggleHistory"
        QString description;
        std::optional<QKeyCombination> preferred;
    };
    // Per shortcut id, the desktop's own words for the keys it bound ("" when it bound none yet).
    using Triggers = std::map<QString, QString>;

    GlobalShortcutsPortal(QDBusConnection bus, std::function<void(const QString& id)> activated, QObject* parent = nullptr);

    // Binds this set in place of the last; bound runs with what the desktop bound. Calls made
    // while one is on its way are folded: only the newest set goes out after it.
    void bind(std::vector<Shortcut> shortcuts, std::function<void(const Triggers&)> bound);
    // What the desktop binds now; nothing happens before the first bind has its session.
    void list(std::function<void(const Triggers&)> listed);
    bool hasSession() const { return !session_.path().isEmpty(); }

    // "CTRL+SHIFT+v": a chord in the form the shortcuts portal takes; none for a key it has no name for.
    static std::optional<QString> trigger(QKeyCombination chord);
    // The shortcuts of a portal answer (a(sa{sv})) as id → trigger_description.
    static Triggers triggersOf(const QVariant& shortcuts);

    static constexpr int answerTimeoutMs = 30000;  // the desktop may ask the user first

private Q_SLOTS:
    void activated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp, const QVariantMap& options);

private:
    void createSession();
    void sendBind();

    QDBusConnection bus_;
    std::function<void(const QString&)> onActivated_;
    QDBusObjectPath session_;
    bool busy_ = false;
    bool failed_ = false;
    std::optional<std::pair<std::vector<Shortcut>, std::function<void(const Triggers&)>>> waiting_;
};

}  // namespace zent::shell
