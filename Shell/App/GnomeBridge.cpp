/*
 * Relays copies and key presses between the shell and a GNOME Shell extension over D-Bus. Whether
 * the bus name has an owner is kept in present_, which decides where copies are read from and
 * whether writes and key grabs are sent. The constructor subscribes to the signals before it asks
 * for the current owner, so either start order ends in setPresent. Outgoing calls are
 * asynchronous: true from write or grabAccelerators means sent, and the outcome arrives later on
 * the event loop.
 */
#include "GnomeBridge.h"

#include <QBuffer>
#include <QClipboard>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QImage>

#include <iostream>

namespace zent::shell {
namespace {

constexpr int callTimeoutMs = 5000;
// Names under which plain text may arrive; gnomeCopy folds them into the one text entry of
// QMimeData.
const QStringList textTypes{QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING"),
                            QStringLiteral("text/plain"), QStringLiteral("STRING"), QStringLiteral("TEXT")};
const QString concealedType = QStringLiteral("application/x-nspasteboard-concealed-type");

}  // namespace

// Ctrl+Shift+V gives the Control and Shift tags followed by a lower-case v. An empty result tells
// GnomeBridgeHotkeys to refuse the key at once instead of sending it.
QString gnomeAccelerator(QKeyCombination chord) {
    const int key = chord.key();
    QString name;
    // Qt's codes for letters and digits equal their ASCII codes, so the key converts straight to a
    // character.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) name = QChar(key).toLower();
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F35) name = QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    else if (key == Qt::Key_Space) name = QStringLiteral("space");
    else if (key == Qt::Key_Return) name = QStringLiteral("Return");
    else if (key == Qt::Key_Insert) name = QStringLiteral("Insert");
    else if (key == Qt::Key_Print) name = QStringLiteral("Print");
    else return {};
    QString modifiers;
    const Qt::KeyboardModifiers held = chord.keyboardModifiers();
    if (held & Qt::ControlModifier) modifiers += QStringLiteral("<Control>");
    if (held & Qt::ShiftModifier) modifiers += QStringLiteral("<Shift>");
    if (held & Qt::AltModifier) modifiers += QStringLiteral("<Alt>");
    if (held & Qt::MetaModifier) modifiers += QStringLiteral("<Super>");
    return modifiers + name;
}

// The map is walked in key order and each text type overwrites the text before it, so
// "text/plain;charset=utf-8" wins over "text/plain" when both are there. PNG stays as raw bytes
// under its own type, while other image types are decoded.
std::unique_ptr<QMimeData> gnomeCopy(const QStringList& types, const QVariantMap& contents) {
    auto data = std::make_unique<QMimeData>();
    for (auto it = contents.begin(); it != contents.end(); ++it) {
        const QByteArray bytes = it.value().toByteArray();
        if (textTypes.contains(it.key())) data->setText(QString::fromUtf8(bytes));
        else if (it.key().startsWith(QLatin1String("image/")) && it.key() != QLatin1String("image/png"))
            data->setImageData(QImage::fromData(bytes));
        else data->setData(it.key(), bytes);
    }
    // The marker is looked for among the offered types, since its contents need not have been
    // read. Its presence is the whole message, so it is stored without bytes.
    if (types.contains(concealedType)) data->setData(concealedType, QByteArray());
    return data;
}

GnomeBridge::GnomeBridge(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(bus) {
    qDBusRegisterMetaType<QMap<QString, QString>>();  // GrabAccelerators' a{ss}
    // This connection lasts as long as the bridge, but is ignored while the extension is there, or
    // one copy could be reported twice.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        if (!present_ && changed_) changed_();
    });
    // Without a bus the bridge stays absent for good and serves Qt's clipboard only.
    if (!bus_.isConnected()) return;
    bus_.connect(busName, objectPath, interfaceName, QStringLiteral("ClipboardChanged"), this,
                 SLOT(clipboardChanged(QStringList, QVariantMap)));
    bus_.connect(busName, objectPath, interfaceName, QStringLiteral("ActionActivated"), this, SLOT(actionActivated(QString)));
    // An empty new owner means the extension left. A direct change from one owner to another is no
    // change for setPresent.
    auto* watcher = new QDBusServiceWatcher(busName, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { setPresent(!owner.isEmpty()); });
    // Already there when we start: GNOME Shell loaded it first.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << QString::fromLatin1(busName);
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(ask, callTimeoutMs), this);
    // The answer may come after the watcher has already reported the owner, hence the test of
    // present_. A negative answer needs no action, because absent is the starting state.
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        QDBusPendingReply<bool> reply = *answered;
        if (!reply.isError() && reply.value() && !present_) setPresent(true);
        answered->deleteLater();
    });
}

