/*
 * Turns listening sockets into a list of ports and ends the processes behind them. Without extra
 * rights, list goes from listeningSockets through collect to fillCommands; with administrator
 * rights the helper prints fieldText, and parse rebuilds the entries from its output. Both ways
 * drop duplicates and sort by port. Ending a process goes through end, which asks mayEnd before it
 * sends a signal; killRoot hands the pid to the helper, which makes the same call under its own
 * rights.
 */
#include "sysmon/Core/Ports.h"

#include "sysmon/Core/SystemFiles.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <set>
#include <thread>

namespace sysmon::Ports {
namespace {

// Accepts the text only when it is a number from end to end. A signed T also takes a leading
// minus, so callers that want digits alone must check for that first.
template <class T>
std::optional<T> decimal(std::string_view text) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string trimSpacesAndTabs(std::string_view text) {
    std::size_t from = text.find_first_not_of(" \t");
    if (from == std::string_view::npos) return {};
    std::size_t to = text.find_last_not_of(" \t");
    return std::string(text.substr(from, to - from + 1));
}

// A process chooses its own name, line breaks included; one must never read as a field of
// the listing that a privileged helper prints.
std::string withoutControls(std::string_view text) {
    std::string out(text);
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
    // negative and count as controls. A name "a", line feed, "n*:80" comes out as "a?n*:80" and
    // stays on its c line.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

// Through syscall(): glibc 2.36 declares the wrappers without C linkage for C++.
int pidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}
int pidfdSignal(int handle, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0));
}

void addEntry(std::vector<PortEntry>& list, std::set<std::string>& seen, PortEntry entry) {
    if (seen.insert(entry.identity()).second) list.push_back(std::move(entry));
}

void sortByPort(std::vector<PortEntry>& list) {
    std::stable_sort(list.begin(), list.end(), [](const PortEntry& a, const PortEntry& b) { return a.port < b.port; });
}

}  // namespace

std::vector<PortEntry> collect(const std::vector<ListeningSocket>& sockets) {
    std::vector<PortEntry> list;
    std::set<std::string> seen;
    // The command goes in twice, as the short name and as the provisional cmd that fillCommands
    // may replace.
    for (const ListeningSocket& s : sockets) addEntry(list, seen, {s.port, s.addr, s.pid, s.command, s.command, s.family});
    sortByPort(list);
    return list;
}

std::string fieldText(const std::vector<ListeningSocket>& sockets) {
    std::string text;
    // The pid, command and family are repeated for each socket, so every n line follows its own
    // complete set of fields.
    for (const ListeningSocket& s : sockets) {
        text += "p" + std::to_string(s.pid) + "\n";
        text += "c" + withoutControls(s.command) + "\n";
        text += "t" + s.family + "\n";
        text += "n" + s.addr + ":" + std::to_string(s.port) + "\n";
    }
    return text;
}

// The p, c and t lines only set the current values; an n line makes an entry from them. The values
// stay in force until replaced, so several n lines may follow one p line. Lines with other tags
// are passed over.
std::vector<PortEntry> parse(std::string_view text) {
    std::vector<PortEntry> list;
    std::set<std::string> seen;
    std::int32_t pid = 0;
    std::string command, family;
    while (!text.empty()) {
        std::size_t end = text.find_first_of("\n\r\v\f");
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty()) continue;
        const char tag = line.front();
        std::string_view rest = line.substr(1);
        if (tag == 'p') {
            // An unreadable pid becomes 0, which mayEnd, end and killRoot refuse, rather than
            // leaving the previous process's pid in force.
            pid = decimal<std::int32_t>(rest).value_or(0);
        } else if (tag == 'c') {
            command = rest;
        } else if (tag == 't') {
            family = rest;
        } else if (tag == 'n') {
            // The last colon separates the port, because IPv6 addresses contain colons:
            // "[::1]:631" gives "[::1]" and 631.
            std::size_t colon = rest.rfind(':');
            if (colon == std::string_view::npos) continue;
            std::string_view portText = rest.substr(colon + 1);
            // Keeps out "-5", which the signed decimal would accept. An empty port passes here and
            // fails in decimal.
            if (portText.find_first_not_of("0123456789") != std::string_view::npos) continue;
            std::optional<std::int64_t> port = decimal<std::int64_t>(portText);
            if (!port) continue;
            addEntry(list, seen, {*port, std::string(rest.substr(0, colon)), pid, command, command, family});
        }
    }
    sortByPort(list);
    return list;
}

