/*
 * Escapes first, then wraps; pre-wrap keeps the text's line breaks.
 */
#include "SysStyle.h"

#include <QWidget>

#include <cmath>

namespace sysmon {

QString SysStyle::plainTip(const QString& text) {
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
}

}  // namespace sysmon
