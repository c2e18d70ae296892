#include "PasteboardBridge.h"

#include "X11SelectionOwner.h"

#include "ZentProto/RPC.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <iostream>

namespace zent::shell {

PasteboardBridge::PasteboardBridge(std::filesystem::path spoolDir, Wanted wanted, Sink sink, QObject* parent)
    : QObject(parent), spool_(std::move(spoolDir)), wanted_(std::move(wanted)), sink_(std::move(sink)) {
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { changed(); });
}

bool PasteboardBridge::isSecret(const QMimeData& data) {
    // Password managers mark a copy with either hint (KeePassXC sets both); the concealed
    // type counts by its mere presence.
    QByteArray hint = data.data(QStringLiteral("x-kde-passwordManagerHint")).trimmed();
    if (hint == "secret") return true;
    return data.hasFormat(QStringLiteral("application/x-nspasteboard-concealed-type"));
}

std::optional<JSONValue> PasteboardBridge::describeClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || isSecret(*data)) return std::nullopt;
    JSONObject params;
    if (data->hasUrls()) {
        QStringList paths;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) paths << url.toLocalFile();
        if (!paths.isEmpty()) {
            params.set("kind", "files");
            params.set("text", paths.join('\n').toStdString());
        }
    }
    if (params.empty() && data->hasImage()) {
        QImage image = qvariant_cast<QImage>(data->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG")) {
            try {
                std::filesystem::path file = spool_.put(std::string_view(png.constData(), static_cast<std::size_t>(png.size())), "png");
                params.set("kind", "image");
                params.set("imagePath", file.string());
            } catch (const std::exception& e) {
                std::cerr << "zent-shell: pasteboard image not spooled: " << e.what() << "\n";
                return std::nullopt;
            }
        }
    }
    if (params.empty() && data->hasText()) {
        QString text = data->text();
        if (text.isEmpty()) return std::nullopt;
        params.set("kind", "text");
        params.set("text", text.toStdString());
    }
    if (params.empty()) return std::nullopt;
    // An owner that names no program leaves the source out rather than naming it "".
    if (QString source = clipboardOwnerName(); !source.isEmpty()) params.set("source", source.toStdString());
    return JSONValue(std::move(params));
}

void PasteboardBridge::changed() {
    if (writing_ || !wanted_()) return;
    std::optional<JSONValue> params = describeClipboard();
    if (!params) return;
    const JSONValue* image = params->get("imagePath");
    std::filesystem::path spooled = image && image->stringValue() ? *image->stringValue() : std::string();
    sink_(*params, [spooled] {
        if (!spooled.empty()) PasteboardSpool::release(spooled);
    });
}

void PasteboardBridge::write(const JSONValue& params) {
    const JSONValue* kind = params.get("kind");
    const JSONValue* text = params.get("text");
    const JSONValue* path = params.get("path");
    std::string k = kind && kind->stringValue() ? *kind->stringValue() : "";
    auto* data = new QMimeData;
    if (k == "text" && text && text->stringValue()) {
        data->setText(QString::fromStdString(*text->stringValue()));
    } else if (k == "files" && text && text->stringValue()) {
        QList<QUrl> urls;
        for (const QString& line : QString::fromStdString(*text->stringValue()).split('\n', Qt::SkipEmptyParts))
            urls << QUrl::fromLocalFile(line);
        data->setUrls(urls);
        data->setText(QString::fromStdString(*text->stringValue()));
    } else if (k == "image" && path && path->stringValue()) {
        QImage image(QString::fromStdString(*path->stringValue()));
        if (image.isNull()) {
            delete data;
            throw RPCError(RPC::invalidParams, "图片无法读取");
        }
        data->setImageData(image);
    } else {
        delete data;
        throw RPCError(RPC::invalidParams, "无法写入剪贴板:类型或内容不对");
    }
    writing_ = true;
    QGuiApplication::clipboard()->setMimeData(data);
    writing_ = false;
}

void PasteboardBridge::pasteInto() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    if (display == nullptr || !XTestQueryExtension(display, &event, &error, &major, &minor))
        throw RPCError(RPC::capabilityDenied, "此桌面不支持模拟粘贴");
    KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    KeyCode v = XKeysymToKeycode(display, XK_v);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, v, True, CurrentTime);
    XTestFakeKeyEvent(display, v, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XFlush(display);
}

}  // namespace zent::shell
