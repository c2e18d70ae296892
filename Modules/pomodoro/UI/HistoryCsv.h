#pragma once
// The run history as a CSV file for spreadsheets: date, label, planned, actual, completed.
// Pure: tested without a display.
#include "pomodoro/Shared/PomoTypes.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <vector>

namespace pomodoro {

class HistoryCsv {
public:
    // UTF-8 with a byte-order mark (spreadsheets otherwise misread Chinese labels), CRLF line
    // ends, one row per run in the history's order. planned and actual are focus minutes;
    // date is the run's start, "yyyy-MM-dd HH:mm" in the zone.
    static QByteArray of(const std::vector<PomoHistoryItem>& history, const QTimeZone& zone);
    // One field: quoted when it holds a comma, a quote or a line break, quotes doubled; a text
    // a spreadsheet would run as a formula (=, +, -, @ first) is kept as text with a leading '.
    static QString field(const QString& text);
    // The file name offered for saving, with the day of the export.
    static QString suggestedName(std::int64_t nowMs, const QTimeZone& zone);
};

}  // namespace pomodoro
