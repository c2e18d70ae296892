/*
 * Formats the rounds, outcome and date of a run for display and keeps no state; the date also
 * depends on the system's time zone and the default locale.
 */
#include "HistoryText.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace pomodoro {

QString HistoryText::rounds(const PomoHistoryItem& item) {
    QString text = QStringLiteral("%1/%2 轮 · %3分").arg(item.roundsDone).arg(item.roundsPlanned).arg(item.workMin);
    if (item.restMin >= 1) text += QStringLiteral("/%1休").arg(item.restMin);
    return text;
}

QString HistoryText::outcome(const PomoHistoryItem& item) {
    return completed(item) ? QStringLiteral("完成") : QStringLiteral("中断");
}

// Floor rounds down before 1970 as well: -1 ms becomes second -1, where integer division would
// give 0.
QString HistoryText::date(std::int64_t ms) {
    // Whole seconds, as the stamp read as seconds since 1970 shows them.
    auto seconds = static_cast<qint64>(std::floor(static_cast<double>(ms) / 1000.0));
    QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    return QLocale().toString(local, QStringLiteral("M/d HH:mm"));
}

}  // namespace pomodoro