void fillCommands(const std::filesystem::path& root, std::vector<PortEntry>& entries) {
    std::map<std::int32_t, std::string> commands;
    for (const PortEntry& entry : entries) {
        // Each pid's file is read once, however many ports the process has.
        if (commands.count(entry.pid)) continue;
        std::string line = readSystemFile(root / "proc" / std::to_string(entry.pid) / "cmdline").value_or("");
        // The arguments are separated, and ended, by NUL bytes.
        std::replace(line.begin(), line.end(), '\0', ' ');
        commands[entry.pid] = trimSpacesAndTabs(line);
    }
    for (PortEntry& entry : entries) {
        const std::string& line = commands[entry.pid];
        // An empty or unreadable command line leaves the short name in place.
        if (!line.empty()) entry.cmd = line;
    }
}

std::vector<PortEntry> list(const std::filesystem::path& root) {
    std::vector<PortEntry> entries = collect(listeningSockets(root));
    fillCommands(root, entries);
    return entries;
}

std::vector<PortEntry> listRoot(const std::filesystem::path& root, const Elevation& elevation) {
    std::optional<std::string> text = elevation.run({"list"});
    if (!text) return {};
    std::vector<PortEntry> entries = parse(*text);
    // The helper's listing carries only short names; the full command lines are read here, with
    // this process's own rights.
    fillCommands(root, entries);
    return entries;
}

bool mayEnd(const std::filesystem::path& root, std::int32_t pid) {
    if (pid < 2 || pid == ::getpid() || pid == ::getppid()) return false;
    // Kernel threads hold no sockets of their own, but their pids must never be signalled.
    const std::string stat = readSystemFile(root / "proc" / std::to_string(pid) / "stat").value_or("");
    // The name stands in parentheses and may itself contain blanks and ")", so fields are counted
    // from the last ")". After it come state, parent, group, session, terminal, terminal group and
    // flags, which makes the flags fields[6].
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    std::vector<std::string_view> fields = splitFields(std::string_view(stat).substr(close + 1));
    constexpr unsigned long kernelThread = 0x00200000;  // PF_KTHREAD
    // Flags that cannot be parsed count as those of a kernel thread, so doubt leads to refusal.
    if (fields.size() < 7 || decimal<unsigned long>(fields[6]).value_or(kernelThread) & kernelThread) return false;
    return holdsListeningSocket(root, pid);
}

namespace {

// Waits until the process behind the handle has ended; true when it did within `wait`.
bool endsWithin(int handle, std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd watch{handle, POLLIN, 0};
        // A negative time-out would make poll wait forever; once the deadline has passed, 0 makes
        // it a single look.
        const int ready = ::poll(&watch, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        // A process handle becomes readable when its process ends. An interrupted wait starts
        // again with only the time left until the deadline.
        if (ready >= 0 || errno != EINTR) return ready > 0;
    }
}

// The signals go through a process handle taken before the check: should the pid be reused
// after the check, the handle still names the process that was checked.
bool end(std::int32_t pid, std::chrono::milliseconds grace, bool politeFirst) {
    if (pid < 2) return false;
    const int handle = pidfdOpen(pid);
    if (handle < 0) {
        // Only a kernel without the call leads to signalling by number; any other failure, such as
        // a pid that no longer exists, ends here.
        if (errno != ENOSYS || !mayEnd("/", pid)) return false;
        // Kernels before 5.3: by number, the best there is.
        if (politeFirst && ::kill(pid, SIGTERM) != 0) return false;
        if (politeFirst) std::this_thread::sleep_for(grace);
        // Signal 0 sends nothing and only tests the pid, so SIGKILL is skipped when SIGTERM was
        // enough.
        if (::kill(pid, 0) == 0 && ::kill(pid, SIGKILL) != 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return ::kill(pid, 0) != 0;
    }
    bool gone = false;
    if (mayEnd("/", pid)) {
        // SIGKILL follows both when SIGTERM could not be sent and when the grace period ran out.
        if (politeFirst && pidfdSignal(handle, SIGTERM) == 0 && endsWithin(handle, grace)) {
            gone = true;
        } else if (pidfdSignal(handle, SIGKILL) == 0) {
            gone = endsWithin(handle, std::chrono::seconds(2));
        }
    }
    ::close(handle);
    return gone;
}

}  // namespace

bool kill(std::int32_t pid, std::chrono::milliseconds grace) { return end(pid, grace, true); }

bool killNow(std::int32_t pid) { return end(pid, std::chrono::milliseconds(0), false); }

bool killRoot(std::int32_t pid, const Elevation& elevation) {
    // The helper cannot tell who asked: this process and its parent are refused here.
    if (pid < 2 || pid == ::getpid() || pid == ::getppid()) return false;
    // The helper's kill prints nothing on success, so an empty output still means success; what
    // counts is that there is a value at all.
    return elevation.run({"kill", std::to_string(pid)}).has_value();
}

}  // namespace sysmon::Ports
