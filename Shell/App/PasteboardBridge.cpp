#include "PasteboardBridge.h"

#include "ClipboardSource.h"
#include "TerminalPaste.h"
#include "X11SelectionOwner.h"
#include "X11WindowClass.h"

#include "ZentBase/RegularFile.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <iostream>

namespace zent::shell {
namespace {

std::string stringOf(const JSONValue& params, const char* key) {
    const JSONValue* value = params.get(key);
    return value && value->stringValue() ? *value->stringValue() : std::string();
}

// What a write puts on the clipboard once its file has been read: text or an image.
struct FileContent {
    std::optional<QString> text;
    QImage image;
};

// Reads and decodes a file a backend named. Runs off the GUI thread: the file may be large,
// slow, or (from a faulty or hostile backend) something that never ends.
FileContent readFileContent(const std::string& kind, const std::string& path) {
    const bool image = kind == "image";
    std::optional<std::string> bytes;
    try {
        bytes = readRegularFile(path, image ? PasteboardBridge::maxImageFileBytes : PasteboardBridge::maxTextBytes);
    } catch (const RegularFileRefused& refused) {
        if (refused.why == RegularFileRefused::Why::tooLarge)
            throw RPCError(RPC::invalidParams, image ? "图片太大(超过 256 MiB)" : "文字太大(超过 64 MiB)");
        throw RPCError(RPC::invalidParams, image ? "图片不是普通文件" : "文字不是普通文件");
    }
    if (!bytes) throw RPCError(RPC::invalidParams, image ? "图片无法读取" : "文字无法读取");
    if (!image) return {QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size())), {}};
    QByteArray data = QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    if (size.isValid() && static_cast<long long>(size.width()) * size.height() > PasteboardBridge::maxImagePixels)
        throw RPCError(RPC::invalidParams, "图片太大(超过 4000 万像素)");
    QImage picture = reader.read();
    if (picture.isNull()) throw RPCError(RPC::invalidParams, "图片无法读取");
    return {std::nullopt, picture};
}

const QString hintType = QStringLiteral("x-kde-passwordManagerHint");
const QString concealedType = QStringLiteral("application/x-nspasteboard-concealed-type");

void releaseSpooled(const JSONValue& params) {
    for (const char* key : {"imagePath", "textPath"})
        if (std::string path = stringOf(params, key); !path.empty()) PasteboardSpool::release(path);
}

void pressChord(Display* display, std::initializer_list<KeySym> keys) {
    std::vector<KeyCode> codes;
    for (KeySym key : keys) codes.push_back(XKeysymToKeycode(display, key));
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XFlush(display);
}

}  // namespace

PasteboardBridge::PasteboardBridge(std::filesystem::path spoolDir, Wanted wanted, Sink sink, QObject* parent)
    : QObject(parent), spool_(std::move(spoolDir)), wanted_(std::move(wanted)), sink_(std::move(sink)) {
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        ++changes_;
        tries_ = 0;
        changed();
    });
}

bool PasteboardBridge::isSecret(const QMimeData& data) {
    // Password managers mark a copy with either hint (KeePassXC sets both); the concealed
    // type counts by its mere presence. A listed hint that cannot be read may well say secret:
    // better to miss a copy than keep a password.
    if (data.hasFormat(concealedType)) return true;
    if (!data.hasFormat(hintType)) return false;
    QByteArray hint = data.data(hintType).trimmed();
    return hint.isEmpty() || hint == "secret";
}

void PasteboardBridge::useSource(ClipboardSource* source) {
    disconnect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, nullptr);
    source_ = source;
    source_->onChanged([this] {
        ++changes_;
        tries_ = 0;
        changed();
    });
    wantedChanged();
}

std::filesystem::path PasteboardBridge::spool(const QByteArray& bytes, std::string_view extension) {
    return spool_.put(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), extension);
}

bool PasteboardBridge::describeImage(const QMimeData& data, JSONObject& params) {
    QByteArray png;
    if (data.hasImage()) {
        QImage image = qvariant_cast<QImage>(data.imageData());
        QBuffer buffer(&png);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
    } else if (data.hasFormat(QStringLiteral("image/png"))) {
        // A copy of our own process (a capture) carries the encoded picture only; Qt's image
        // conversion is offered for other programs' copies alone.
        png = data.data(QStringLiteral("image/png"));
        if (!png.startsWith("\x89PNG\r\n\x1a\n")) return false;
    } else {
        return false;
    }
    params.set("kind", "image");
    params.set("imagePath", spool(png, "png").string());
    return true;
}

bool PasteboardBridge::describeText(const QMimeData& data, JSONObject& params) {
    if (!data.hasText()) return false;
    QByteArray text = data.text().toUtf8();
    if (text.isEmpty()) return false;
    if (static_cast<std::size_t>(text.size()) > maxTextBytes) {
        std::cerr << "zent-shell: a copied text of " << text.size() << " bytes is not kept (the limit is " << maxTextBytes
                  << ")\n";
        if (!toldTooLarge_ && tell_)
            tell_(QString::fromUtf8(tooLargeTitle),
                  QStringLiteral("剪贴板历史只保存 64 MiB 以内的文字;这次复制的 %1 MiB 仍在剪贴板上,可以直接粘贴。")
                      .arg(text.size() >> 20));
        toldTooLarge_ = true;
        return false;
    }
    params.set("kind", "text");
    if (static_cast<std::size_t>(text.size()) > inlineTextBytes)
        params.set("textPath", spool(text, "txt").string());
    else
        params.set("text", std::string(text.constData(), static_cast<std::size_t>(text.size())));
    return true;
}

