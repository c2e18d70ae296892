/*
 * Sums the history into minutes per label, once for today and once for the week so far. Each
 * finish time becomes a calendar day in the given zone, which decides the lists the run is added
 * to; both lists are then sorted, and line() turns either into text.
 */
#include "FocusTotals.h"

#include <QDateTime>

#include <algorithm>
#include <numeric>

namespace pomodoro {
namespace {

QDate dayOf(std::int64_t ms, const QTimeZone& zone) {
    return QDateTime::fromMSecsSinceEpoch(ms, zone).date();
}

// New labels go to the end, so the list keeps the order in which labels were first met; order()
// relies on that for ties.
void add(std::vector<LabelMinutes>& totals, const QString& label, std::int64_t minutes) {
    auto found = std::find_if(totals.begin(), totals.end(), [&](const LabelMinutes& t) { return t.label == label; });
    if (found == totals.end())
        totals.push_back({label, minutes});
    else
        found->minutes += minutes;
}

void order(std::vector<LabelMinutes>& totals) {
    // Labels that add up to nothing are dropped, which is how line() can meet an empty list.
    std::erase_if(totals, [](const LabelMinutes& t) { return t.minutes <= 0; });
    std::stable_sort(totals.begin(), totals.end(), [](const LabelMinutes& a, const LabelMinutes& b) { return a.minutes > b.minutes; });
}

}  // namespace

FocusTotals FocusTotals::of(const std::vector<PomoHistoryItem>& history, std::int64_t nowMs, const QTimeZone& zone) {
    const QDate today = dayOf(nowMs, zone);
    // Qt numbers Monday 1 and Sunday 7, so a Wednesday goes back 1 - 3 = -2 days and a Monday
    // none.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    FocusTotals totals;
    for (const PomoHistoryItem& item : history) {
        const QDate day = dayOf(item.finishedAt, zone);
        if (day < monday || day > today) continue;
        // Negative counts are taken as 0, so no run can lower a total; 3 rounds of 25 give 75.
        const std::int64_t minutes = std::max<std::int64_t>(0, item.roundsDone) * std::max<std::int64_t>(0, item.workMin);
        const QString label = QString::fromStdString(item.label);
        add(totals.week, label, minutes);
        if (day == today) add(totals.today, label, minutes);
    }
    order(totals.today);
    order(totals.week);
    return totals;
}

QString FocusTotals::line(const std::vector<LabelMinutes>& totals) {
    const std::int64_t sum =
        std::accumulate(totals.begin(), totals.end(), std::int64_t{0}, [](std::int64_t s, const LabelMinutes& t) { return s + t.minutes; });
    if (totals.empty()) return QStringLiteral("0 分");
    QStringList parts;
    for (const LabelMinutes& t : totals) parts << QStringLiteral("%1 %2 分").arg(t.label).arg(t.minutes);
    return QStringLiteral("共 %1 分:").arg(sum) + parts.join(QStringLiteral(" · "));
}

}  // namespace pomodoro
