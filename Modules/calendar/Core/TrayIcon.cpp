#include "calendar/Core/TrayIcon.h"

#include "ZentBase/ChildProcess.h"
#include "ZentBase/ProgramPlugin.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace calendar {
namespace {

constexpr const char* drawingProgram = "zent-calendar-icon";
constexpr std::size_t iconBytes = static_cast<std::size_t>(trayIconWidth * trayIconHeight * 4);

// The build puts the program beside the backend and the tests, the installation beside the
// backend: found from the running program's place, never from PATH or the working directory.
std::filesystem::path drawingProgramPath() {
    std::filesystem::path program = zent::besideProgram(drawingProgram);
    if (program.empty())
        throw std::runtime_error("cannot find " + std::string(drawingProgram) + ": our own program's place is unreadable");
    return program;
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::string drawnByChild(const std::string& day) {
    zent::ChildOptions options;
    // A machine without fontconfig's caches builds them on the first drawing: seconds, not more.
    options.timeout = std::chrono::seconds(30);
    options.maxOutputBytes = iconBytes + 1;
    const zent::ChildResult drawn = zent::runChild({drawingProgramPath().string(), day}, options);
    if (drawn.timedOut) throw std::runtime_error(std::string(drawingProgram) + " did not finish");
    if (drawn.exitStatus != 0)
        throw std::runtime_error(drawn.err.empty() ? std::string(drawingProgram) + " failed" : firstLine(drawn.err));
    if (drawn.out.size() != iconBytes)
        throw std::runtime_error(std::string(drawingProgram) + " gave " + std::to_string(drawn.out.size()) + " bytes");
    return drawn.out;
}

}  // namespace

std::string calendarIcon(const std::string& day) {
    try {
        return drawnByChild(day);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "calendar: the tray icon stays blank: %s\n", error.what());
        return std::string(iconBytes, '\0');
    }
}

}  // namespace calendar
