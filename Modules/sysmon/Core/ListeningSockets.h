#pragma once
// The listening TCP sockets of the machine with the processes that hold them, read from the
// kernel's socket tables and each process's open files under /proc.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sysmon {

struct ListeningSocket {
    std::int32_t pid = 0;
    std::string command;  // the short process name
    std::string family;   // "IPv4" or "IPv6"
    std::string addr;     // "*", "127.0.0.1", "[::1]"
    std::int64_t port = 0;

    bool operator==(const ListeningSocket&) const = default;
};

// Every (process, listening socket) pair this user may see, by pid and then by descriptor.
// Processes whose open files we may not read are left out.
std::vector<ListeningSocket> listeningSockets(const std::filesystem::path& root);

// True when the process holds a listening TCP socket now; only its own open files are read.
bool holdsListeningSocket(const std::filesystem::path& root, std::int32_t pid);

}  // namespace sysmon
