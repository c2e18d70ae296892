#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

#include <iostream>

namespace zent::shell {
namespace {

const char* raiseRequest = "raise\n";

}  // namespace

QString SingleInstance::socketPath(const std::filesystem::path& configDir) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) folder = QDir::tempPath();
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(std::filesystem::absolute(configDir).string()),
                                               QCryptographicHash::Sha1)
                          .toHex()
                          .left(12);
    return QDir(folder).filePath(QStringLiteral("zent-shell-%1-%2.sock").arg(::getuid()).arg(QString::fromLatin1(hash)));
}

bool SingleInstance::askRunning(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000)) return false;
    socket.write(raiseRequest);
    socket.flush();
    socket.waitForBytesWritten(1000);
    // The answer tells that the request was read, not just queued on a dying shell.
    bool answered = socket.waitForReadyRead(2000) && socket.readAll().startsWith("ok");
    socket.disconnectFromServer();
    return answered;
}

bool SingleInstance::listen(const QString& path, std::function<void()> raise) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path)) {
        // Nobody answered on it (askRunning came first): what is left is stale.
        QLocalServer::removeServer(path);
        if (!server_.listen(path)) {
            std::cerr << "zent-shell: single-instance socket " << path.toStdString() << ": "
                      << server_.errorString().toStdString() << "\n";
            return false;
        }
    }
    connect(&server_, &QLocalServer::newConnection, this, [this, raise] {
        while (QLocalSocket* client = server_.nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, client, [client, raise] {
                if (!client->readAll().contains("raise")) return;
                client->write("ok\n");
                client->flush();
                raise();
            });
        }
    });
    return true;
}

}  // namespace zent::shell
