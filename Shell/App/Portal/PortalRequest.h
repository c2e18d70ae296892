#pragma once
// One call to a desktop portal method that answers through a Request object: the call names a
// handle_token, the portal answers the call with the request's path (made from the token) and
// later emits Response on it. The Response signal is listened for before the call goes out, so a fast portal is
// never missed; a portal that never answers costs the time-out, once.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace zent::shell {

struct PortalAnswer {
    // The results of a granted request; none when refused, cancelled, failed or timed out.
    std::optional<QVariantMap> results;
    QString error;  // why not, one line
};

class PortalRequest : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const PortalAnswer& answer)>;

    static const QString service;
    static const QString objectPath;

    // Calls interface.method(arguments..., options) where options gets a fresh handle_token;
    // reply runs once, on the calling thread, with the Response's results or why there are none.
    static void call(QDBusConnection bus, const QString& interface, const QString& method, QVariantList arguments,
                     QVariantMap options, Reply reply, int timeoutMs);
    // A token unique within this process, for handle_token and session_handle_token.
    static QString newToken();

private Q_SLOTS:
    void response(uint code, const QVariantMap& results);

private:
    PortalRequest(QDBusConnection bus, Reply reply);
    void listen(const QString& path);
    void finish(const PortalAnswer& answer);

    QDBusConnection bus_;
    Reply reply_;
    QString listening_;
    bool done_ = false;
};

}  // namespace zent::shell
