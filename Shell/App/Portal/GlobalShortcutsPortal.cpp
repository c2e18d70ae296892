/*
 * Binds global shortcuts through the desktop portal and hands their activations to a callback. A
 * bind request is parked in waiting_ and goes out once a session exists and no earlier session or
 * bind call is pending. The first request creates the session and later ones reuse it. A
 * successful session reply and each bind reply send on whatever is parked by then, so binds run
 * one at a time. Once a session is refused, failed_ keeps further binds from being sent.
 */
#include "Portal/GlobalShortcutsPortal.h"

#include "HotkeyChord.h"
#include "Portal/PortalRequest.h"
#include "Portal/PortalShortcutList.h"

#include <QDBusMetaType>
#include <QPointer>

#include <xkbcommon/xkbcommon.h>

#include <iostream>

namespace zent::shell {

namespace {

const QString interfaceName = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

}  // namespace

// The static initialiser runs once, so repeated calls cost next to nothing. triggersOf calls this
// too, since it can run without an instance having been constructed.
void registerPortalShortcutList() {
    static const bool registered = [] {
        // Known by name before a slot taking it is connected to a D-Bus signal.
        qRegisterMetaType<QDBusObjectPath>();
        qDBusRegisterMetaType<PortalShortcutEntry>();
        qDBusRegisterMetaType<PortalShortcutList>();
        return true;
    }();
    (void)registered;
}

GlobalShortcutsPortal::GlobalShortcutsPortal(QDBusConnection bus, std::function<void(const QString&)> activated, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), onActivated_(std::move(activated)) {
    registerPortalShortcutList();
    // Connected before any session exists, so no activation can slip in between a bind and the
    // connection. SLOT matches by text at run time: a change to the parameters of activated must
    // be repeated here.
    bool ok = bus_.connect(PortalRequest::service, PortalRequest::objectPath, interfaceName, QStringLiteral("Activated"), this,
                 SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    if (!ok) std::cerr << "zent-shell: global shortcuts: the Activated signal cannot be followed\n";
}

// Modifiers come from the Qt chord and only the key name from the X11 one: Control and Alt with a
// keysym named "t" give "CTRL+ALT+t".
std::optional<QString> GlobalShortcutsPortal::trigger(QKeyCombination chord) {
    std::optional<X11Chord> keys = HotkeyChord::x11(chord);
    if (!keys) return std::nullopt;
    char name[64];
    // An invalid keysym yields -1; the chord then has no trigger at all, rather than a text of
    // bare modifiers.
    if (xkb_keysym_get_name(keys->keysym, name, sizeof name) <= 0) return std::nullopt;
    QString text;
    Qt::KeyboardModifiers modifiers = chord.keyboardModifiers();
    if (modifiers & Qt::ControlModifier) text += QStringLiteral("CTRL+");
    if (modifiers & Qt::AltModifier) text += QStringLiteral("ALT+");
    if (modifiers & Qt::ShiftModifier) text += QStringLiteral("SHIFT+");
    if (modifiers & Qt::MetaModifier) text += QStringLiteral("LOGO+");
    return text + QString::fromLatin1(name);
}

GlobalShortcutsPortal::Triggers GlobalShortcutsPortal::triggersOf(const QVariant& shortcuts) {
    registerPortalShortcutList();
    Triggers triggers;
    PortalShortcutList list;
    // A value fresh from the bus is still a packed QDBusArgument, while one already unpacked is
    // taken as it is. Anything else gives an empty list.
    if (shortcuts.canConvert<QDBusArgument>()) list = qdbus_cast<PortalShortcutList>(shortcuts.value<QDBusArgument>());
    else list = shortcuts.value<PortalShortcutList>();
    // An entry without a description still appears, with an empty text; if an id repeats, the last
    // one wins.
    for (const PortalShortcutEntry& entry : list)
        triggers[entry.id] = entry.properties.value(QStringLiteral("trigger_description")).toString();
    return triggers;
}

void GlobalShortcutsPortal::bind(std::vector<Shortcut> shortcuts, std::function<void(const Triggers&)> bound) {
    // Replaces a request still waiting, without merging: of two binds made while the session is
    // being created, only the second is sent and the first callback never runs.
    waiting_.emplace(std::move(shortcuts), std::move(bound));
    if (busy_ || failed_) return;
    if (hasSession()) sendBind();
    else createSession();
}

void GlobalShortcutsPortal::createSession() {
    busy_ = true;
    QVariantMap options{{QStringLiteral("session_handle_token"), PortalRequest::newToken()}};
    // The reply may arrive after this object is destroyed, so the callback checks a guarded
    // pointer before touching any member.
    QPointer<GlobalShortcutsPortal> self(this);
    PortalRequest::call(bus_, interfaceName, QStringLiteral("CreateSession"), {}, options, [self](const PortalAnswer& answer) {
        if (!self) return;
        self->busy_ = false;
        // A failed call and an answer lacking the handle both end up as an empty string, so one
        // check covers them.
        QString handle = answer.results ? answer.results->value(QStringLiteral("session_handle")).toString() : QString();
        if (handle.isEmpty()) {
            // Once: every later bind would meet the same refusal.
            self->failed_ = true;
            std::cerr << "zent-shell: no global shortcuts session: "
                      << (answer.error.isEmpty() ? std::string("no session handle") : answer.error.toStdString()) << "\n";
            return;
        }
        self->session_ = QDBusObjectPath(handle);
        self->sendBind();
    }, answerTimeoutMs);
}

void GlobalShortcutsPortal::sendBind() {
    if (!waiting_) return;
    auto [shortcuts, bound] = std::move(*waiting_);
    // Moving the content out leaves the optional engaged; without the reset, the reply would send
    // the emptied request again.
    waiting_.reset();
    busy_ = true;
    PortalShortcutList list;
    for (const Shortcut& shortcut : shortcuts) {
        QVariantMap properties{{QStringLiteral("description"), shortcut.description}};
        // A chord that cannot be put into words only loses its suggestion; the shortcut itself is
        // still bound.
        if (shortcut.preferred)
            if (auto preferred = trigger(*shortcut.preferred)) properties.insert(QStringLiteral("preferred_trigger"), *preferred);
        list.push_back({shortcut.id, properties});
    }
    QPointer<GlobalShortcutsPortal> self(this);
    PortalRequest::call(
        bus_, interfaceName, QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(session_), QVariant::fromValue(list), QString()}, {},
        [self, bound = std::move(bound)](const PortalAnswer& answer) {
            if (!self) return;
            // Cleared before the callback runs, so a bind made from inside it goes out at once.
            self->busy_ = false;
            if (answer.results) bound(triggersOf(answer.results->value(QStringLiteral("shortcuts"))));
            else std::cerr << "zent-shell: global shortcuts not bound: " << answer.error.toStdString() << "\n";
            // Picks up a request parked during the call, and does nothing if there is none.
            self->sendBind();
        },
        answerTimeoutMs);
}

// Does not wait for busy_, so it may overlap a bind. Without a session, or on an error, listed is
// not called. The reply does not check that this object still exists, so whatever listed captures
// must outlive the call.
void GlobalShortcutsPortal::list(std::function<void(const Triggers&)> listed) {
    if (!hasSession()) return;
    PortalRequest::call(
        bus_, interfaceName, QStringLiteral("ListShortcuts"), {QVariant::fromValue(session_)}, {},
        [listed = std::move(listed)](const PortalAnswer& answer) {
            if (answer.results) listed(triggersOf(answer.results->value(QStringLiteral("shortcuts"))));
            else std::cerr << "zent-shell: global shortcuts not listed: " << answer.error.toStdString() << "\n";
        },
        answerTimeoutMs);
}

void GlobalShortcutsPortal::activated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&) {
    // The connection is not limited to one session, so activations for others are dropped here.
    if (session == session_ && onActivated_) onActivated_(id);
}

}  // namespace zent::shell
