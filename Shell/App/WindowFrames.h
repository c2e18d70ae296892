#pragma once
// The module windows' manners: each remembers where it was (and its size, when the user can
// resize it) under its window id, is closed through the window manager's title bar alone, and
// such a close counts as a hide.
#include "ShellSettings.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <string>

class QWidget;

namespace zent::shell {

class WindowFrames : public QObject {
public:
    using Closed = std::function<void(const std::string& module, const std::string& name)>;

    WindowFrames(ShellSettings& settings, Closed closed, QObject* parent = nullptr);

    // Puts the window where it was last time (when remember), hides its content's own close
    // buttons, and watches it from now on.
    void watch(QWidget* window, const std::string& module, const std::string& name, bool remember, bool resizable);
    // Writes the frames of the windows shown now (at quit).
    void saveAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watched {
        QPointer<QWidget> window;
        std::string module, name;
        bool remember = false;
        bool resizable = false;
    };
    void save(const Watched& watched);

    ShellSettings& settings_;
    Closed closed_;
    std::map<QObject*, Watched> windows_;
    QTimer debounce_;
    QObject* moved_ = nullptr;
};

}  // namespace zent::shell
