#pragma once
// Focus minutes by label, today and this week (Monday first), from the run history. A run
// counts on the day it finished, with the focus rounds it completed. Pure: tested without a display.
#include "pomodoro/Shared/PomoTypes.h"

#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <vector>

namespace pomodoro {

struct LabelMinutes {
    QString label;
    std::int64_t minutes = 0;
    bool operator==(const LabelMinutes&) const = default;
};

struct FocusTotals {
    // Most minutes first; labels of equal minutes in the order of their newest run.
    std::vector<LabelMinutes> today;
    std::vector<LabelMinutes> week;

    static FocusTotals of(const std::vector<PomoHistoryItem>& history, std::int64_t nowMs, const QTimeZone& zone);
    // "共 75 分:学习 50 分 · 阅读 25 分", or "0 分" with nothing counted.
    static QString line(const std::vector<LabelMinutes>& totals);
};

}  // namespace pomodoro
