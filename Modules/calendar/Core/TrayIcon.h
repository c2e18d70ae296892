#pragma once
#include <string>

namespace calendar {

inline constexpr int trayIconWidth = 42;
inline constexpr int trayIconHeight = 30;

// The tray's day icon: a white calendar sheet with two ring holes and a window in which the
// day number stands, 42 × 30 pixels of R, G, B, A bytes, rows top down, alpha not
// premultiplied (5040 bytes). All transparent when it cannot be drawn.
// Drawn by a child, zent-calendar-icon beside the running program (IconMain.cpp): cairo, its
// fonts and the heap they take never enter the calling process.
std::string calendarIcon(const std::string& day);

}  // namespace calendar
