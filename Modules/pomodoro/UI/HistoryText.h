#pragma once
// The texts of one history row. Pure: tested without a display.
#include "pomodoro/Shared/PomoTypes.h"

#include <QString>

#include <cstdint>

namespace pomodoro {

class HistoryText {
public:
    // "3/4 轮 · 25分/5休"; the rest part only for runs with rests.
    static QString rounds(const PomoHistoryItem& item);
    // "完成" for a completed run, "中断" for anything else.
    static QString outcome(const PomoHistoryItem& item);
    static bool completed(const PomoHistoryItem& item) { return item.outcome == "completed"; }
    // "M/d HH:mm" in the local time zone; no year, also for older runs.
    static QString date(std::int64_t ms);
};

}  // namespace pomodoro
