#pragma once
// One shell per user and settings folder: a later start asks the running one to show its
// panel and ends, over a local socket in $XDG_RUNTIME_DIR.
#include <QLocalServer>
#include <QObject>

#include <filesystem>
#include <functional>

namespace zent::shell {

class SingleInstance : public QObject {
public:
    // Named after the settings folder, so that shells with other settings (tests) run side by side.
    static QString socketPath(const std::filesystem::path& configDir);
    // True when a running shell answered; it has been asked to show its panel.
    static bool askRunning(const QString& path);

    explicit SingleInstance(QObject* parent = nullptr) : QObject(parent) {}
    // Listens for later starts; raise is called for each. False (with one line on stderr) when
    // the socket cannot be made: the shell then runs without.
    bool listen(const QString& path, std::function<void()> raise);

private:
    QLocalServer server_;
};

}  // namespace zent::shell
