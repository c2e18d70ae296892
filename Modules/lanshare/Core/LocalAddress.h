#pragma once
// The IPv4 address of this machine that the share link shows.
#include <string>
#include <utility>
#include <vector>

namespace lanshare {

struct InterfaceAddress {
    std::string interface;  // "en0", "eth0", "wlp2s0", ...
    std::string address;    // dotted decimal
};

// The up, non-loopback IPv4 addresses in the system's order (getifaddrs).
std::vector<InterfaceAddress> interfaceAddresses();

// Picks the link's address from a list: an address of the default route's interface first (the
// network the machine really talks on), then a private (RFC 1918) address before any other, and
// within each group an "en..." interface before the rest, ties going to the system's order;
// "127.0.0.1" when the list is empty.
std::string pickLocalIP(const std::vector<InterfaceAddress>& candidates, const std::string& defaultInterface = "");

// The interface of the IPv4 default route with the lowest metric in the text of
// /proc/net/route; "" when there is none.
std::string defaultRouteInterface(const std::string& routeTable);

// pickLocalIP(interfaceAddresses(), the default route's interface).
std::string localIP();

}  // namespace lanshare
