/*
 * Takes one picture per screen and lists the windows a selection can snap to. portal() is asked on
 * each call and picks the way: the portal's single desktop picture is cut up by cutPerScreen(),
 * otherwise grabScreens() asks Qt for each screen. Shots and window rectangles are both flipped
 * against primaryBottom(), so they share one space with y growing upwards from the primary
 * screen's bottom edge. Errors on either capture path are thrown and reach the caller as a failed
 * Outcome.
 */
#include "ShellCaptureService.h"

#include "Portal/ScreenshotPortal.h"
#include "ZentKit/ZentDesktop.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <unistd.h>

#include <iostream>
#include <stdexcept>

namespace zent::shell {
namespace {

// X11 alone: under XWayland the X server sees only X clients, not the session's screens.
bool onX11() {
    std::optional<ZentDesktopFacts> desktop = ZentDesktop::facts();
    return desktop && desktop->x11;
}

double primaryBottom() {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return 0;
    QRect g = primary->geometry();
    // Not QRect::bottom(), which is one less: a screen at y 0 with height 1080 gives 1080 here,
    // 1079 there.
    return g.y() + g.height();
}

QString commandOf(pid_t pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    // A process that has ended has no such file; its window then gets an empty owner.
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

}  // namespace

bool ShellCaptureService::hasPermission() const {
    // The portal asks the user itself where the desktop wants it.
    return portal() || onX11();
}

ShellCaptureService::Shots ShellCaptureService::cutPerScreen(const QImage& desktop, const std::vector<QRect>& screens,
                                                             double primaryBottom) {
    QRect bounds;
    for (const QRect& screen : screens) bounds = bounds.united(screen);
    if (bounds.isEmpty() || desktop.isNull()) throw std::runtime_error("截屏失败:没有屏幕");
    // The scale comes from the picture, not from Qt: two 1920-wide screens side by side give 1 for
    // a picture 3840 wide and 2 for one 7680 wide.
    const double scaleX = double(desktop.width()) / bounds.width(), scaleY = double(desktop.height()) / bounds.height();
    Shots shots;
    for (std::size_t index = 0; index < screens.size(); ++index) {
        const QRect g = screens[index];
        // Screens left of or above the primary have negative origins, the picture starts at 0.
        // With screens at x -1920 and 0, the first is cut from pixel 0 and the second from 1920
        // times the scale.
        QRect pixels(qRound((g.x() - bounds.x()) * scaleX), qRound((g.y() - bounds.y()) * scaleY), qRound(g.width() * scaleX),
                     qRound(g.height() * scaleY));
        // With primaryBottom 1080, a 1080-high screen at y 0 lands at 0, and one below it at y
        // 1080 lands at 1080 - 2160 = -1080.
        QRectF frame(g.x(), primaryBottom - (g.y() + g.height()), g.width(), g.height());
        // Rounding may push the cut a pixel past the picture, and QImage::copy would fill that
        // part with blank pixels; the intersection trims it.
        shots.push_back(std::make_shared<ZentDisplayShot>(static_cast<std::uint32_t>(index), frame, scaleX,
                                                          desktop.copy(pixels.intersected(desktop.rect()))));
    }
    return shots;
}

ShellCaptureService::Shots ShellCaptureService::grabScreens() {
    Shots shots;
    const double bottom = primaryBottom();
    const auto screens = QGuiApplication::screens();
    for (int index = 0; index < screens.size(); ++index) {
        QScreen* screen = screens[index];
        QPixmap picture = screen->grabWindow(0);
        // One screen that cannot be grabbed fails the whole capture, so the caller never gets a
        // partial set.
        if (picture.isNull()) throw std::runtime_error("截屏失败:" + screen->name().toStdString());
        QRect g = screen->geometry();
        QRectF frame(g.x(), bottom - (g.y() + g.height()), g.width(), g.height());
        shots.push_back(std::make_shared<ZentDisplayShot>(static_cast<std::uint32_t>(index), frame,
                                                          screen->devicePixelRatio(), picture.toImage()));
    }
    return shots;
}

void ShellCaptureService::captureDisplays(std::function<void(Outcome<Shots>)> reply) {
    if (portal()) {
        // The callback holds just the reply and calls static functions, so it does not need this
        // service to be alive when the picture arrives.
        ScreenshotPortal::take(QDBusConnection::sessionBus(), [reply = std::move(reply)](std::variant<QImage, QString> picture) {
            try {
                if (auto* why = std::get_if<QString>(&picture)) throw std::runtime_error(why->toStdString());
                std::vector<QRect> screens;
                for (QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->geometry());
                reply(Outcome<Shots>::success(cutPerScreen(std::get<QImage>(picture), screens, primaryBottom())));
            } catch (...) {
                reply(Outcome<Shots>::failure(std::current_exception()));
            }
        });
        return;
    }
    // Queued even when called on the GUI thread, so the reply never runs inside the caller.
    QMetaObject::invokeMethod(qApp, [reply = std::move(reply)] {
        try {
            reply(Outcome<Shots>::success(grabScreens()));
        } catch (...) {
            reply(Outcome<Shots>::failure(std::current_exception()));
        }
    }, Qt::QueuedConnection);
}

std::vector<ZentWindowRect> ShellCaptureService::windowRects() const {
    // Wayland keeps other programs' windows to itself: the selection is drawn by hand.
    if (portal()) return {};
    std::optional<std::vector<X11Window>> windows = onX11() ? listX11Windows() : std::nullopt;
    if (!windows) {
        // This is asked again and again, so the message is printed once per service.
        if (!reported_)
            std::cerr << "zent-shell: window list unavailable: not an X11 session\n";
        reported_ = true;
        return {};
    }
    std::set<std::uint32_t> own;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle()) own.insert(static_cast<std::uint32_t>(window->winId()));
    QScreen* primary = QGuiApplication::primaryScreen();
    return toWindowRects(*windows, ::getpid(), own, primary ? primary->devicePixelRatio() : 1.0, primaryBottom());
}

std::vector<ZentWindowRect> ShellCaptureService::toWindowRects(const std::vector<X11Window>& windows, pid_t ownPid,
                                                               const std::set<std::uint32_t>& ownWindows,
                                                               double pixelRatio, double primaryBottom) {
    std::vector<ZentWindowRect> rects;
    for (const X11Window& window : windows) {
        // The capture overlay would otherwise snap to the shell's own panel and to itself.
        if ((ownPid != 0 && window.pid == ownPid) || ownWindows.count(window.id)) continue;
        // X gives device pixels. At ratio 2 with primaryBottom 1080, a window at 200,100 sized
        // 800x600 becomes 100,50 sized 400x300, and its flipped y is 1080 - 350 = 730.
        QRectF points(window.pixels.x() / pixelRatio, window.pixels.y() / pixelRatio, window.pixels.width() / pixelRatio,
                      window.pixels.height() / pixelRatio);
        ZentWindowRect rect;
        rect.frame = QRectF(points.x(), primaryBottom - (points.y() + points.height()), points.width(), points.height());
        rect.owner = !window.wmClass.isEmpty() ? window.wmClass : window.pid ? commandOf(window.pid) : QString();
        rect.title = window.title;
        rect.windowID = window.id;
        rects.push_back(std::move(rect));
    }
    return rects;
}

}  // namespace zent::shell