std::optional<JSONValue> PasteboardBridge::describeClipboard(bool* unanswered) {
    const QMimeData* data = source_ ? source_->mimeData() : QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) return std::nullopt;
    // The owner is asked for its formats once, and the vetting and the reading below both go by
    // that one answer. A busy owner may not answer at all; Qt would then ask again when the text
    // is read and get the full list, text and hint alike, after the hint was taken as absent.
    if (data->formats().isEmpty()) {
        if (unanswered) *unanswered = true;
        return std::nullopt;
    }
    if (isSecret(*data)) return std::nullopt;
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
    try {
        if (params.empty() && !describeImage(*data, params) && !describeText(*data, params)) return std::nullopt;
    } catch (const std::exception& e) {
        std::cerr << "zent-shell: pasteboard content not spooled: " << e.what() << "\n";
        return std::nullopt;
    }
    // An owner that names no program leaves the source out rather than naming it "". Data
    // control names no owner, and the X11 one would be stale.
    if (QString source = source_ ? QString() : clipboardOwnerName(); !source.isEmpty()) params.set("source", source.toStdString());
    return JSONValue(std::move(params));
}

void PasteboardBridge::wantedChanged() {
    if (source_) source_->readWhile(wanted_() || (awaited_ && awaited_()));
}

void PasteboardBridge::takerUp() {
    if (missed_) changed();
}

void PasteboardBridge::changed() {
    if (writing_) return;
    if (!wanted_()) {
        // Only whether something was missed is kept: the content is read when it can go.
        missed_ = awaited_ && awaited_();
        return;
    }
    missed_ = false;
    // On X11 the owner is read in several round trips; a copy another program makes meanwhile
    // would mix its content with the first one's vetting. Such a read is dropped: the new copy's
    // own change follows.
    const unsigned long owner = source_ ? 0 : clipboardOwnerWindow();
    bool unanswered = false;
    std::optional<JSONValue> params = describeClipboard(&unanswered);
    if (!source_ && clipboardOwnerWindow() != owner) {
        if (params) releaseSpooled(*params);
        return;
    }
    if (unanswered && owner != 0) return readAgainLater();
    if (!params) return;
    std::filesystem::path spooled = stringOf(*params, "imagePath");
    if (spooled.empty()) spooled = stringOf(*params, "textPath");
    sink_(*params, [spooled] {
        if (!spooled.empty()) PasteboardSpool::release(spooled);
    });
}

void PasteboardBridge::readAgainLater() {
    constexpr int tries = 4;
    if (++tries_ >= tries) {
        std::cerr << "zent-shell: the clipboard's owner does not say what it holds; this copy is not kept\n";
        return;
    }
    // 50, 100, then 200 ms: an owner busy starting up answers within that.
    const std::uint64_t change = changes_;
    QTimer::singleShot(50 << (tries_ - 1), this, [this, change] {
        if (change == changes_) changed();
    });
}

void PasteboardBridge::put(QMimeData* data) {
    if (source_ && source_->write(*data)) {
        delete data;
        return;
    }
    writing_ = true;
    QGuiApplication::clipboard()->setMimeData(data);
    writing_ = false;
}

void PasteboardBridge::write(const JSONValue& params, Done done) {
    std::string kind = stringOf(params, "kind");
    const JSONValue* text = params.get("text");
    std::string path = stringOf(params, "path");
    if ((kind == "text" || kind == "files") && text && text->stringValue()) {
        auto* data = new QMimeData;
        QString value = QString::fromStdString(*text->stringValue());
        if (kind == "files") {
            QList<QUrl> urls;
            for (const QString& line : value.split('\n', Qt::SkipEmptyParts)) urls << QUrl::fromLocalFile(line);
            data->setUrls(urls);
        }
        data->setText(value);
        put(data);
        done(std::nullopt);
        return;
    }
    if ((kind != "image" && kind != "text") || path.empty())
        throw RPCError(RPC::invalidParams, "无法写入剪贴板:类型或内容不对");
    QPointer<PasteboardBridge> self(this);
    QThreadPool::globalInstance()->start([self, kind, path, done = std::move(done)] {
        std::optional<FileContent> content;
        std::optional<RPCError> error;
        try {
            content = readFileContent(kind, path);
        } catch (const RPCError& e) {
            error = e;
        }
        // The bridge is looked at on the GUI thread only; it may be gone by then.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, content = std::move(content), error, done] {
            if (!self) return done(RPCError(RPC::internalError, "剪贴板已关闭"));
            if (error) return done(error);
            auto* data = new QMimeData;
            if (content->text)
                data->setText(*content->text);
            else
                data->setImageData(content->image);
            self->put(data);
            done(std::nullopt);
        }, Qt::QueuedConnection);
    });
}

void PasteboardBridge::copyToPrimary() {
    const QMimeData* current = QGuiApplication::clipboard()->mimeData();
    if (!current || !current->hasText()) return;
    auto* data = new QMimeData;
    data->setText(current->text());
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Selection);
}

void PasteboardBridge::pasteInto() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    if (display == nullptr || !XTestQueryExtension(display, &event, &error, &major, &minor))
        throw RPCError(RPC::capabilityDenied, "此桌面不支持模拟粘贴");
    switch (pasteKeysFor(x11FocusedWindowClass(display))) {
    case PasteKeys::shiftInsert:
        copyToPrimary();
        pressChord(display, {XK_Shift_L, XK_Insert});
        break;
    case PasteKeys::controlShiftV:
        pressChord(display, {XK_Control_L, XK_Shift_L, XK_v});
        break;
    case PasteKeys::controlV:
        pressChord(display, {XK_Control_L, XK_v});
        break;
    }
}

}  // namespace zent::shell
