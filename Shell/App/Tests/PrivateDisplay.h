#pragma once
// An X server of the test's own with a screen of the size asked for; DISPLAY names it while it
// lives, so the window manager, xdotool and the shell started meanwhile all use it. It never
// resets when its last client leaves: a client connecting during a reset is refused.
#include "ShellCore/BackendProcess.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace zent::shell {

class PrivateDisplay {
public:
    // screen: WIDTHxHEIGHTxDEPTH, e.g. "1366x768x24".
    explicit PrivateDisplay(const std::string& screen)
        : server_({"/usr/bin/Xvfb", {"-displayfd", "2", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {}}, nullptr) {
        // Xvfb writes the number of the display it took on a line of its own once it listens.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(number_ = numberIn(server_.stderrText()))) {
            if (std::chrono::steady_clock::now() > deadline || !server_.running())
                throw std::runtime_error("Xvfb did not start: " + server_.stderrText());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (const char* before = std::getenv("DISPLAY")) before_ = before;
        ::setenv("DISPLAY", (":" + *number_).c_str(), 1);
    }
    ~PrivateDisplay() {
        if (before_) ::setenv("DISPLAY", before_->c_str(), 1);
        else ::unsetenv("DISPLAY");
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

private:
    static std::optional<std::string> numberIn(const std::string& text) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos && lines.good()) return line;
        return std::nullopt;
    }

    BackendProcess server_;
    std::optional<std::string> number_;
    std::optional<std::string> before_;
};

}  // namespace zent::shell
