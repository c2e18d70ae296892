#pragma once
// The name of a saved capture from the user's pattern: strftime-like fields filled with the
// local date and time, made safe to use as one file name in a folder.
#include <QDateTime>
#include <QString>

namespace screenshot::FileNamePattern {

// Today's name: "截图 20250302_090503".
inline const QString defaultPattern = QStringLiteral("截图 %Y%m%d_%H%M%S");
// The fields, as the settings page explains them.
inline const QString fieldsHint = QStringLiteral("%Y年 %m月 %d日 %H时 %M分 %S秒,%% 即 %");

// The name without its extension. %Y %m %d %H %M %S become the date and time (zero-padded),
// %% a percent sign; any other % stays as written. A slash cannot split the name into folders;
// an empty or dot-only result gives the default pattern's name.
QString expand(const QString& pattern, const QDateTime& when);

}  // namespace screenshot::FileNamePattern
