/*
 * Builds the whole table as one string, a header line and then the runs, and encodes it at the
 * end. Dates and labels go through field(); the number and true/false columns are written as they
 * are.
 */
#include "HistoryCsv.h"

#include <QDateTime>

namespace pomodoro {

QString HistoryCsv::field(const QString& text) {
    QString value = text;
    // The apostrophe goes in before the quoting test, so it lands inside the quotes: =A1,B1
    // becomes "'=A1,B1".
    if (!value.isEmpty() && QStringLiteral("=+-@\t\r").contains(value.front())) value.prepend(u'\'');
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r')) return value;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too.
    value.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + value + u'"';
}

QByteArray HistoryCsv::of(const std::vector<PomoHistoryItem>& history, const QTimeZone& zone) {
    QString text = QStringLiteral("date,label,planned,actual,completed\r\n");
    for (const PomoHistoryItem& item : history) {
        const QString date = QDateTime::fromMSecsSinceEpoch(item.startedAt, zone).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        QStringList row{field(date), field(QString::fromStdString(item.label)),
                        QString::number(item.roundsPlanned * item.workMin), QString::number(item.roundsDone * item.workMin),
                        item.outcome == "completed" ? QStringLiteral("true") : QStringLiteral("false")};
        text += row.join(u',') + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString HistoryCsv::suggestedName(std::int64_t nowMs, const QTimeZone& zone) {
    return QStringLiteral("番茄钟记录-%1.csv").arg(QDateTime::fromMSecsSinceEpoch(nowMs, zone).toString(QStringLiteral("yyyyMMdd")));
}

}  // namespace pomodoro
