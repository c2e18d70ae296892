#pragma once
// Runs the module's helper program with administrator rights. The system's authentication
// agent asks the user; the helper gets an argv, never a shell command line.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sysmon {

struct Elevation {
    // The program that grants the rights, with its own leading arguments (pkexec).
    std::vector<std::string> elevator;
    std::filesystem::path helper;
    // Includes the time the user takes to answer the authentication dialog.
    std::chrono::milliseconds timeout{120000};

    // pkexec and the helper beside this program; ZENT_SYSMON_ELEVATOR names another
    // elevating program (the tests run the helper unelevated through env).
    static Elevation standard();

    // The helper's standard output when it ran and ended with status 0; none when nothing
    // elevates, it cannot start, it outlives the time-out, the user declines or it fails.
    std::optional<std::string> run(const std::vector<std::string>& arguments) const;
};

}  // namespace sysmon
