#pragma once
// A D-Bus daemon of the test's own. Its configuration names one service folder, inside the
// test's own temporary folder, so nothing installed on the machine (a desktop portal, a
// notification daemon, a document store that mounts itself into the runtime folder) is ever
// started on it; a test that wants a service started puts its .service file there.
#include "ShellCore/BackendProcess.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

namespace zent::shell {

class PrivateBus {
public:
    PrivateBus() : folder_(makeFolder()), services_(folder_ / "services"), daemon_(start()) {
        if (!daemon_->waitForStderr("\n", std::chrono::seconds(10))) {
            std::string said = daemon_->stderrText();
            daemon_.reset();
            removeFolder();
            throw std::runtime_error("dbus-daemon did not start: " + said);
        }
        address_ = daemon_->stderrText().substr(0, daemon_->stderrText().find('\n'));
    }
    ~PrivateBus() {
        daemon_.reset();
        removeFolder();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }
    const std::filesystem::path& serviceFolder() const { return services_; }
    // For a child process: this daemon as both its session and its system bus.
    std::map<std::string, std::string> environment() const {
        return {{"DBUS_SESSION_BUS_ADDRESS", address_}, {"DBUS_SYSTEM_BUS_ADDRESS", address_}};
    }

private:
    static std::filesystem::path makeFolder() {
        static std::atomic<int> count{0};
        auto folder = std::filesystem::temp_directory_path() /
                      ("zent-bus-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "services");
        return folder;
    }

    std::unique_ptr<BackendProcess> start() const {
        std::filesystem::path config = folder_ / "bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n"
                                 "  <type>session</type>\n"
                                 "  <listen>unix:dir=" << folder_.string() << "</listen>\n"
                                 "  <servicedir>" << services_.string() << "</servicedir>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n";
        return std::make_unique<BackendProcess>(
            BackendProcess::Options{"/usr/bin/dbus-daemon", {"--config-file=" + config.string(), "--nofork", "--print-address=2"}, {}},
            nullptr);
    }

    // Never fails the test: what cannot go is named and left.
    void removeFolder() {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
        if (error) std::cerr << "PrivateBus: " << folder_.string() << " left behind: " << error.message() << "\n";
    }

    std::filesystem::path folder_, services_;
    std::unique_ptr<BackendProcess> daemon_;
    std::string address_;
};

}  // namespace zent::shell
