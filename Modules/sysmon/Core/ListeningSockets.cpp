/*
 * Finds out which process listens where by joining two views under /proc. The kernel's socket
 * tables give the address, port and inode of a listening socket, and the links in a process's fd
 * folder give the inodes it holds, so the inode is the key that matches them. Both public
 * functions read the tables first and then walk descriptors, one for a single pid and the other
 * for all numeric folders of proc. Nothing is kept between calls, and what cannot be read is
 * skipped without an error.
 */
#include "sysmon/Core/ListeningSockets.h"

#include "sysmon/Core/SystemFiles.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace sysmon {
namespace {

constexpr std::string_view listenState = "0A";

struct LocalAddress {
    std::string family;
    std::string addr;
    std::int64_t port = 0;
};

// The whole text must be hexadecimal: an empty text, a stray character or a value above 32 bits
// gives none.
std::optional<std::uint32_t> hexWord(std::string_view text) {
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The tables print each 32-bit word of the address as the host reads it from memory, so
// copying the parsed word back into memory restores the address bytes.
std::optional<std::string> formatAddress(std::string_view hex, bool v6) {
    const std::size_t words = v6 ? 4 : 1;
    if (hex.size() != words * 8) return std::nullopt;
    unsigned char bytes[16] = {};
    for (std::size_t i = 0; i < words; ++i) {
        std::optional<std::uint32_t> word = hexWord(hex.substr(i * 8, 8));
        if (!word) return std::nullopt;
        std::memcpy(bytes + i * 4, &*word, 4);
    }
    if (std::all_of(bytes, bytes + words * 4, [](unsigned char b) { return b == 0; })) return "*";
    char text[INET6_ADDRSTRLEN] = {};
    if (::inet_ntop(v6 ? AF_INET6 : AF_INET, bytes, text, sizeof text) == nullptr) return std::nullopt;
    return v6 ? "[" + std::string(text) + "]" : std::string(text);
}

void readTable(const std::filesystem::path& file, bool v6, std::map<std::uint64_t, LocalAddress>& out) {
    std::optional<std::string> text = readSystemFile(file);
    if (!text) return;
    std::string_view rest = *text;
    bool header = true;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (std::exchange(header, false)) continue;
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
        std::vector<std::string_view> f = splitFields(line);
        // The inode is read from f[9], hence at least ten fields.
        if (f.size() < 10 || f[3] != listenState) continue;
        std::size_t colon = f[1].find(':');
        if (colon == std::string_view::npos) continue;
        std::optional<std::string> addr = formatAddress(f[1].substr(0, colon), v6);
        // The port is hexadecimal too, but in plain reading order: 1F90 is 8080.
        std::optional<std::uint32_t> port = hexWord(f[1].substr(colon + 1));
        std::uint64_t inode = 0;
        auto [p, error] = std::from_chars(f[9].data(), f[9].data() + f[9].size(), inode);
        if (!addr || !port || error != std::errc() || inode == 0) continue;
        out[inode] = LocalAddress{v6 ? "IPv6" : "IPv4", *addr, static_cast<std::int64_t>(*port)};
    }
}

// Numeric entries of a folder (pids, descriptors), ascending; nothing when it cannot be read.
std::vector<std::int32_t> numericEntries(const std::filesystem::path& folder) {
    std::vector<std::int32_t> numbers;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    // Processes and descriptors can vanish during the walk. The error_code form of increment ends
    // the loop instead of throwing, and the numbers found so far are kept.
    for (; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        std::int32_t n = 0;
        auto [p, failed] = std::from_chars(name.data(), name.data() + name.size(), n);
        if (failed == std::errc() && p == name.data() + name.size() && n >= 0) numbers.push_back(n);
    }
    // Directory order is unspecified; sorting gives the promised order by pid and then by
    // descriptor.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::optional<std::uint64_t> socketInode(const std::filesystem::path& link) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(link, error).string();
    if (error || !target.starts_with("socket:[") || !target.ends_with("]")) return std::nullopt;
    // For "socket:[12345]", 14 characters, this skips 8 and keeps 14 - 9 = 5 digits. The two tests
    // above guarantee at least 9 characters, so the length cannot wrap below zero.
    std::string_view digits(target.data() + 8, target.size() - 9);
    std::uint64_t inode = 0;
    auto [p, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
    if (failed != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
    return inode;
}

std::map<std::uint64_t, LocalAddress> listeningTable(const std::filesystem::path& root) {
    std::map<std::uint64_t, LocalAddress> listening;
    readTable(root / "proc/net/tcp", false, listening);
    readTable(root / "proc/net/tcp6", true, listening);
    return listening;
}

}  // namespace

// False also when the process has ended or its fd folder may not be read.
bool holdsListeningSocket(const std::filesystem::path& root, std::int32_t pid) {
    const std::map<std::uint64_t, LocalAddress> listening = listeningTable(root);
    const std::filesystem::path fds = root / "proc" / std::to_string(pid) / "fd";
    for (std::int32_t fd : numericEntries(fds)) {
        std::optional<std::uint64_t> inode = socketInode(fds / std::to_string(fd));
        if (inode && listening.contains(*inode)) return true;
    }
    return false;
}

std::vector<ListeningSocket> listeningSockets(const std::filesystem::path& root) {
    const std::map<std::uint64_t, LocalAddress> listening = listeningTable(root);
    std::vector<ListeningSocket> sockets;
    // With no listening socket there is nothing to match, which saves the walk over all processes.
    if (listening.empty()) return sockets;

    for (std::int32_t pid : numericEntries(root / "proc")) {
        const std::filesystem::path process = root / "proc" / std::to_string(pid);
        // Read at the first match and reused for the process's other sockets, so processes that do
        // not listen cost no read of comm. An unreadable name becomes "", which still counts as
        // read.
        std::optional<std::string> command;
        for (std::int32_t fd : numericEntries(process / "fd")) {
            std::optional<std::uint64_t> inode = socketInode(process / "fd" / std::to_string(fd));
            if (!inode) continue;
            auto found = listening.find(*inode);
            if (found == listening.end()) continue;
            if (!command) {
                command = readSystemFile(process / "comm").value_or("");
                if (command->ends_with('\n')) command->pop_back();
            }
            // A socket shared by several processes, as after a fork, is listed once for each of
            // them.
            sockets.push_back({pid, *command, found->second.family, found->second.addr, found->second.port});
        }
    }
    return sockets;
}

}  // namespace sysmon
