/*
 * Keeps a second shell of the same user and configuration folder from starting, with a file lock
 * to decide who runs and a local socket to reach the one that does. A new start calls
 * claimOrHandOver(), which either takes the lock and lets it go on, or sends a one-line request to
 * the running shell and gives back an exit status. The shell that goes on calls listen() and
 * answers such requests with an "ok" or "error" line. The lock has to come before listen(), since
 * holding it is what permits removing an old socket file. Where the lock cannot be used at all,
 * the start goes on without it.
 */
#include "SingleInstance.h"

#include "HotkeyCommand.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <iostream>
#include <thread>

namespace zent::shell {
namespace {

using Clock = std::chrono::steady_clock;

// A request is one short line; anything longer is not one of ours.
constexpr qsizetype longestRequest = 4096;

// The name joins the user id and the first 12 hex digits of a hash of the folder's absolute path,
// so shells on different folders do not meet. The path is not normalised: another spelling of the
// same folder, or a link to it, gives another name.
QString runtimeName(const std::filesystem::path& configDir, const char* suffix) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) folder = QDir::tempPath();
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(std::filesystem::absolute(configDir).string()),
                                               QCryptographicHash::Sha1)
                          .toHex()
                          .left(12);
    return QDir(folder).filePath(
        QStringLiteral("zent-shell-%1-%2.%3").arg(::getuid()).arg(QString::fromLatin1(hash), suffix));
}

// Never below 0, because Qt's wait functions take a negative time as waiting without end. Less
// than a whole millisecond also counts as 0.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The running shell's pid as its lock file says, for the messages; empty when unreadable.
std::string holderPid(const std::filesystem::path& lockPath) {
    // O_NONBLOCK keeps the open from hanging if the path turns out to be a pipe, and O_NOFOLLOW
    // refuses a symbolic link.
    int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    char text[24] = {};
    ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    std::string pid(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    // Anything but digits gives an empty string, and the message then leaves the pid out.
    return pid.find_first_not_of("0123456789") == std::string::npos ? pid : std::string();
}

}  // namespace

// The prefix "action " is what answer() matches and cuts off again; the closing newline is added
// by the sender.
std::string SingleInstance::Request::line() const {
    return action ? "action " + *action : "raise";
}

SingleInstance::SingleInstance(const std::filesystem::path& configDir, QObject* parent)
    : QObject(parent),
      socketPath_(runtimeName(configDir, "sock")),
      lockPath_(runtimeName(configDir, "lock").toStdString()) {
}

SingleInstance::~SingleInstance() {
    // The socket goes while the lock is still held, so closing it cannot take away the socket file
    // of a shell that gets the lock next. Closing the descriptor then frees the lock; the lock
    // file itself stays.
    server_.close();
    if (lockFile_ >= 0) ::close(lockFile_);
}

SingleInstance::Claim SingleInstance::claim() {
    // The lock belongs to the open file, not the process: opening it a second time would find it
    // held by ourselves.
    if (lockFile_ >= 0) return Claim::ours;
    // Never through a link, and only a file of our own: in a shared temporary folder another
    // user could otherwise lay the lock out for us, or hold it.
    int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat about {};
    // Asks about the descriptor rather than the path, so the file checked is the very one that
    // gets locked.
    if (fd < 0 || ::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode) || about.st_uid != ::geteuid()) {
        std::cerr << "zent-shell: single-instance lock " << lockPath_.string() << ": "
                  << (fd < 0 ? std::strerror(errno) : "not a file of this user") << "; running without\n";
        if (fd >= 0) ::close(fd);
        return Claim::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close() may change errno.
        int error = errno;
        ::close(fd);
        // Only this error means that another shell has the lock; others mean that locking does not
        // work here.
        if (error == EWOULDBLOCK) return Claim::held;
        std::cerr << "zent-shell: single-instance lock " << lockPath_.string() << ": " << std::strerror(error)
                  << "; running without\n";
        return Claim::unavailable;
    }
    // Stays open for the life of this object, since closing it would give up the lock.
    lockFile_ = fd;
    // The file is emptied before the write, or a shorter pid would keep the old one's tail: 678
    // over 12345 would read 67845.
    std::string pid = std::to_string(::getpid());
    // Only the messages of later starts read it.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
        std::cerr << "zent-shell: single-instance lock " << lockPath_.string()
                  << ": pid not written: " << std::strerror(errno) << "\n";
    return Claim::ours;
}

