#include "sysmon/Core/Sampler.h"

#include "sysmon/Core/SystemFiles.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <string_view>

namespace sysmon {
namespace {

template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

template <class F>
void forEachLine(std::string_view text, F&& f) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        f(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// The mount table writes blanks, tabs, line feeds and backslashes in paths as octal escapes.
std::string unescapeMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            std::string_view digits = field.substr(i + 1, 3);
            bool octal = digits.size() == 3;
            for (char c : digits) octal = octal && c >= '0' && c <= '7';
            if (octal) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The volumes a user thinks of as disks: the system, a separate home, and removable media.
bool isUserVolume(const std::string& path) {
    return path == "/" || path == "/home" || path.starts_with("/media/") || path.starts_with("/run/media/") ||
           path.starts_with("/mnt/");
}

// A file system on a block device of this machine. Memory-backed, layered and image file
// systems are no disks, and a network share is never even measured: a server that does not
// answer would hang the measurement, and the snapshot with it.
bool isBlockDeviceFileSystem(const Sampler::Mount& mount) {
    static const std::set<std::string, std::less<>> notDisks = {"tmpfs", "devtmpfs", "ramfs", "overlay", "squashfs",
                                                                "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "fuse.sshfs"};
    if (notDisks.contains(mount.type)) return false;
    // ZFS names its datasets by pool, not by device.
    return mount.device.starts_with("/dev/") || mount.type == "zfs";
}

// udev writes blanks and other bytes of a label as "\xNN" in the link names under by-label.
std::string decodeLabel(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            unsigned value = 0;
            auto [end, error] = std::from_chars(name.data() + i + 2, name.data() + i + 4, value, 16);
            if (error == std::errc() && end == name.data() + i + 4) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

std::string trimmed(std::string text) {
    const auto from = text.find_first_not_of(" \t\n");
    if (from == std::string::npos) return {};
    return text.substr(from, text.find_last_not_of(" \t\n") - from + 1);
}

// Wired and wireless ports; loopback, bridges, tunnels and container links are not traffic
// the user thinks of as the machine's.
bool isCountedInterface(std::string_view name) {
    return name.starts_with("en") || name.starts_with("eth") || name.starts_with("wl");
}

}  // namespace

std::optional<VolumeSpace> statVolume(const std::filesystem::path& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    auto unit = static_cast<std::int64_t>(info.f_frsize ? info.f_frsize : info.f_bsize);
    return VolumeSpace{static_cast<std::int64_t>(info.f_blocks) * unit, static_cast<std::int64_t>(info.f_bavail) * unit,
                       static_cast<std::int64_t>(info.f_bfree) * unit};
}

std::int64_t diskPct(std::int64_t used, std::int64_t available) {
    const std::int64_t whole = used + available;
    if (whole <= 0 || used <= 0) return 0;
    return std::min<std::int64_t>((used * 100 + whole - 1) / whole, 100);
}

std::int64_t pct(std::int64_t part, std::int64_t total) {
    if (total == 0) return 0;
    double value = std::round(static_cast<double>(part) / static_cast<double>(total) * 100.0);
    if (value < 0) return 0;
    if (value > 100) return 100;
    return static_cast<std::int64_t>(value);
}

Sampler::Sampler(std::filesystem::path root, const zent::Clock& clock, VolumeSpaceReader space)
    : root_(std::move(root)), clock_(clock), space_(std::move(space)) {
    if (!space_) space_ = statVolume;
    cpuSample();
    if (auto totals = netTotals()) prevNet_ = NetReading{*totals, clock_.nowMs()};
}

SysSnapshot Sampler::sample() {
    SysSnapshot s;
    CPULoad load = cpuSample();
    s.cpu = load.overall;
    s.cores = std::move(load.cores);
    std::tie(s.memUsed, s.memTotal) = memory();
    s.memPercent = pct(s.memUsed, s.memTotal);
    std::tie(s.swapUsed, s.swapTotal) = swap();
    s.disks = disks();

    std::optional<NetTotals> totals = netTotals();
    const std::int64_t now = clock_.nowMs();
    if (totals && prevNet_) {
        // Readings a few milliseconds apart would turn one packet into an absurd rate.
        double dt = std::max(static_cast<double>(now - prevNet_->atMs) / 1000.0, 0.05);
        // A counter that went down belongs to an interface that was reset: no rate this time.
        auto rate = [dt](std::uint64_t current, std::uint64_t previous) {
            return current < previous ? 0.0 : static_cast<double>(current - previous) / dt;
        };
        s.netRx = rate(totals->rx, prevNet_->totals.rx);
        s.netTx = rate(totals->tx, prevNet_->totals.tx);
    }
    // An unreadable table leaves no baseline, so the next reading starts afresh instead of
    // reporting the whole counter as one interval's traffic.
    if (totals) prevNet_ = NetReading{*totals, now};
    else prevNet_.reset();

    s.uptime = uptime();
    return s;
}

std::optional<std::vector<Sampler::Ticks>> Sampler::readTicks() const {
    std::optional<std::string> text = readSystemFile(root_ / "proc/stat");
    if (!text) return std::nullopt;
    std::vector<Ticks> cpus;
    forEachLine(*text, [&](std::string_view line) {
        // "cpuN user nice system idle iowait irq softirq steal ..."; the bare "cpu" line is the sum.
        if (!line.starts_with("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9') return;
        std::vector<std::string_view> f = splitFields(line);
        std::array<std::uint64_t, 8> v{};
        for (std::size_t i = 0; i < v.size(); ++i)
            if (i + 1 < f.size()) v[i] = number<std::uint64_t>(f[i + 1]).value_or(0);
        // Interrupt and stolen time keep the processor from the user's work: they count as busy.
        // Waiting for the disk is idle time.
        cpus.push_back(Ticks{v[0], v[2] + v[5] + v[6] + v[7], v[3] + v[4], v[1]});
    });
    if (cpus.empty()) return std::nullopt;
    return cpus;
}

Sampler::CPULoad Sampler::cpuSample() {
    std::optional<std::vector<Ticks>> ticks = readTicks();
    if (!ticks) return {};
    if (ticks->size() != prevTicks_.size()) {
        // Processors came or went: no common baseline for this one reading.
        prevTicks_ = std::move(*ticks);
        return CPULoad{0.0, std::vector<double>(prevTicks_.size(), 0.0)};
    }
    auto loadSince = [&ticks](const std::vector<Ticks>& since) {
        CPULoad load;
        std::uint64_t busySum = 0, totalSum = 0;
        for (std::size_t n = 0; n < ticks->size(); ++n) {
            // Unsigned subtraction: a counter that wrapped still gives its true small delta.
            std::uint64_t total = 0;
            std::array<std::uint64_t, 4> delta{};
            for (std::size_t k = 0; k < 4; ++k) {
                delta[k] = (*ticks)[n][k] - since[n][k];
                total += delta[k];
            }
            std::uint64_t busy = total - delta[2];
            load.cores.push_back(total == 0 ? 0.0 : static_cast<double>(busy) / static_cast<double>(total) * 100.0);
            busySum += busy;
            totalSum += total;
        }
        load.overall = totalSum == 0 ? 0.0 : static_cast<double>(busySum) / static_cast<double>(totalSum) * 100.0;
        return std::pair(load, totalSum);
    };
    auto [load, elapsed] = loadSince(prevTicks_);
    if (elapsed == 0) {
        // Asked for right after the baseline (the first snapshot, say): no tick has passed, and
        // "0 %" would be no figure at all. The load since boot stands in, and the baseline stays.
        return loadSince(std::vector<Ticks>(ticks->size(), Ticks{})).first;
    }
    prevTicks_ = std::move(*ticks);
    return load;
}

namespace {

// The kB figures of /proc/meminfo, in bytes.
std::map<std::string, std::int64_t, std::less<>> memInfo(const std::filesystem::path& root) {
    std::map<std::string, std::int64_t, std::less<>> values;
    std::optional<std::string> text = readSystemFile(root / "proc/meminfo");
    if (!text) return values;
    forEachLine(*text, [&](std::string_view line) {
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::vector<std::string_view> rest = splitFields(line.substr(colon + 1));
        if (rest.empty()) return;
        if (auto kb = number<std::int64_t>(rest[0])) values[std::string(line.substr(0, colon))] = *kb * 1024;
    });
    return values;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> Sampler::memory() const {
    auto info = memInfo(root_);
    auto field = [&](std::string_view key) -> std::optional<std::int64_t> {
        auto it = info.find(key);
        return it == info.end() ? std::nullopt : std::optional(it->second);
    };
    std::int64_t total = field("MemTotal").value_or(0);
    std::optional<std::int64_t> available = field("MemAvailable");
    // Kernels before 3.14 lack MemAvailable; free plus page cache is the old estimate.
    if (!available) {
        auto free = field("MemFree");
        if (!free) return {0, total};
        available = *free + field("Buffers").value_or(0) + field("Cached").value_or(0);
    }
    std::int64_t used = std::clamp<std::int64_t>(total - *available, 0, total);
    return {used, total};
}

std::pair<std::int64_t, std::int64_t> Sampler::swap() const {
    auto info = memInfo(root_);
    auto total = info.find("SwapTotal");
    auto free = info.find("SwapFree");
    if (total == info.end() || free == info.end()) return {0, 0};
    return {std::max<std::int64_t>(total->second - free->second, 0), total->second};
}

std::vector<Sampler::Mount> Sampler::mounts() const {
    std::vector<Mount> list;
    std::optional<std::string> text = readSystemFile(root_ / "proc/self/mounts");
    if (!text) return list;
    forEachLine(*text, [&](std::string_view line) {
        std::vector<std::string_view> f = splitFields(line);
        if (f.size() < 3) return;
        list.push_back({unescapeMountField(f[0]), unescapeMountField(f[1]), std::string(f[2])});
    });
    return list;
}

bool Sampler::isDiskImage(const Mount& mount) {
    auto cached = diskImageCache_.find(mount.path);
    if (cached != diskImageCache_.end()) return cached->second;
    // A mounted image file sits on a loop device.
    bool image = mount.device.starts_with("/dev/loop");
    diskImageCache_[mount.path] = image;
    return image;
}

std::vector<DiskInfo> Sampler::disks() {
    std::vector<DiskInfo> list;
    std::set<std::string> seen;
    for (const Mount& mount : mounts()) {
        if (!isUserVolume(mount.path) || !isBlockDeviceFileSystem(mount)) continue;
        if (mount.path != "/" && isDiskImage(mount)) continue;
        // The same device mounted twice (a bind mount) is one disk: listed once.
        if (!seen.insert(mount.device).second) continue;
        std::optional<VolumeSpace> space = space_(root_ / std::filesystem::path(mount.path).relative_path());
        if (!space || space->total < 1) continue;
        DiskInfo disk;
        disk.name = diskName(mount);
        disk.mount = mount.path;
        disk.total = space->total;
        // As df counts: the blocks in use, the administrator's reserve not counted as used.
        disk.used = std::max<std::int64_t>(space->total - space->free.value_or(space->available), 0);
        disk.percent = diskPct(disk.used, space->available);
        list.push_back(std::move(disk));
    }
    return list;
}

std::string Sampler::diskName(const Mount& mount) const {
    std::error_code error;
    // The device's own node: /dev/mapper/x and /dev/disk/by-... are links to it.
    const std::filesystem::path devicePath = root_ / std::filesystem::path(mount.device).relative_path();
    std::filesystem::path device = devicePath;
    if (std::filesystem::is_symlink(devicePath, error))
        device = (devicePath.parent_path() / std::filesystem::read_symlink(devicePath, error)).lexically_normal();
    const std::string node = device.filename().string();

    const std::filesystem::path labels = root_ / "dev/disk/by-label";
    std::filesystem::directory_iterator it(labels, error), end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        const std::filesystem::path target = std::filesystem::read_symlink(it->path(), linkError);
        if (!linkError && target.filename() == node) return decodeLabel(it->path().filename().string());
    }
    if (mount.path != "/") return std::filesystem::path(mount.path).filename().string();
    // A partition's model is its disk's: nvme0n1p2 and sda2 sit in nvme0n1 and sda.
    std::string disk = node;
    while (!disk.empty() && std::isdigit(static_cast<unsigned char>(disk.back()))) disk.pop_back();
    if (disk.size() > 1 && disk.back() == 'p' && std::isdigit(static_cast<unsigned char>(disk[disk.size() - 2]))) disk.pop_back();
    for (const std::string& name : {node, disk}) {
        std::string model = trimmed(readSystemFile(root_ / "sys/class/block" / name / "device/model").value_or(""));
        if (!model.empty()) return model;
    }
    return "/";
}

std::optional<Sampler::NetTotals> Sampler::netTotals() const {
    std::optional<std::string> text = readSystemFile(root_ / "proc/net/dev");
    if (!text) return std::nullopt;
    NetTotals sums;
    forEachLine(*text, [&](std::string_view line) {
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::vector<std::string_view> name = splitFields(line.substr(0, colon));
        if (name.size() != 1 || !isCountedInterface(name[0])) return;
        // Received bytes are the first column, sent bytes the ninth.
        std::vector<std::string_view> f = splitFields(line.substr(colon + 1));
        if (f.size() < 9) return;
        sums.rx += number<std::uint64_t>(f[0]).value_or(0);
        sums.tx += number<std::uint64_t>(f[8]).value_or(0);
    });
    return sums;
}

std::int64_t Sampler::uptime() const {
    std::optional<std::string> text = readSystemFile(root_ / "proc/uptime");
    if (!text) return 0;
    std::vector<std::string_view> f = splitFields(*text);
    if (f.empty()) return 0;
    std::string_view seconds = f[0].substr(0, f[0].find('.'));
    return number<std::int64_t>(seconds).value_or(0);
}

}  // namespace sysmon
