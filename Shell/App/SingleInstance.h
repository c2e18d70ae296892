#pragma once
// One shell per user and settings folder. The first start holds a file lock for its whole life
// (taken before the GUI exists, kept by the kernel however busy the GUI is, dropped when the
// process ends however it ends); a later start finds the lock held, hands its request (bring up
// the panel, or run a module's action) to the running shell over a local socket and ends.
#include <QLocalServer>
#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zent::shell {

class SingleInstance : public QObject {
public:
    // "raise" (bring up the panel) or "action MODULE/ACTION".
    struct Request {
        std::optional<std::string> action;  // "clipboard/toggleHistory"; none: raise
        std::string line() const;
    };
    struct Handlers {
        std::function<void()> raise;
        // Runs the action; the reason when there is no such action.
        std::function<std::optional<std::string>(const std::string& module, const std::string& action)> action;
    };
    // How long a later start waits for a busy shell to answer.
    static constexpr std::chrono::milliseconds patience{5000};

    // Named after the settings folder, so that shells with other settings (tests) run side by side.
    explicit SingleInstance(const std::filesystem::path& configDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    QString socketPath() const { return socketPath_; }
    std::filesystem::path lockPath() const { return lockPath_; }

    // None when this start is to be the shell: it now holds the lock (or no lock could be made,
    // said in one line on stderr, and it runs without). Otherwise another shell runs: the request
    // went to it (or could not), one line said so where it matters, and this is the exit status:
    // 0 done, 1 the running shell did not answer in time, 2 it refused the request.
    std::optional<int> claimOrHandOver(const Request& request, std::chrono::milliseconds wait = patience);
    // The lock holder listens for later starts. False (with one line on stderr) when the socket
    // cannot be made: the shell then runs without.
    bool listen(Handlers handlers);

private:
    enum class Claim { ours, held, unavailable };
    Claim claim();
    void answer(class QLocalSocket* client, const QByteArray& line);

    QString socketPath_;
    std::filesystem::path lockPath_;
    int lockFile_ = -1;
    Handlers handlers_;
    QLocalServer server_;
};

}  // namespace zent::shell