// Returns nothing when this process is to go on as the shell, otherwise its exit status: 0 when
// the request was taken, 2 when it was refused, 1 when no answer came in time. One deadline covers
// all rounds. Each round tries the lock again, so if the running shell ends meanwhile, this one
// takes its place.
std::optional<int> SingleInstance::claimOrHandOver(const Request& request, std::chrono::milliseconds wait) {
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        if (claim() != Claim::held) return std::nullopt;
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(remainingMs(deadline))) {
            socket.write(QByteArray::fromStdString(request.line() + "\n"));
            socket.flush();
            QByteArray reply;
            while (!reply.contains('\n') && socket.state() == QLocalSocket::ConnectedState &&
                   socket.waitForReadyRead(remainingMs(deadline)))
                reply += socket.readAll();
            // The other side may answer and hang up at once; the loop then stops on the state
            // while bytes are still buffered.
            reply += socket.readAll();
            if (reply.startsWith("ok")) {
                if (!request.action) std::cerr << "zent-shell: already running; its panel was brought up\n";
                return 0;
            }
            if (reply.startsWith("error ")) {
                // Drops the 6 characters of "error " and the newline, so "error busy" is printed
                // as "busy".
                std::cerr << "zent-shell: " << reply.mid(6).trimmed().toStdString() << "\n";
                return 2;
            }
            // Hung up without a word: that shell is ending, and its lock goes with it.
        }
        // Tested after a full round, so a wait of 0 still gets one try.
        if (remainingMs(deadline) == 0) break;
        // The running shell has not made its socket yet, or is just ending.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string pid = holderPid(lockPath_);
    std::cerr << "zent-shell: a shell is already running" << (pid.empty() ? "" : " (pid " + pid + ")")
              << " but did not answer within " << wait.count() / 1000.0 << " s; no second one is started\n";
    return 1;
}

bool SingleInstance::listen(Handlers handlers) {
    handlers_ = std::move(handlers);
    // Applied when the socket is made, so it has to be set before listen(). It limits connecting
    // to this user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, whatever socket file is there was left by a shell that ended.
    if (lockFile_ >= 0) QLocalServer::removeServer(socketPath_);
    // Without the lock an existing socket file was left alone, and a name still in use makes this
    // fail.
    if (!server_.listen(socketPath_)) {
        std::cerr << "zent-shell: single-instance socket " << socketPath_.toStdString() << ": "
                  << server_.errorString().toStdString() << "\n";
        return false;
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so all of them are taken.
        while (QLocalSocket* client = server_.nextPendingConnection()) {
            // The server owns these sockets; without this they would pile up until it is
            // destroyed.
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, client, [this, client] {
                // A request may arrive in pieces. Until its newline is there, wait for the next
                // readyRead, but hang up once more than longestRequest bytes have come without
                // one.
                if (!client->canReadLine()) {
                    if (client->bytesAvailable() > longestRequest) client->abort();
                    return;
                }
                answer(client, client->readLine(longestRequest).trimmed());
            });
        }
    });
    return true;
}

// Sends one reply per request. An empty refused means "ok"; a handler's refusal, a malformed
// action and an unknown request all become an "error" line, which the sender prints.
void SingleInstance::answer(QLocalSocket* client, const QByteArray& line) {
    std::optional<std::string> refused;
    if (line == "raise") {
        if (handlers_.raise) handlers_.raise();
    } else if (line.startsWith("action ")) {
        try {
            // 7 is the length of "action ". A std::invalid_argument thrown while parsing or by the
            // handler is sent back as the reason.
            auto [module, action] = HotkeyCommand::parseAction(line.mid(7).toStdString());
            refused = handlers_.action ? handlers_.action(module, action)
                                       : std::optional<std::string>("actions are not taken here");
        } catch (const std::invalid_argument& e) {
            refused = e.what();
        }
    } else {
        refused = "unknown request";
    }
    client->write(refused ? "error " + QByteArray::fromStdString(*refused) + "\n" : QByteArray("ok\n"));
    client->flush();
}

}  // namespace zent::shell
