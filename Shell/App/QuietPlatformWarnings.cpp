/*
 * Puts a filter in front of Qt's message handler: one exact warning is dropped, and the rest goes
 * to the earlier handler or, without one, to stderr.
 */
#include "QuietPlatformWarnings.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace zent::shell {
namespace {

QtMessageHandler previous = nullptr;

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
    if (previous)
        previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

void quietPlatformWarnings() {
    // Call this once: a second call would make filter its own predecessor.
    previous = qInstallMessageHandler(filter);
}

}  // namespace zent::shell
