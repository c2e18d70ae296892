/*
 * Readies a message widget for showing. Where Qt draws on Wayland, attach() looks for a visible
 * window to carry it and ties the message to that; otherwise, or with no desktop facts, the widget
 * stays as it is. Text passed to tell() goes to the function stored by tellWith().
 */
#include "ZentKit/ZentMessageWindow.h"

#include "ZentKit/ZentDesktop.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace zent::ZentMessageWindow {
namespace {

std::function<void(const QString&)>& teller() {
    static std::function<void(const QString&)> told;
    return told;
}

// Tooltip windows are not accepted, so one attached message never carries another.
bool canCarry(const QWindow* window, const QWindow* message) {
    if (!window || window == message || !window->isVisible()) return false;
    const Qt::WindowType type = window->type();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

QWindow* carrier(const QWindow* message) {
    if (QWindow* focused = QGuiApplication::focusWindow(); canCarry(focused, message)) return focused;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (canCarry(window, message)) return window;
    return nullptr;
}

}  // namespace

bool attach(QWidget* message) {
    std::optional<ZentDesktopFacts> desktop = ZentDesktop::facts();
    if (!desktop || !desktop->nativeWayland) return true;
    QWindow* parent = carrier(message->windowHandle());
    if (!parent) return false;
    if (message->windowType() != Qt::ToolTip) message->setWindowFlags((message->windowFlags() & ~Qt::WindowType_Mask) | Qt::ToolTip);
    // Forces the native window into being; until then windowHandle() may be null.
    message->winId();
    message->windowHandle()->setTransientParent(parent);
    // Wayland places a popup relative to its parent, whose own place on screen nobody knows.
    const QRect over = parent->geometry();
    const QSize size = message->size();
    // Centred, 24 above the bottom edge: over an 800 by 600 parent at 0,0, a 200 by 50 message
    // goes to 300,526. A message too tall for that starts at the parent's top.
    message->move(over.x() + (over.width() - size.width()) / 2, over.y() + std::max(0, over.height() - size.height() - 24));
    return true;
}

void tellWith(std::function<void(const QString&)> tell) { teller() = std::move(tell); }

void tell(const QString& text) {
    if (teller()) teller()(text);
}

}  // namespace zent::ZentMessageWindow
