#pragma once
// A fixed UTC+8 zone: the same days and weeks on every machine, whatever its own zone.
#include <QTimeZone>

namespace pomodoro::test {

inline const QTimeZone zone = QTimeZone(8 * 3600);

}  // namespace pomodoro::test
