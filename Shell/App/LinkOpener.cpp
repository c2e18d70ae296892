/*
 * Registers itself with Qt as the handler for a few URL schemes and passes each such URL to
 * xdg-open as a detached process. That process gets an environment built from
 * environmentForChildren, not the shell's own.
 */
#include "LinkOpener.h"

#include "ShellCore/OwnVariables.h"

#include <QDesktopServices>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <iostream>

namespace zent::shell {
namespace {

const QStringList schemes = {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"),
                             QStringLiteral("mailto")};

QProcessEnvironment childrensEnvironment() {
    QProcessEnvironment environment;
    for (const std::string& entry : environmentForChildren()) {
        // Splits at the first equals sign, since values may contain more: A=b=c gives A and b=c.
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos) continue;
        environment.insert(QString::fromStdString(entry.substr(0, equals)), QString::fromStdString(entry.substr(equals + 1)));
    }
    return environment;
}

}  // namespace

LinkOpener::LinkOpener(QObject* parent) : QObject(parent) {
    // Qt finds the slot by this string, so renaming open must change it too.
    for (const QString& scheme : schemes) QDesktopServices::setUrlHandler(scheme, this, "open");
}

LinkOpener::~LinkOpener() {
    for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
}

void LinkOpener::open(const QUrl& url) {
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({url.toString(QUrl::FullyEncoded)});
    opener.setProcessEnvironment(childrensEnvironment());
    // Failure here means xdg-open did not start; what it does afterwards is not seen.
    if (!opener.startDetached())
        std::cerr << "zent-shell: cannot open " << url.toDisplayString().toStdString() << ": "
                  << opener.errorString().toStdString() << "\n";
}

}  // namespace zent::shell
