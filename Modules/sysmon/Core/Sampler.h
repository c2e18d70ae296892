#pragma once
// Turns the kernel's counters into one SysSnapshot per call. CPU load and network throughput
// are rates, so the sampler keeps the previous readings as baselines between calls.
#include "sysmon/Shared/SysTypes.h"

#include "ZentBase/Clock.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sysmon {

// Capacity and space left of the file system at a path: `available` to the user, `free` in all
// (the blocks reserved for the administrator included; none when unknown, taken as available).
struct VolumeSpace {
    std::int64_t total = 0;
    std::int64_t available = 0;
    std::optional<std::int64_t> free = std::nullopt;
};
using VolumeSpaceReader = std::function<std::optional<VolumeSpace>(const std::filesystem::path& path)>;

// statvfs of the path.
std::optional<VolumeSpace> statVolume(const std::filesystem::path& path);

// part as a whole percentage of total, halves away from zero, within 0...100.
std::int64_t pct(std::int64_t part, std::int64_t total);

// The use of a disk as df shows it: used / (used + available), rounded up.
std::int64_t diskPct(std::int64_t used, std::int64_t available);

class Sampler {
public:
    struct CPULoad {
        double overall = 0;
        std::vector<double> cores;
    };
    struct NetTotals {
        std::uint64_t rx = 0;
        std::uint64_t tx = 0;
    };
    struct Mount {
        std::string device;
        std::string path;
        std::string type;
    };

    // Reads /proc under root; volumes are measured by `space` at root + mount path
    // (statVolume when none is given). Takes the first baselines at once; a sample too soon
    // after them to hold a tick shows the figures since boot and keeps the baseline.
    Sampler(std::filesystem::path root, const zent::Clock& clock, VolumeSpaceReader space = {});

    SysSnapshot sample();

    CPULoad cpuSample();
    std::pair<std::int64_t, std::int64_t> memory() const;  // used, total
    std::pair<std::int64_t, std::int64_t> swap() const;    // used, total
    std::vector<DiskInfo> disks();
    bool isDiskImage(const Mount& mount);
    // The file system's label, else the device's model for the system disk, else the mount's
    // last path component ("/" for the system disk).
    std::string diskName(const Mount& mount) const;
    std::optional<NetTotals> netTotals() const;
    std::int64_t uptime() const;

private:
    // Per logical CPU: [user, system, idle, nice] in clock ticks.
    using Ticks = std::array<std::uint64_t, 4>;
    struct NetReading {
        NetTotals totals;
        std::int64_t atMs = 0;
    };

    std::optional<std::vector<Ticks>> readTicks() const;
    std::vector<Mount> mounts() const;

    std::filesystem::path root_;
    const zent::Clock& clock_;
    VolumeSpaceReader space_;
    std::vector<Ticks> prevTicks_;
    std::optional<NetReading> prevNet_;
    std::map<std::string, bool> diskImageCache_;
};

}  // namespace sysmon
