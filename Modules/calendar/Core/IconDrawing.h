#pragma once
// The day icon's drawing itself, done by the drawing program (IconMain.cpp) alone: the backend
// asks that program for it (TrayIcon.h) so that cairo never enters the backend.
#include <string>

namespace calendar {

// The icon for `day`, as calendarIcon() describes it. Throws std::runtime_error when cairo
// cannot be opened; all transparent when it gives no drawing surface.
std::string drawCalendarIcon(const std::string& day);

}  // namespace calendar
