#include "sysmon/Core/Elevation.h"

#include "ZentBase/ChildProcess.h"
#include "ZentBase/ProgramPlugin.h"

#include <cstdlib>
#include <system_error>

namespace sysmon {

Elevation Elevation::standard() {
    Elevation elevation;
    const char* chosen = std::getenv("ZENT_SYSMON_ELEVATOR");
    std::optional<std::filesystem::path> program = zent::findProgram(chosen && *chosen ? chosen : "pkexec");
    if (program) elevation.elevator = {program->string()};
    // pkexec wants an absolute path: the helper is installed beside the backend.
    elevation.helper = zent::besideProgram("zent-sysmon-helper");
    return elevation;
}

std::optional<std::string> Elevation::run(const std::vector<std::string>& arguments) const {
    if (elevator.empty() || helper.empty()) return std::nullopt;
    std::vector<std::string> argv = elevator;
    argv.push_back(helper.string());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    zent::ChildOptions options;
    options.timeout = timeout;
    // Past its time-out the run has failed whatever it prints next: no grace before SIGKILL.
    options.killGrace = std::chrono::milliseconds(0);
    try {
        zent::ChildResult result = zent::runChild(argv, options);
        // A declined dialog ends pkexec with 126, a refused one with 127.
        if (result.timedOut || result.exitStatus != 0) return std::nullopt;
        return result.out;
    } catch (const std::system_error&) {
        return std::nullopt;  // not startable: the same as declined, to the user
    }
}

}  // namespace sysmon
