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

// Whether the ports window may end this process now: it holds a listening socket, and it is
// neither this process nor its parent, pid 1 or a kernel thread.
bool mayEnd(const std::filesystem::path& root, std::int32_t pid);

// SIGTERM, then SIGKILL when the process is still there after `grace`; only when mayEnd holds
// at the moment of the call, and through a process handle taken before that check, so a pid
// reused meanwhile is never signalled. True when the process is gone afterwards.
bool kill(std::int32_t pid, std::chrono::milliseconds grace = std::chrono::milliseconds(350));
// SIGKILL alone, under the same checks; what the privileged helper runs. True when gone.
bool killNow(std::int32_t pid);
// The helper's killNow with administrator rights; true when it reports the process gone.
bool killRoot(std::int32_t pid, const Elevation& elevation);

}  // namespace sysmon::Ports
