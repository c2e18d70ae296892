/*
 * Builds the Chinese status strings of the usage views from plain numbers. The line builders put
 * fixed fragments around the results of fmtTok, fmtReset and wholePercent, and append the reset
 * time or the weekly share only when the usage record carries it.
 */
#include "UsageText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vibeusage {
namespace {

const QString accumulating = QStringLiteral(" · 峰值数据积累中");
const QString estimated = QStringLiteral("(14 天峰值估算)");

// Halves away from zero, as std::round does; adding 0.0 turns -0 into 0.
QString whole(double value) {
    return QString::number(std::round(value) + 0.0, 'f', 0);
}

}  // namespace

QString fmtTok(std::int64_t n) {
    if (n < 1'000) return QString::number(n);
    if (n < 1'000'000) return whole(static_cast<double>(n) / 1'000) + QStringLiteral("k");
    if (n < 10'000'000) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1fM", static_cast<double>(n) / 1'000'000);
        return QString::fromLatin1(text);
    }
    // Integer division cuts off here, where the thousands above are rounded: 12,900,000 reads
    // "12M".
    return QString::number(n / 1'000'000) + QStringLiteral("M");
}

QString fmtReset(std::optional<std::int64_t> minutes) {
    if (!minutes) return {};
    // The floor of 1 makes a count of zero or below still read as one minute.
    if (*minutes < 60) return QString::number(std::max<std::int64_t>(1, *minutes)) + QStringLiteral(" 分钟后重置");
    // Hours are rounded, not cut off: 89 minutes give 1 and 90 give 2.
    return whole(static_cast<double>(*minutes) / 60) + QStringLiteral(" 小时后重置");
}

QString wholePercent(double pct) {
    return whole(pct);
}

QString claudeLine(const ClaudeUsage& usage) {
    QString line = QStringLiteral("5 小时窗口 ") + fmtTok(usage.used5h);
    // A limit below 1 counts as none, so the accumulating note takes the place of the ratio.
    if (usage.limit5h < 1)
        line += accumulating;
    else
        line += QStringLiteral(" / ") + fmtTok(usage.limit5h) + (usage.autoLimit ? estimated : QString());
    if (usage.resetMin) line += QStringLiteral(" · ") + fmtReset(usage.resetMin);
    return line;
}

QString codexLine(const CodexUsage& usage) {
    // The native form shows no token counts, so neither used5h nor limit5h is read in this branch.
    if (usage.native) {
        QString line = QStringLiteral("5 小时限额");
        if (usage.resetMin) line += QStringLiteral(" · ") + fmtReset(usage.resetMin);
        if (usage.weekPct) line += QStringLiteral("   每周 ") + wholePercent(*usage.weekPct) + QStringLiteral("%");
        return line;
    }
    QString line = QStringLiteral("5 小时窗口 ") + fmtTok(usage.used5h);
    // Without a limit there is no window end worth showing yet.
    if (usage.limit5h < 1) return line + accumulating;
    // Unlike claudeLine there is no autoLimit test: a limit shown here is labelled as an estimate
    // in every case.
    line += QStringLiteral(" / ") + fmtTok(usage.limit5h) + estimated;
    if (usage.resetMin) line += QStringLiteral(" · ") + fmtReset(usage.resetMin);
    return line;
}

QString totalsLine(std::int64_t today, std::int64_t week) {
    return QStringLiteral("今日 ") + fmtTok(today) + QStringLiteral(" · 近 7 天 ") + fmtTok(week);
}

}  // namespace vibeusage
