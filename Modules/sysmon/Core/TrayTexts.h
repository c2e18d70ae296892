#pragma once
// The three short texts the tray shows after every sample.
#include "sysmon/Shared/SysTypes.h"

#include <string>
#include <utility>
#include <vector>

namespace sysmon {

// A rate in bytes per second as the tray shows it: "1.2M", "35K", "512B" (no "/s").
std::string humanRate(double bytesPerSecond);

// (mode, text) for "cpu", "mem" and "net", in the order they are pushed.
std::vector<std::pair<std::string, std::string>> trayTexts(const SysSnapshot& snapshot);

}  // namespace sysmon
