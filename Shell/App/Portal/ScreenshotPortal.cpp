/*
 * Asks the portal for a screenshot and turns its answer into either an image or a message for the
 * user. The portal gives a file's URI, not pixels, so the refusal, the URI and the decoding are
 * checked in turn, and each failure replies at once.
 */
#include "Portal/ScreenshotPortal.h"

#include "Portal/PortalRequest.h"

#include <QImageReader>
#include <QUrl>

namespace zent::shell {

void ScreenshotPortal::take(QDBusConnection bus, Reply reply, int timeoutMs) {
    QVariantMap options{{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}};
    PortalRequest::call(
        bus, QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"), {QString()}, options,
        [reply = std::move(reply)](const PortalAnswer& answer) {
            if (!answer.results) return reply(QStringLiteral("桌面门户没有给出截图:") + answer.error);
            QUrl uri(answer.results->value(QStringLiteral("uri")).toString());
            // A missing "uri" gives an empty URL, which also ends here.
            if (!uri.isLocalFile()) return reply(QStringLiteral("桌面门户给出的截图不是本地文件:") + uri.toString());
            QImageReader file(uri.toLocalFile());
            QImage picture = file.read();
            if (picture.isNull()) return reply(QStringLiteral("无法读取桌面门户给出的截图:") + file.errorString());
            reply(std::move(picture));
        },
        timeoutMs);
}

}  // namespace zent::shell
