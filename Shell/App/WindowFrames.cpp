#include "WindowFrames.h"

#include "ZentKit/Theme/ZentCloseButton.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <iostream>

namespace zent::shell {
namespace {

const char* framesKey = "windowFrames";

bool onSomeScreen(const QPoint& point) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(point)) return true;
    return false;
}

}  // namespace

WindowFrames::WindowFrames(ShellSettings& settings, Closed closed, QObject* parent)
    : QObject(parent), settings_(settings), closed_(std::move(closed)) {
    // Moves come in bursts while the user drags; the file is written once it settles.
    debounce_.setSingleShot(true);
    debounce_.setInterval(500);
    connect(&debounce_, &QTimer::timeout, this, [this] {
        auto it = windows_.find(moved_);
        if (it != windows_.end()) save(it->second);
    });
}

void WindowFrames::watch(QWidget* window, const std::string& module, const std::string& name, bool remember, bool resizable) {
    Watched watched{window, module, name, remember, resizable};
    if (remember) {
        JSONValue frames = settings_.get(framesKey);
        if (const JSONValue* frame = frames.get(window->objectName().toStdString())) {
            auto number = [&](const char* key) -> std::optional<int> {
                const JSONValue* value = frame->get(key);
                if (!value || !value->intValue()) return std::nullopt;
                return static_cast<int>(*value->intValue());
            };
            auto x = number("x"), y = number("y"), w = number("w"), h = number("h");
            // A screen unplugged since then must not leave the window out of reach.
            if (x && y && onSomeScreen(QPoint(*x + 20, *y + 20))) window->move(*x, *y);
            if (resizable && w && h && *w > 40 && *h > 40) window->resize(*w, *h);
        }
    }
    // One way to close a module window: the window manager's title bar, which every window of
    // the shell has. A close button of the content's own would be a second one just below it.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (dynamic_cast<ZentCloseButton*>(button)) button->hide();
    window->installEventFilter(this);
    windows_[window] = watched;
    connect(window, &QObject::destroyed, this, [this, window] { windows_.erase(window); });
}

void WindowFrames::saveAll() {
    for (const auto& [object, watched] : windows_)
        if (watched.window && watched.window->isVisible()) save(watched);
}

void WindowFrames::save(const Watched& watched) {
    if (!watched.remember || !watched.window) return;
    JSONValue frames = settings_.get(framesKey);
    JSONObject all = frames.objectValue() ? *frames.objectValue() : JSONObject();
    QWidget* window = watched.window;
    all.set(window->objectName().toStdString(), JSONValue::object({{"x", window->x()},
                                                                   {"y", window->y()},
                                                                   {"w", window->width()},
                                                                   {"h", window->height()}}));
    try {
        settings_.set(framesKey, JSONValue(std::move(all)));
    } catch (const std::exception& e) {
        std::cerr << "zent-shell: window frames not saved: " << e.what() << "\n";
    }
}

bool WindowFrames::eventFilter(QObject* watched, QEvent* event) {
    auto it = windows_.find(watched);
    if (it == windows_.end()) return false;
    switch (event->type()) {
    case QEvent::Close:
        // Only the user (through the window manager) closes these; the shell hides them.
        if (closed_) closed_(it->second.module, it->second.name);
        break;
    case QEvent::Hide:
        save(it->second);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (it->second.window && it->second.window->isVisible()) {
            moved_ = watched;
            debounce_.start();
        }
        break;
    default:
        break;
    }
    return false;
}

}  // namespace zent::shell
