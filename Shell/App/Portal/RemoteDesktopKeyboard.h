#pragma once
// Key presses through the desktop's RemoteDesktop portal (GNOME, KDE): one session with a
// keyboard, started at the first paste (the desktop asks the user once); where the portal keeps
// consent (version 2), its restore token is kept so later sessions start without asking.
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zent::shell {

class RemoteDesktopKeyboard : public QObject {
public:
    using Done = std::function<void(std::optional<QString> error)>;
    struct TokenStore {
        std::function<QString()> load;
        std::function<void(const QString&)> save;
    };

    // version: the portal's RemoteDesktop version, as the probe found it.
    RemoteDesktopKeyboard(QDBusConnection bus, unsigned version, TokenStore tokens, QObject* parent = nullptr);

    // Presses the keys in order (keysym names, modifiers first) and lets them go in reverse;
    // done runs once they are sent, or with why not.
    void press(std::vector<std::string> keys, Done done);

    // The desktop may ask the user before the session starts.
    static constexpr int answerTimeoutMs = 60000;

private:
    void start();
    void started(std::optional<QString> error);
    void send(const std::vector<std::string>& keys, Done done);

    QDBusConnection bus_;
    unsigned version_;
    TokenStore tokens_;
    QDBusObjectPath session_;
    bool starting_ = false;
    std::vector<std::pair<std::vector<std::string>, Done>> waiting_;
};

}  // namespace zent::shell
