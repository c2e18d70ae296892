/*
 * Presses the paste shortcut in another program's window once the focus has left the shell's own.
 * start gathers what the probe reports as usable: a virtual keyboard, a window list and a factory
 * for the portal's keyboard. paste gives up at once if nothing can press keys; otherwise
 * waitForFocus checks again by timer until the focus is back or the deadline passes, and sendKeys
 * chooses the shortcut by the front window's app id. The outcome goes to the Done callback, which
 * the portal path hands on to its keyboard.
 */
#include "Wayland/PasteService.h"

#include "Portal/RemoteDesktopKeyboard.h"
#include "ShellSettings.h"
#include "TerminalPaste.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <iostream>

namespace zent::shell {

namespace {

// Within the 1500 ms of focusDeadline this allows about 75 checks.
constexpr int focusStepMs = 20;
// Where the RemoteDesktop portal's restore token is kept between runs.
constexpr const char* tokenKey = "remoteDesktopToken";
// A virtual keyboard press blocks the calling thread while it waits for the compositor, at most
// about this long.
constexpr std::chrono::milliseconds keyboardDeadline{1000};

// The keys that paste in a window with this app id (terminals take their own).
std::vector<std::string> pasteKeys(const QString& appId) {
    // The plain case breaks out to the shared return, so a value outside the listed cases also
    // gets Control+V.
    switch (pasteKeysFor(appId)) {
    case PasteKeys::controlShiftV: return {"Control_L", "Shift_L", "v"};
    case PasteKeys::shiftInsert: return {"Shift_L", "Insert"};
    case PasteKeys::controlV: break;
    }
    return {"Control_L", "v"};
}

// The application name matches in any case, the desktop file name only exactly. An empty desktop
// file name is skipped, or a window without an app id would count as ours.
bool isOurAppId(const QString& appId) {
    return appId.compare(QCoreApplication::applicationName(), Qt::CaseInsensitive) == 0 ||
           (!QGuiApplication::desktopFileName().isEmpty() && appId == QGuiApplication::desktopFileName());
}

}  // namespace

PasteService::PasteService(const CapabilityProbe& probe, Parts parts, QObject* parent)
    : QObject(parent), probe_(probe), parts_(std::move(parts)) {
    if (!parts_.ourWindowActive) parts_.ourWindowActive = [] { return QGuiApplication::focusWindow() != nullptr; };
}

PasteService* PasteService::start(const CapabilityProbe& probe, ShellSettings& settings, QObject* parent) {
    Parts parts;
    constexpr std::chrono::milliseconds listing{1000};
    if (probe.pasteWay() == CapabilityProbe::PasteWay::virtualKeyboard) {
        try {
            parts.keyboard = std::make_unique<VirtualKeyboard>(WaylandConnection::openFromEnvironment(listing), listing);
        } catch (const std::exception& e) {
            std::cerr << "zent-shell: no virtual keyboard, pastes are left to the user: " << e.what() << "\n";
        }
    }
    if (probe.offersGlobal("zwlr_foreign_toplevel_manager_v1")) {
        try {
            parts.toplevels = new ForeignToplevels(WaylandConnection::openFromEnvironment(listing), isOurAppId, parent);
        } catch (const std::exception& e) {
            std::cerr << "zent-shell: no window list, a paste follows the focus alone: " << e.what() << "\n";
        }
    }
    auto* service = new PasteService(probe, std::move(parts), parent);
    RemoteDesktopKeyboard* remote = nullptr;
    // Both functions hold a reference to settings, which must therefore outlive the service. A
    // stored value that is not a string reads as an empty token.
    RemoteDesktopKeyboard::TokenStore tokens{
        [&settings] {
            const JSONValue token = settings.get(tokenKey);
            return token.stringValue() ? QString::fromStdString(*token.stringValue()) : QString();
        },
        [&settings](const QString& token) {
            try {
                settings.set(tokenKey, JSONValue(token.toStdString()));
            } catch (const std::exception& e) {
                std::cerr << "zent-shell: the desktop's consent to key presses is not kept: " << e.what() << "\n";
            }
        }};
    // Set after construction because the function needs the service as parent. The mutable capture
    // of remote is the cache: the first call creates the keyboard and later calls return the same
    // one.
    service->parts_.remote = [service, remote, tokens]() mutable {
        if (!remote)
            remote = new RemoteDesktopKeyboard(QDBusConnection::sessionBus(),
                                               service->probe_.portalVersion(QStringLiteral("org.freedesktop.portal.RemoteDesktop")),
                                               tokens, service);
        return remote;
    };
    return service;
}

void PasteService::paste(Done done) {
    const auto way = probe_.pasteWay();
    // The keyboard is also null after a failed press, so later pastes are refused here without
    // waiting.
    if (way == CapabilityProbe::PasteWay::copyOnly || (way == CapabilityProbe::PasteWay::virtualKeyboard && !parts_.keyboard))
        return done(QStringLiteral("此桌面无法模拟按键"));
    waitForFocus(std::chrono::steady_clock::now() + focusDeadline, std::move(done));
}

// The deadline is a fixed point in time, so retries do not extend it. Focus is tested before the
// deadline, so a return noticed on the last check still pastes. The first check runs at once, and
// done may be called before paste returns.
void PasteService::waitForFocus(std::chrono::steady_clock::time_point deadline, Done done) {
    // Back where it was: no window of ours has the keyboard, and where the compositor lists its
    // windows, the one in front is the one that was before ours.
    bool back = !parts_.ourWindowActive() && (!parts_.toplevels || parts_.toplevels->otherIsInFront());
    if (back) return sendKeys(std::move(done));
    if (std::chrono::steady_clock::now() >= deadline) return done(QStringLiteral("焦点没有回到原来的窗口"));
    // With this as context, the timer is dropped if the service is destroyed, and done is then not
    // called.
    QTimer::singleShot(focusStepMs, this, [this, deadline, done = std::move(done)]() mutable {
        if (parts_.toplevels) parts_.toplevels->readEvents();
        waitForFocus(deadline, std::move(done));
    });
}

void PasteService::sendKeys(Done done) {
    // Stays empty without a window list or an activated window; pasteKeysFor then decides on the
    // empty id.
    QString appId;
    if (parts_.toplevels)
        if (auto front = parts_.toplevels->activated()) appId = front->appId;
    std::vector<std::string> keys = pasteKeys(appId);
    if (probe_.pasteWay() == CapabilityProbe::PasteWay::remoteDesktop) return parts_.remote()->press(keys, std::move(done));
    try {
        parts_.keyboard->press(keys, keyboardDeadline);
        done(std::nullopt);
    } catch (const std::exception& e) {
        // A compositor that dropped the keyboard drops it for good.
        parts_.keyboard.reset();
        done(QStringLiteral("模拟按键失败:") + QString::fromStdString(e.what()));
    }
}

}  // namespace zent::shell
