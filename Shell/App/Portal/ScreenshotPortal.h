#pragma once
// A picture of the whole desktop through the Screenshot portal, taken without asking the user
// to choose (the desktop may still ask for permission the first time).
#include <QDBusConnection>
#include <QImage>
#include <QString>

#include <functional>
#include <variant>

namespace zent::shell {

class ScreenshotPortal {
public:
    // The picture, read into memory at once; or why there is none.
    using Reply = std::function<void(std::variant<QImage, QString> picture)>;

    // The first use may wait for the user to grant it.
    static constexpr int answerTimeoutMs = 30000;

    static void take(QDBusConnection bus, Reply reply, int timeoutMs = answerTimeoutMs);
};

}  // namespace zent::shell
