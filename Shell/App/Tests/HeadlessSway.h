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

    struct Options {
        bool xwayland = false;  // X11 programs in the session, as on most desktops
    };
    // Starts sway in folder and waits for its socket; throws std::runtime_error when it fails.
    explicit HeadlessSway(const std::filesystem::path& folder);
    HeadlessSway(const std::filesystem::path& folder, Options options);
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

    // Runs swaymsg with these arguments against the session; what it printed, none on failure.
    std::optional<QByteArray> message(const QStringList& arguments);
    // Runs a shell command in the session as its user, with its environment (DISPLAY among
    // them), as a key binding of the user's would; true once sway took it.
    bool exec(const QString& command);
    // A folder of the session's user, inside the test's folder, for what its programs write.
    std::filesystem::path userFolder(const std::string& name);

private:
    QProcess* newClient();

    std::filesystem::path folder_;
    std::filesystem::path socket_;
    QProcess sway_;
    std::vector<QProcess*> clients_;
};

}  // namespace zent::shell
