#pragma once
// A desktop portal of the test's own on its private bus: org.freedesktop.portal.Desktop with
// GlobalShortcuts, Screenshot and RemoteDesktop, enough to drive the shell's flows. Each request
// is answered through its Request object as the real portal does; what the shell asked is kept
// for the test to read, and the test decides how the desktop answers.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace zent::shell {

class StandInPortal : public QDBusVirtualObject {
public:
    struct Call {
        QString interface, method;
        QVariantList arguments;  // as sent, the options last
    };
    enum class Answer { grant, cancel, refuse, never };

    // Registers on bus as org.freedesktop.portal.Desktop, offering these interface versions.
    StandInPortal(QDBusConnection bus, std::map<QString, unsigned> versions);
    ~StandInPortal() override;

    // How requests of a method ("Screenshot", "BindShortcuts", ...) are answered; grant by default.
    std::map<QString, Answer> answers;
    // What the desktop binds for a preferred trigger ("" for a shortcut without one): its words.
    std::function<QString(const QString& id, const QString& preferred)> describeTrigger = [](const QString&, const QString& preferred) {
        return preferred.isEmpty() ? QString() : QStringLiteral("Desktop ") + preferred;
    };
    QString screenshotFile;      // the uri's file, given back by Screenshot
    QString restoreToken = QStringLiteral("token-1");  // given back by RemoteDesktop's Start

    // Read on the test's thread while QtDBus's own thread answers: copies, taken under a lock.
    std::vector<Call> callsOf(const QString& method) const;
    // The keyboard of the RemoteDesktop session: (keycode, pressed) in order.
    std::vector<std::pair<int, bool>> keys() const;
    // Emits GlobalShortcuts.Activated for the shortcut id in the last session made.
    void activate(const QString& id, std::optional<QString> session = std::nullopt);
    QString lastSession() const;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void answerRequest(const QDBusMessage& message, const QVariantMap& results);
    QVariantMap results(const QDBusMessage& message);
    QString newSession(const QDBusMessage& message);

    QDBusConnection bus_;
    std::map<QString, unsigned> versions_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::vector<std::pair<int, bool>> keys_;
    std::map<QString, QVariantMap> bound_;  // id → properties, as the desktop keeps them
    QString lastSession_;
};

}  // namespace zent::shell
