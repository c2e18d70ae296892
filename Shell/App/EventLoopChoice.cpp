#include "EventLoopChoice.h"

#include "ShellCore/OwnVariables.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <QtGlobal>

namespace zent::shell {
namespace {

constexpr const char* noGlib = "QT_NO_GLIB";

// Every folder Qt looks in for plug-ins: QT_PLUGIN_PATH's, then its own; and Qt 5's beside it, for
// the programs the shell opens (they do not get the variable, but may share the desktop's theme).
QStringList pluginFolders() {
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QString own = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    folders << own;
    if (own.contains(QStringLiteral("qt6"))) folders << QString(own).replace(QStringLiteral("qt6"), QStringLiteral("qt5"));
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
    // Set for the life of the process: Qt asks again for each thread it starts.
    qputenv(noGlib, "1");
    keepFromChildren(noGlib);
    return true;
}

}  // namespace zent::shell
