#pragma once
// The top-level windows of the X display, front to back, as the X server sees them.
#include <sys/types.h>

#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace zent::shell {

struct X11Window {
    std::uint32_t id = 0;
    QRect pixels;  // on the root window: device pixels, y growing downwards
    pid_t pid = 0; // 0 when the client did not say
    QString wmClass;
    QString title;
};

// None when there is no X display to ask.
std::optional<std::vector<X11Window>> listX11Windows();

}  // namespace zent::shell
