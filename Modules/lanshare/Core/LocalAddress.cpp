/*
 * Works out the address that visitors of the share are told to use. The system's interface list is
 * filtered down to IPv4 addresses of running, non-loopback interfaces, and the routing table text
 * names the interface that carries the default route. Each address then gets a score from the two,
 * and the highest one wins. When either source yields nothing the choice still ends in an address,
 * at worst the loopback one.
 */
#include "lanshare/Core/LocalAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace lanshare {
namespace {

bool isPrivate(const std::string& address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) return false;
    const std::uint32_t ip = ntohl(parsed.s_addr);
    return (ip >> 24) == 10 || (ip >> 20) == ((172u << 4) | 1u) || (ip >> 16) == ((192u << 8) | 168u);
}

// The weights 4, 2 and 1 make each criterion outweigh all lesser ones together: a public address
// on the default interface scores 4 and beats a private one on "en1" with 2 + 1 = 3.
int rank(const InterfaceAddress& candidate, const std::string& defaultInterface) {
    // Docker bridges and VPN tunnels also carry addresses; a phone on the Wi-Fi reaches us
    // through the private address of a physical interface, so that one wins.
    return (!defaultInterface.empty() && candidate.interface == defaultInterface ? 4 : 0) +
           (isPrivate(candidate.address) ? 2 : 0) + (candidate.interface.starts_with("en") ? 1 : 0);
}

}  // namespace

std::vector<InterfaceAddress> interfaceAddresses() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, freeifaddrs);

    std::vector<InterfaceAddress> found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
        char host[NI_MAXHOST];
        if (getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        found.push_back({entry->ifa_name, host});
    }
    return found;
}

std::string pickLocalIP(const std::vector<InterfaceAddress>& candidates, const std::string& defaultInterface) {
    const InterfaceAddress* best = nullptr;
    // The strict comparison lets the earlier candidate keep its place on a tie.
    for (const InterfaceAddress& candidate : candidates)
        if (best == nullptr || rank(candidate, defaultInterface) > rank(*best, defaultInterface)) best = &candidate;
    return best ? best->address : "127.0.0.1";
}

std::string defaultRouteInterface(const std::string& routeTable) {
    std::istringstream lines(routeTable);
    std::string line, found;
    std::getline(lines, line);  // the column titles
    long bestMetric = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string interface, destination, gateway, flags, refCount, use, mask;
        long metric = 0;
        if (!(fields >> interface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
        const bool up = (std::strtoul(flags.c_str(), nullptr, 16) & 1u) != 0;  // RTF_UP
        if (destination != "00000000" || mask != "00000000" || !up) continue;
        // bestMetric means nothing until a route has been found, hence the test for an empty name
        // first.
        if (found.empty() || metric < bestMetric) {
            found = interface;
            bestMetric = metric;
        }
    }
    return found;
}

std::string localIP() {
    // If the table cannot be read its text is empty, no interface is preferred, and the remaining
    // criteria decide.
    std::ifstream file("/proc/net/route");
    std::ostringstream table;
    table << file.rdbuf();
    return pickLocalIP(interfaceAddresses(), defaultRouteInterface(table.str()));
}

}  // namespace lanshare
