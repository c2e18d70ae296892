#pragma once
// A sway session of the test's own: headless, software-rendered, no input devices, its
// sockets in the test's folder. Sway refuses to run as root, so under root it runs as nobody.
#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>

namespace zent::shell {

class HeadlessSway {
public:
    // Why no session can be had here; none when sway is installed.
    static std::optional<std::string> unavailable();

    // Starts sway in folder and waits for its socket; throws std::runtime_error when it fails.
    explicit HeadlessSway(const std::filesystem::path& folder);
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    // The compositor's socket, as WAYLAND_DISPLAY takes it.
    std::string display() const { return socket_.string(); }
    // Runs a Wayland client of the session (wl-copy, say) as the test's user; its output is dropped.
    QProcess* startClient(const QString& program, const QStringList& arguments);
    // Runs a client to its end and gives what it printed; none when it failed or took over 10 s.
    std::optional<QByteArray> runClient(const QString& program, const QStringList& arguments);
    // Ends the compositor, dropping every connection to it.
    void stop();

private:
    QProcess* newClient();

    std::filesystem::path folder_;
    std::filesystem::path socket_;
    QProcess sway_;
    std::vector<QProcess*> clients_;
};

}  // namespace zent::shell
