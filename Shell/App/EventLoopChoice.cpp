#include "EventLoopChoice.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <QtGlobal>

namespace zent::shell {
namespace {

constexpr const char* noGlib = "QT_NO_GLIB";

// Every folder Qt looks in for plug-ins: QT_PLUGIN_PATH's, then its own.
QStringList pluginFolders() {
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    return folders;
}

bool gtkThemeInstalled() {
    for (const QString& folder : pluginFolders())
        if (!QDir(folder + QStringLiteral("/platformthemes")).entryList({QStringLiteral("*gtk*")}, QDir::Files).isEmpty())
            return true;
    return false;
}

}  // namespace

bool preferQtEventLoop() {
    if (qEnvironmentVariableIsSet(noGlib) || gtkThemeInstalled()) return false;
    qputenv(noGlib, "1");
    return true;
}

void forgetEventLoopPreference() {
    qunsetenv(noGlib);
}

}  // namespace zent::shell
