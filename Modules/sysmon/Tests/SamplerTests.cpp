/*
 * Drives the sampler over a fixture tree and a hand-moved clock, so that each figure can be worked
 * out from the tables. CPU load and network rates are differences: the constructor reads the first
 * counters, and a test then rewrites the proc file, advances the clock where time matters, and
 * samples. The tree must therefore be ready before the sampler is made, and changed only
 * afterwards. Memory, disks and uptime are read afresh on each call and need no earlier sample.
 */
#include "sysmon/Core/Sampler.h"

#include "FixtureTree.h"

#include <gtest/gtest.h>

#include <map>

namespace sysmon {
namespace {

using testing::FixtureTree;

constexpr std::int64_t GiB = 1024LL * 1024 * 1024;
using Bytes = std::pair<std::int64_t, std::int64_t>;  // used, total

// Volumes measured from a table instead of statvfs, keyed by the mount path under the root.
constexpr std::int64_t KiB = 1024;

// The root and the table are captured by value, so the reader may outlive the arguments. The root
// itself has the key ".", and a path not in the table gives nothing, as a volume that cannot be
// measured would.
VolumeSpaceReader volumes(const std::filesystem::path& root, std::map<std::string, VolumeSpace> table) {
    return [root, table](const std::filesystem::path& path) -> std::optional<VolumeSpace> {
        auto it = table.find(path.lexically_relative(root).string());
        return it == table.end() ? std::nullopt : std::optional(it->second);
    };
}

TEST(Pct, RoundsHalvesAwayFromZeroAndClamps) {
    // 1 of 200 is 0.5 % and rounds up to 1, while 1 of 201 falls just short and gives 0. Results
    // are held within 0 to 100, and a total of zero gives 0 instead of a division by zero.
    struct Case {
        std::int64_t part, total, expected;
    } cases[] = {{5, 0, 0}, {1, 2, 50}, {1, 200, 1}, {1, 201, 0}, {300, 200, 100}, {-5, 10, 0}, {0, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(pct(c.part, c.total), c.expected) << c.part << "/" << c.total;
}

TEST(SamplerCPU, TheFirstSampleMeasuresSinceCreationWeightingCoresByTheirTicks) {
    FixtureTree tree("machine");
    zent::ManualClock clock(1'000'000);
    Sampler sampler(tree.root(), clock);
    // cpu0: 80 of 100 ticks busy (system time includes irq and softirq); cpu1: 10 of 300.
    tree.put("proc/stat",
             "cpu  0 0 0 0\ncpu0 1060 0 260 5020 100 15 15 0 0 0\ncpu1 3010 100 750 15290 400 40 40 0 0 0\n");
    // The table's summary "cpu" line is all zeros, so the overall load can only come from adding
    // up the cores.
    Sampler::CPULoad load = sampler.cpuSample();
    ASSERT_EQ(load.cores.size(), 2u);
    EXPECT_DOUBLE_EQ(load.cores[0], 80.0);
    EXPECT_NEAR(load.cores[1], 100.0 / 30.0, 1e-9);
    // 90 of 400 ticks: not the mean of the two cores.
    EXPECT_DOUBLE_EQ(load.overall, 22.5);
}

// The first snapshot may be asked for right after start: with no tick since the baseline it
// shows the load since boot, and the baseline stays for the next one.
TEST(SamplerCPU, ASampleWithNoTickSinceTheBaselineShowsTheLoadSinceBoot) {
    FixtureTree tree("machine");
    zent::ManualClock clock;
    Sampler sampler(tree.root(), clock);
    Sampler::CPULoad first = sampler.cpuSample();  // the fixture's counters, unchanged
    ASSERT_EQ(first.cores.size(), 2u);
    // cpu0: 1000 user + 250 system + 20 irq of 6370 ticks; cpu1: 3000 + 100 nice + 750 + 80 of 19330.
    EXPECT_NEAR(first.cores[0], 1270.0 / 6370.0 * 100.0, 1e-9);
    EXPECT_NEAR(first.cores[1], 3930.0 / 19330.0 * 100.0, 1e-9);
    EXPECT_GT(first.overall, 0.0);
    // Against the baseline cpu0 gains 10 user and 90 idle ticks, which is 10 %, and cpu1 gains
    // idle ticks only. Had the first sample cleared the baseline, cpu0 would show 1280 of 6470
    // ticks, about 20 %.
    tree.put("proc/stat", "cpu0 1010 0 250 5090 100 10 10 0 0 0\ncpu1 3000 100 750 15100 400 40 40 0 0 0\n");
    EXPECT_EQ(sampler.cpuSample().cores, (std::vector<double>{10.0, 0.0})) << "measured from the start's baseline";
}

TEST(SamplerCPU, AChangedProcessorCountGivesZerosOnceAndAWrappedCounterItsTrueDelta) {
    FixtureTree tree("machine");
    zent::ManualClock clock;
    Sampler sampler(tree.root(), clock);
    // The fixture has two processors and this table three, so there are no pairs to subtract. The
    // sample reports zeros and its counters become the new baseline. The first counter is set 6
    // below 2^64, ready to wrap.
    tree.put("proc/stat", "cpu0 18446744073709551610 0 0 100 0 0 0 0 0 0\n"
                          "cpu1 0 0 0 100 0 0 0 0 0 0\ncpu2 0 0 0 100 0 0 0 0 0 0\n");
    Sampler::CPULoad changed = sampler.cpuSample();
    EXPECT_EQ(changed.cores, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(changed.overall, 0.0);

    // cpu0's user counter goes from 2^64 - 6 to 4, which unsigned subtraction makes 10. With 10
    // idle ticks that is 50 %. Over all cores 20 of 40 ticks are busy.
    tree.put("proc/stat", "cpu0 4 0 0 110 0 0 0 0 0 0\ncpu1 0 0 0 110 0 0 0 0 0 0\ncpu2 10 0 0 100 0 0 0 0 0 0\n");
    Sampler::CPULoad next = sampler.cpuSample();
    EXPECT_EQ(next.cores, (std::vector<double>{50, 0, 100}));
    EXPECT_DOUBLE_EQ(next.overall, 50.0);
}

TEST(SamplerCPU, AnUnreadableTableGivesNothingAndKeepsTheBaseline) {
    FixtureTree tree("machine");
    zent::ManualClock clock;
    Sampler sampler(tree.root(), clock);
    tree.remove("proc/stat");
    Sampler::CPULoad missing = sampler.cpuSample();
    EXPECT_TRUE(missing.cores.empty());
    EXPECT_EQ(missing.overall, 0.0);

    // Measured from the counters read at construction: cpu0 gains 100 user, 10 system and 20 idle
    // ticks, so 110 of 130 are busy. If the failed read had replaced the baseline, this sample
    // could not give these figures.
    tree.put("proc/stat", "cpu0 1100 0 260 5020 100 10 10 0 0 0\ncpu1 3000 100 750 15400 400 40 40 0 0 0\n");
    Sampler::CPULoad back = sampler.cpuSample();
    ASSERT_EQ(back.cores.size(), 2u);
    EXPECT_DOUBLE_EQ(back.cores[0], 100.0 * 110 / 130);
    EXPECT_DOUBLE_EQ(back.cores[1], 0.0);
}

TEST(SamplerMemory, UsedIsWhatApplicationsHoldWithAnOlderKernelFallback) {
    FixtureTree tree("machine");
    zent::ManualClock clock;
    Sampler sampler(tree.root(), clock);
    EXPECT_EQ(sampler.memory(), Bytes(10240000LL * 1024, 16384000LL * 1024));
    EXPECT_EQ(sampler.swap(), Bytes(524288LL * 1024, 2097152LL * 1024));
    EXPECT_EQ(sampler.sample().memPercent, 63);  // 62.5 rounds away from zero

    // There is no MemAvailable line here, so used is the total less free, buffers and cached: 1000
    // - 100 - 50 - 250 = 600. The missing swap lines count as zero.
    tree.put("proc/meminfo", "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n");
    EXPECT_EQ(sampler.memory(), Bytes(600LL * 1024, 1000LL * 1024));
    EXPECT_EQ(sampler.swap(), Bytes(0, 0));

    tree.remove("proc/meminfo");
    EXPECT_EQ(sampler.memory(), Bytes(0, 0));
}

TEST(SamplerNetwork, RatesCountWiredAndWirelessPortsOverAtLeastFiftyMilliseconds) {
    FixtureTree tree("machine");
    zent::ManualClock clock(5'000);
    Sampler sampler(tree.root(), clock);
    // Received bytes are the first number after the interface name and sent bytes the ninth.
    // Loopback and docker0 carry huge counters so that counting either by mistake would show at
    // once.
    auto devWith = [](std::uint64_t enRx, std::uint64_t enTx) {
        return "Inter-|\n face |\n    lo: 999999999 0 0 0 0 0 0 0 999999999 0 0 0 0 0 0 0\n"
               "enp3s0: " + std::to_string(enRx) + " 0 0 0 0 0 0 0 " + std::to_string(enTx) + " 0 0 0 0 0 0 0\n"
               "wlp2s0: 500000 0 0 0 0 0 0 0 100000 0 0 0 0 0 0 0\n"
               "docker0: 99999999 0 0 0 0 0 0 0 99999999 0 0 0 0 0 0 0\n";
    };
    ASSERT_EQ(sampler.netTotals()->rx, 1'500'000u);
    ASSERT_EQ(sampler.netTotals()->tx, 300'000u);

    clock.advance(2000);
    // Both ports together go from 1,500,000 to 1,700,000 received bytes, which is 200,000 over two
    // seconds. The sent total stays at 300,000.
    tree.put("proc/net/dev", devWith(1'200'000, 200'000));
    SysSnapshot first = sampler.sample();
    EXPECT_DOUBLE_EQ(first.netRx, 100'000);
    EXPECT_DOUBLE_EQ(first.netTx, 0);

    // Ten milliseconds later: divided by 0.05 s, not by 0.01 s.
    clock.advance(10);
    tree.put("proc/net/dev", devWith(1'201'000, 150'000));
    // 1,000 more bytes over the 0.05 s floor make 20,000 a second; the real 0.01 s would have
    // shown a spike of 100,000.
    SysSnapshot close = sampler.sample();
    EXPECT_DOUBLE_EQ(close.netRx, 20'000);
    EXPECT_DOUBLE_EQ(close.netTx, 0);  // the counter went down: an interface was reset
}

TEST(SamplerNetwork, AnUnreadableTableLeavesNoBaselineBehind) {
    FixtureTree tree("machine");
    zent::ManualClock clock;
    Sampler sampler(tree.root(), clock);
    tree.remove("proc/net/dev");
    clock.advance(1000);
    // Unlike the CPU counters, the network baseline is dropped when a read fails. The next
    // readable table only sets a new one, so rates return with the sample after that.
    EXPECT_EQ(sampler.sample().netRx, 0);
    // The lines "x" and "y" take the place of the table's two heading lines, which are passed
    // over.
    tree.put("proc/net/dev", "x\ny\nenp3s0: 7000000 0 0 0 0 0 0 0 7000000 0 0 0 0 0 0 0\n");
    clock.advance(1000);
    SysSnapshot back = sampler.sample();
    EXPECT_EQ(back.netRx, 0);  // not the whole counter as one second's traffic
    clock.advance(1000);
    tree.put("proc/net/dev", "x\ny\nenp3s0: 7001000 0 0 0 0 0 0 0 7000000 0 0 0 0 0 0 0\n");
    EXPECT_DOUBLE_EQ(sampler.sample().netRx, 1000);
}

TEST(SamplerDisks, ListsRealDisksOnceEachWithTheirLinuxNamesAndDfFigures) {
    FixtureTree tree("machine");
    // Only three of these mounts should be listed. Loop devices, memory and overlay file systems
    // and network shares are left out before being measured, the second mount of sdb1 is a repeat,
    // and the volume without any size is dropped after measuring. The mount table writes a space
    // as \040.
    tree.put("proc/self/mounts",
             "sysfs /sys sysfs rw 0 0\n"
             "/dev/nvme0n1p2 / ext4 rw,relatime 0 0\n"
             "tmpfs /run tmpfs rw 0 0\n"
             "/dev/nvme0n1p3 /home ext4 rw,relatime 0 0\n"
             "/dev/loop0 /media/ann/Installer iso9660 ro 0 0\n"
             "/dev/sdb1 /media/ann/USB\\040Stick vfat rw 0 0\n"
             "/dev/sdb1 /mnt/stick-again vfat rw 0 0\n"
             "/dev/sdc1 /media/ann/Empty vfat rw 0 0\n"
             "tmpfs /mnt/scratch tmpfs rw 0 0\n"
             "overlay /mnt/layer overlay rw 0 0\n"
             "/dev/loop1 /mnt/snap squashfs ro 0 0\n"
             "nas:/export /mnt/nas nfs4 rw 0 0\n"
             "//nas/share /media/ann/share cifs rw 0 0\n");
    // Creating a file and removing it leaves its directory behind, which create_symlink needs and
    // does not make itself. Label links write a space as \x20, unlike the mount table.
    tree.put("dev/disk/by-label/placeholder", "");
    std::filesystem::remove(tree.root() / "dev/disk/by-label/placeholder");
    std::filesystem::create_symlink("../../sdb1", tree.root() / "dev/disk/by-label/KINGSTON\\x20USB");
    tree.put("sys/class/block/nvme0n1/device/model", "Samsung SSD 980 PRO 1TB                 \n");

    std::vector<std::string> measured;
    zent::ManualClock clock;
    // The third figure is the free space including blocks reserved for root, and used is the total
    // less that. Where it is left out, the available space serves: 1000 - 999 GiB gives 1 GiB
    // used.
    auto table = volumes(tree.root(), {
                                          // df: 264212084 1K-blocks, 18317008 used, 82020180 available, 19%
                                          {".", {264212084 * KiB, 82020180 * KiB, (264212084 - 18317008) * KiB}},
                                          {"home", {1000 * GiB, 999 * GiB}},
                                          {"media/ann/USB Stick", {64 * GiB, 16 * GiB}},
                                          {"mnt/stick-again", {64 * GiB, 16 * GiB}},
                                          {"media/ann/Empty", {0, 0}},
                                      });
    // The wrapper notes each path it is asked for, since measuring a mount that should be skipped
    // could go unseen in the result. It holds references to locals, which are declared first and
    // so outlive the sampler.
    Sampler sampler(tree.root(), clock, [&](const std::filesystem::path& path) {
        measured.push_back(path.lexically_relative(tree.root()).string());
        return table(path);
    });
    std::vector<DiskInfo> disks = sampler.disks();
    // The model names only the system disk, with its padding trimmed; /home lies on the same drive
    // but takes the last part of its mount path. A volume label comes before that part, as the USB
    // stick shows.
    std::vector<DiskInfo> expected = {
        {"Samsung SSD 980 PRO 1TB", "/", 264212084 * KiB, 18317008 * KiB, 19},
        {"home", "/home", 1000 * GiB, 1 * GiB, 1},
        {"KINGSTON USB", "/media/ann/USB Stick", 64 * GiB, 48 * GiB, 75},
    };
    EXPECT_EQ(disks, expected);
    for (const std::string& path : measured)
        EXPECT_TRUE(path == "." || path == "home" || path.starts_with("media/ann/USB") || path == "media/ann/Empty")
            << path << " should never have been measured";

    // Without a model either, the system disk is named by its mount point.
    tree.remove("sys/class/block/nvme0n1/device/model");
    EXPECT_EQ(sampler.disks().front().name, "/");
}

TEST(SamplerDisks, DfUseRoundsUp) {
    // The share is used / (used + available), rounded up: 18317008 of 100337188 is 18.3 % and
    // gives 19. Even 1 of 1000 shows as 1, where pct would give 0. With both at zero there is
    // nothing to divide by, and the result is 0.
    EXPECT_EQ(diskPct(18317008, 82020180), 19);
    EXPECT_EQ(diskPct(0, 10), 0);
    EXPECT_EQ(diskPct(1, 999), 1);
    EXPECT_EQ(diskPct(5, 0), 100);
    EXPECT_EQ(diskPct(0, 0), 0);
}

TEST(SamplerUptime, WholeSecondsSinceBootOrZero) {
    FixtureTree tree("machine");
    zent::ManualClock clock;
    Sampler sampler(tree.root(), clock);
    EXPECT_EQ(sampler.uptime(), 86461);
    tree.remove("proc/uptime");
    // An unreadable file gives zero, not an error.
    EXPECT_EQ(sampler.uptime(), 0);
}

}  // namespace
}  // namespace sysmon
