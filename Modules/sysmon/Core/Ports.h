#pragma once
// The listening TCP ports with the processes behind them, and ending such a process, with
// the user's own rights or with administrator rights.
#include "sysmon/Core/Elevation.h"
#include "sysmon/Core/ListeningSockets.h"
#include "sysmon/Shared/SysTypes.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sysmon::Ports {

// One entry per process and port (its first socket wins), ordered by port; equal ports keep
// the order of the listing. `cmd` is the command name until fillCommands.
std::vector<PortEntry> collect(const std::vector<ListeningSocket>& sockets);

// The listing as one line per field (p pid, c command, f descriptor, t family, n addr:port),
// the form the helper prints and parse reads.
std::string fieldText(const std::vector<ListeningSocket>& sockets);
std::vector<PortEntry> parse(std::string_view text);

// Sets each entry's cmd to its process's full command line, where one can be read.
void fillCommands(const std::filesystem::path& root, std::vector<PortEntry>& entries);

std::vector<PortEntry> list(const std::filesystem::path& root);
// Empty when the user declines or the privileged listing fails.
std::vector<PortEntry> listRoot(const std::filesystem::path& root, const Elevation& elevation);

// SIGTERM, then SIGKILL when the process is still there after `grace`. False, and nothing
// sent, for a pid below 2; true otherwise, whatever the signals achieved.
bool kill(std::int32_t pid, std::chrono::milliseconds grace = std::chrono::milliseconds(350));
// SIGKILL with administrator rights; true when the privileged run succeeded.
bool killRoot(std::int32_t pid, const Elevation& elevation);

}  // namespace sysmon::Ports
