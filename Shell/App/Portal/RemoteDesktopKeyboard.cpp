/*
 * Types key chords through a portal session that is opened on demand. A press with no session
 * waits in waiting_ while start chains CreateSession, SelectDevices and Start, each called from
 * the answer to the one before. Every outcome of that chain reaches started, which sends or fails
 * the whole queue. send turns names into keycodes and emits the events; an error on the last of
 * them clears session_, so the next press goes through start again.
 */
#include "Portal/RemoteDesktopKeyboard.h"

#include "Portal/KeymapKeys.h"
#include "Portal/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <xkbcommon/xkbcommon.h>

#include <iostream>
#include <memory>
#include <utility>

namespace zent::shell {

namespace {

const QString remoteDesktopInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
constexpr unsigned keyboardDevice = 1;
constexpr unsigned persistUntilRevoked = 2;

// The evdev codes of the keys on the user's configured keymap.
std::vector<int> evdevCodes(const std::vector<std::string>& keys) {
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS), xkb_context_unref);
    if (!context) throw std::runtime_error("no keymap context");
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
        xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS), xkb_keymap_unref);
    if (!keymap) throw std::runtime_error("no keymap to type with");
    std::vector<int> codes;
    // xkb keycodes lie 8 above evdev ones: V on a US layout is 55 here and goes out as 47.
    for (const std::string& key : keys) codes.push_back(static_cast<int>(keycodeOf(keymap.get(), key)) - 8);
    return codes;
}

}  // namespace

RemoteDesktopKeyboard::RemoteDesktopKeyboard(QDBusConnection bus, unsigned version, TokenStore tokens, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), version_(version), tokens_(std::move(tokens)) {}

void RemoteDesktopKeyboard::press(std::vector<std::string> keys, Done done) {
    if (!session_.path().isEmpty()) return send(keys, std::move(done));
    waiting_.emplace_back(std::move(keys), std::move(done));
    // Presses that come during a start only join the queue; that one start answers them all.
    if (!starting_) start();
}

void RemoteDesktopKeyboard::start() {
    starting_ = true;
    // The requests are not children of this object and may answer after it is gone, so each
    // callback checks self before touching a member.
    QPointer<RemoteDesktopKeyboard> self(this);
    QVariantMap create{{QStringLiteral("session_handle_token"), PortalRequest::newToken()}};
    PortalRequest::call(bus_, remoteDesktopInterface, QStringLiteral("CreateSession"), {}, create, [self](const PortalAnswer& answer) {
        if (!self) return;
        QString handle = answer.results ? answer.results->value(QStringLiteral("session_handle")).toString() : QString();
        // A granted answer can still lack the handle, and then its error is empty; the fixed text
        // keeps the failure from being reported without a reason.
        if (handle.isEmpty()) return self->started(answer.error.isEmpty() ? QStringLiteral("no session handle") : answer.error);
        self->session_ = QDBusObjectPath(handle);
        QVariantMap select{{QStringLiteral("types"), keyboardDevice}};
        if (self->version_ >= 2) {
            // Asked once; the token lets later sessions start without asking again.
            select.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
            // With no load function or an empty token the option is left out, and the session
            // starts without earlier consent.
            if (QString token = self->tokens_.load ? self->tokens_.load() : QString(); !token.isEmpty())
                select.insert(QStringLiteral("restore_token"), token);
        }
        PortalRequest::call(self->bus_, remoteDesktopInterface, QStringLiteral("SelectDevices"), {QVariant::fromValue(self->session_)}, select,
                            [self](const PortalAnswer& selected) {
                                if (!self) return;
                                if (!selected.results) return self->started(selected.error);
                                PortalRequest::call(
                                    self->bus_, remoteDesktopInterface, QStringLiteral("Start"), {QVariant::fromValue(self->session_), QString()}, {},
                                    [self](const PortalAnswer& start) {
                                        if (!self) return;
                                        if (!start.results) return self->started(start.error);
                                        // A bit test, as the user may grant other devices or none:
                                        // 3 & 1 is 1 and goes on, 2 & 1 is 0 and fails. A missing
                                        // "devices" reads as 0 and fails too.
                                        if (!(start.results->value(QStringLiteral("devices")).toUInt() & keyboardDevice))
                                            return self->started(QStringLiteral("the desktop granted no keyboard"));
                                        QString token = start.results->value(QStringLiteral("restore_token")).toString();
                                        // Each start may return a new token, which is handed to
                                        // save for the next session.
                                        if (self->version_ >= 2 && !token.isEmpty() && self->tokens_.save) self->tokens_.save(token);
                                        self->started(std::nullopt);
                                    },
                                    answerTimeoutMs);
                            },
                            answerTimeoutMs);
    }, answerTimeoutMs);
}

void RemoteDesktopKeyboard::started(std::optional<QString> error) {
    // Cleared before the callbacks run, so that a done that presses again after a failure can
    // begin a new start.
    starting_ = false;
    if (error) {
        std::cerr << "zent-shell: no remote desktop keyboard: " << error->toStdString() << "\n";
        // CreateSession may have set the handle before a later step failed; left in place, it
        // would make the next press send to a session that never started.
        session_ = QDBusObjectPath();
    }
    // The queue is taken out whole first: a done may call press, which would otherwise grow the
    // vector while it is being walked.
    for (auto& [keys, done] : std::exchange(waiting_, {})) {
        if (error) done(QStringLiteral("桌面没有允许模拟按键:") + *error);
        else send(keys, std::move(done));
    }
}

void RemoteDesktopKeyboard::send(const std::vector<std::string>& keys, Done done) {
    std::vector<int> codes;
    try {
        // All names are resolved before the first event goes out, so a key missing from the keymap
        // fails the press without leaving a modifier held down.
        codes = evdevCodes(keys);
    } catch (const std::exception& e) {
        return done(QString::fromStdString(e.what()));
    }
    // Pairs of keycode and state, 1 for down and 0 for up. Control_L and v on a US layout give
    // (29,1), (47,1), (47,0), (29,0), so the modifier is held around the key.
    std::vector<std::pair<int, unsigned>> events;
    for (int code : codes) events.emplace_back(code, 1u);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) events.emplace_back(*it, 0u);
    // One connection keeps the order; the last answer tells that all arrived.
    QDBusPendingCall last = QDBusPendingCall::fromCompletedCall(QDBusMessage());
    for (const auto& [code, state] : events) {
        QDBusMessage message = QDBusMessage::createMethodCall(PortalRequest::service, PortalRequest::objectPath, remoteDesktopInterface,
                                                              QStringLiteral("NotifyKeyboardKeycode"));
        message << QVariant::fromValue(session_) << QVariantMap() << code << state;
        last = bus_.asyncCall(message, answerTimeoutMs);
    }
    auto* watcher = new QDBusPendingCallWatcher(last, this);
    QPointer<RemoteDesktopKeyboard> self(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [self, done = std::move(done)](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (call->isError()) {
            // The desktop closed the session: the next paste starts another.
            if (self) self->session_ = QDBusObjectPath();
            return done(QStringLiteral("桌面拒绝了模拟按键:") + call->error().message());
        }
        done(std::nullopt);
    });
}

}  // namespace zent::shell