// The flag and the stored copy are settled before presence_ runs, so the callback sees the new
// state and may already call back into the bridge.
void GnomeBridge::setPresent(bool present) {
    if (present == present_) return;
    present_ = present;
    std::cerr << "zent-shell: GNOME Shell extension " << (present ? "present: copies are seen through it" : "gone: copies are seen through Qt's clipboard") << "\n";
    // Dropped so that a returning extension does not bring an outdated copy back: mimeData gives
    // null until its next ClipboardChanged.
    if (!present) current_.reset();
    if (presence_) presence_(present);
}

// The caller does not own the result, and the next copy may replace it. It is null while the
// extension is present but has not yet reported a copy.
const QMimeData* GnomeBridge::mimeData() const {
    return present_ ? current_.get() : QGuiApplication::clipboard()->mimeData();
}

// A signal that arrives before presence is known is dropped. The copy is stored before changed_
// runs, so a listener that calls mimeData gets the new one.
void GnomeBridge::clipboardChanged(const QStringList& types, const QVariantMap& contents) {
    if (!present_) return;
    current_ = gnomeCopy(types, contents);
    if (changed_) changed_();
}

void GnomeBridge::actionActivated(const QString& action) {
    // Only the first slash separates: "clip/open/last" runs action "open/last" of module "clip".
    // Text without a slash, or with nothing before it, is ignored.
    const qsizetype slash = action.indexOf('/');
    if (slash <= 0 || !run_) return;
    run_(action.left(slash).toStdString(), action.mid(slash + 1).toStdString());
}

// False means nothing was sent: the extension is away, the image could not be encoded, or the data
// holds neither image nor text. An error after sending is only logged.
bool GnomeBridge::write(const QMimeData& data) {
    if (!present_) return false;
    QString type;
    QByteArray bytes;
    if (data.hasImage()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!qvariant_cast<QImage>(data.imageData()).save(&buffer, "PNG")) return false;
        type = QStringLiteral("image/png");
    } else if (data.hasText()) {
        bytes = data.text().toUtf8();
        type = QStringLiteral("text/plain;charset=utf-8");
    } else {
        return false;
    }
    QDBusMessage set = QDBusMessage::createMethodCall(busName, objectPath, interfaceName, QStringLiteral("SetClipboard"));
    set << type << bytes;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(set, callTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* answered) {
        if (answered->isError())
            std::cerr << "zent-shell: GNOME Shell extension did not take the clipboard: " << answered->error().message().toStdString() << "\n";
        answered->deleteLater();
    });
    return true;
}

// When this returns false, grabbed is never called. Otherwise it gets the refused actions, an
// empty list if there are none, or nullopt on an error such as no answer within callTimeoutMs. It
// is called untested, so it must not be empty.
bool GnomeBridge::grabAccelerators(const Accelerators& accelerators, Grabbed grabbed) {
    if (!present_) return false;
    QDBusMessage grab = QDBusMessage::createMethodCall(busName, objectPath, interfaceName, QStringLiteral("GrabAccelerators"));
    QMap<QString, QString> typed;
    for (const auto& [action, accelerator] : accelerators) typed.insert(QString::fromStdString(action), accelerator);
    grab << QVariant::fromValue(typed);
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(grab, callTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [grabbed = std::move(grabbed)](QDBusPendingCallWatcher* answered) {
        QDBusPendingReply<QStringList> reply = *answered;
        // Deletion waits for the event loop, so reply can still be used below.
        answered->deleteLater();
        if (reply.isError()) {
            std::cerr << "zent-shell: GNOME Shell grabbed no keys: " << reply.error().message().toStdString() << "\n";
            grabbed(std::nullopt);
        } else {
            grabbed(reply.value());
        }
    });
    return true;
}

}  // namespace zent::shell
