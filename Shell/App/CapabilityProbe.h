#pragma once
// What this desktop lets the shell do, asked once at start: the session and Qt's platform, the
// Wayland globals the compositor offers to a connection of ours, the desktop portal's interfaces
// and their versions, and whether a tray watcher runs. Every "cannot" text and every choice of
// mechanism comes from here, and --dump-state writes it. The D-Bus questions are asked without
// waiting: the answers arrive after the first panel.
#include "Wayland/WaylandConnection.h"

#include "ZentKit/ZentDesktop.h"
#include "ZentProto/JSONValue.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zent::shell {

class CapabilityProbe : public QObject {
public:
    struct Session {
        QString type;         // XDG_SESSION_TYPE, empty when unset
        QString qtPlatform;   // Qt's platform plug-in: "xcb", "wayland", "offscreen", ...
        bool waylandDisplay = false;
        QString desktop;      // XDG_CURRENT_DESKTOP: "GNOME", "ubuntu:GNOME", "KDE", ...
    };
    // Our GNOME Shell extension, as Shell/GnomeExtension installs it.
    static constexpr const char* gnomeExtensionUuid = "zent-shell@zent.org";
    // The portal interfaces whose versions are asked for.
    static const std::vector<QString>& portalInterfaces();

    // globals: what the compositor offered a connection of ours; none without a compositor.
    CapabilityProbe(Session session, std::optional<std::vector<WaylandConnection::Global>> globals, QObject* parent = nullptr);
    // Asks the bus for the portal's interfaces and the tray watcher; answers come later.
    void askDesktop(QDBusConnection bus);
    static Session currentSession();

    // How a paste reaches the window in front.
    enum class PasteWay {
        x11Keys,          // XTest keys on X11
        virtualKeyboard,  // a virtual keyboard of ours (wlroots)
        remoteDesktop,    // the RemoteDesktop portal's keyboard (GNOME, KDE)
        copyOnly,         // none: the user presses the paste keys
    };

    // Runs fn once every portal question has its answer (at once when they have).
    void whenPortalsKnown(std::function<void()> fn);
    // The portal's version of an interface; 0 when it lacks it or has not answered.
    unsigned portalVersion(const QString& interface) const;

    // The session is Wayland's, whichever platform Qt draws on.
    bool waylandSession() const { return nativeWayland() || xwayland(); }
    // Hotkeys go through the desktop's GlobalShortcuts portal (Wayland sessions that offer it,
    // unless our GNOME Shell extension grabs them).
    bool shortcutsPortal() const;
    // Hotkeys are grabbed by our GNOME Shell extension, which is there.
    bool gnomeHotkeys() const { return wantsGnomeExtension() && gnomeExtension_ == true; }
    // Captures go through the Screenshot portal (Wayland sessions that offer it).
    bool screenshotPortal() const;
    PasteWay pasteWay() const;

    // Qt draws on Wayland itself: no X11 grabs, captures or key presses work.
    bool nativeWayland() const;
    // Qt on X11 in a Wayland session: X11 works only among X11 windows.
    bool xwayland() const;
    // Paste keys reach the window in front: X11 alone. Under XWayland they would reach the last
    // X11 window even while a Wayland one is in front.
    bool canPaste() const;
    bool offersGlobal(const std::string& interface) const;
    // The data-control global the clipboard watch uses, or empty when Qt's clipboard is the source.
    std::string clipboardWatch() const;
    // The note on the hotkeys page: how the keys reach the shell here, and what to do where
    // they cannot; empty where X11 grabs them.
    QString hotkeyNote(bool canGrab) const;

    // GNOME offers no data control: copies are watched through our GNOME Shell extension,
    // which is to be enabled where it is not.
    bool wantsGnomeExtension() const;
    void setGnomeExtension(bool present) { gnomeExtension_ = present; }
    // Why copies made in other programs are missed here, and what to do; empty when they are seen.
    QString clipboardNote() const;
    // What the bundles are told.
    ZentDesktopFacts desktopFacts() const;

    JSONValue report() const;

private:
    void askPortal(QDBusConnection bus, const QString& interface);
    void askTrayWatcher(QDBusConnection bus);

    Session session_;
    std::optional<std::vector<WaylandConnection::Global>> globals_;
    // Interface to version; an interface the portal lacks, or that did not answer, is absent.
    std::map<QString, unsigned> portals_;
    int portalQuestionsOpen_ = 0;
    bool portalsKnown_ = false;
    std::vector<std::function<void()>> whenPortalsKnown_;
    std::optional<bool> trayWatcher_;
    std::optional<bool> gnomeExtension_;  // none: not looked for
};

}  // namespace zent::shell
