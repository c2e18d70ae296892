/*
 * Runs a private sway compositor as a child process and lets tests start clients against it. The
 * constructor writes the configuration, starts sway and polls its runtime folder until a Wayland
 * socket appears; the path of that socket is what newClient hands to clients as WAYLAND_DISPLAY.
 * message looks for the IPC socket in the same folder and runs swaymsg through runClient, and exec
 * builds on message. Under root, sway runs as nobody while the clients keep the test's user, so
 * the two have separate runtime folders. The destructor ends the clients before the compositor.
 */
#include "HeadlessSway.h"

#include <QProcessEnvironment>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/prctl.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace zent::shell {

namespace fs = std::filesystem;

namespace {

// A test that dies leaves no compositor or copier behind holding its output open.
void dieWithTheTest(QProcess& process) {
    // Runs in the child between fork and exec, so it must be set before start. Linux sends the
    // signal when the thread that started the child ends, not only when the whole process does.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

}  // namespace

// Ask this before building a session: under root, the constructor and userFolder rely on nobody
// having a passwd entry.
std::optional<std::string> HeadlessSway::unavailable() {
    if (QStandardPaths::findExecutable("sway").isEmpty()) return "sway is not installed (scripts/bootstrap installs it)";
    if (geteuid() == 0 && (QStandardPaths::findExecutable("setpriv").isEmpty() || getpwnam("nobody") == nullptr))
        return "sway refuses root, and there is no setpriv or no user nobody to run it as";
    return std::nullopt;
}

HeadlessSway::HeadlessSway(const fs::path& folder) : HeadlessSway(folder, Options{}) {}

HeadlessSway::HeadlessSway(const fs::path& folder, Options options) : folder_(folder) {
    fs::path run = folder / "sway-run";
    fs::create_directories(run);
    // The temporary stream closes at the end of the statement, so the file is complete before sway
    // reads it.
    std::ofstream(folder / "sway.conf") << (options.xwayland ? "xwayland enable\n" : "xwayland disable\n");
    QStringList command{"sway", "-c", QString::fromStdString((folder / "sway.conf").string())};
    if (geteuid() == 0) {
        // The session's user must reach its runtime folder, and nothing else of ours.
        const passwd* nobody = getpwnam("nobody");
        // Mode 0711 lets nobody pass through the test's folder without listing it, 0644 lets it
        // read the configuration, and 0700 keeps the runtime folder to its owner.
        if (chown(run.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 || chmod(run.c_str(), 0700) != 0 ||
            chmod(folder.c_str(), 0711) != 0 || chmod((folder / "sway.conf").c_str(), 0644) != 0)
            throw std::runtime_error("cannot hand the session folder to nobody");
        // Taking a new user clears a death signal set before; setpriv sets it after.
        command = QStringList{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--pdeathsig", "SIGKILL", "--"} + command;
    }
    // Starts empty rather than from the system environment, so a DISPLAY or WAYLAND_DISPLAY of the
    // surrounding desktop does not reach sway.
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", QString::fromStdString(run.string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(run.string()));
    env.insert("WLR_BACKENDS", "headless");
    env.insert("WLR_RENDERER", "pixman");
    env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    sway_.setProcessEnvironment(env);
    // Headless wlroots complains of missing DRM devices: kept in the folder, not in the test's output.
    sway_.setStandardOutputFile(QString::fromStdString((folder / "sway.log").string()));
    sway_.setStandardErrorFile(QString::fromStdString((folder / "sway.log").string()));
    dieWithTheTest(sway_);
    // The list is passed by reference, so start sees it without the program name whichever
    // argument is evaluated first.
    sway_.start(command.takeFirst(), command);
    if (!sway_.waitForStarted(5000)) throw std::runtime_error("sway did not start");
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (socket_.empty() && std::chrono::steady_clock::now() < end && sway_.state() == QProcess::Running) {
        std::error_code ignored;
        // The type check matters: libwayland puts a lock file beside the socket, so wayland-1.lock
        // has the prefix too but is a regular file.
        for (const auto& entry : fs::directory_iterator(run, ignored))
            if (entry.path().filename().string().rfind("wayland-", 0) == 0 && entry.is_socket()) socket_ = entry.path();
        if (socket_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (socket_.empty()) throw std::runtime_error("sway opened no Wayland socket");
}

HeadlessSway::~HeadlessSway() {
    for (QProcess* client : clients_) {
        client->kill();
        client->waitForFinished(2000);
        delete client;
    }
    stop();
}

// The process stays owned by this object, which kills and deletes it in the destructor; callers
// must not delete it. The call does not wait for the program to start.
QProcess* HeadlessSway::startClient(const QString& program, const QStringList& arguments) {
    QProcess* client = newClient();
    client->setStandardOutputFile(QProcess::nullDevice());
    client->start(program, arguments);
    return client;
}

std::optional<QByteArray> HeadlessSway::runClient(const QString& program, const QStringList& arguments) {
    QProcess* client = newClient();
    client->start(program, arguments);
    // A program that never started also ends here. One that ran out of time is not killed now but
    // stays in clients_ until the destructor.
    if (!client->waitForFinished(10000) || client->exitStatus() != QProcess::NormalExit || client->exitCode() != 0)
        return std::nullopt;
    return client->readAllStandardOutput();
}

QProcess* HeadlessSway::newClient() {
    fs::path run = folder_ / "client-run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    auto env = QProcessEnvironment::systemEnvironment();
    // An absolute path, so clients find the socket although their own XDG_RUNTIME_DIR is a
    // different folder.
    env.insert("WAYLAND_DISPLAY", QString::fromStdString(display()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(run.string()));
    auto* client = new QProcess;
    client->setProcessEnvironment(env);
    client->setStandardErrorFile(QString::fromStdString((folder_ / "clients.log").string()), QIODevice::Append);
    dieWithTheTest(*client);
    clients_.push_back(client);
    return client;
}

std::optional<QByteArray> HeadlessSway::message(const QStringList& arguments) {
    fs::path run = folder_ / "sway-run";
    QString socket;
    std::error_code ignored;
    // Sway puts user and process ids into this name, so it is found by its prefix.
    for (const auto& entry : fs::directory_iterator(run, ignored))
        if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) socket = QString::fromStdString(entry.path().string());
    if (socket.isEmpty()) return std::nullopt;
    return runClient("swaymsg", QStringList{"-s", socket} + arguments);
}

bool HeadlessSway::exec(const QString& command) {
    // Tells only that swaymsg succeeded; the command itself may still be running or fail later.
    return message({"exec", command}).has_value();
}

fs::path HeadlessSway::userFolder(const std::string& name) {
    fs::path folder = folder_ / "sway-run" / name;
    fs::create_directories(folder);
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + folder.string() + " to nobody");
    }
    return folder;
}

void HeadlessSway::stop() {
    // Lets a test stop the session itself and the destructor call this again without effect.
    if (sway_.state() == QProcess::NotRunning) return;
    sway_.terminate();
    if (!sway_.waitForFinished(5000)) {
        sway_.kill();
        sway_.waitForFinished(2000);
    }
}

}  // namespace zent::shell
