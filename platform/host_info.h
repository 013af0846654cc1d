// The names of this computer and its user and the state of its network, read from the kernel
// without contacting any host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::sys {

// The host name as the kernel holds it (UTF-8); "" when it cannot be read.
std::string hostName();
// The login name of the real user; "" when the user has no entry.
std::string loginName();

// The names of the interfaces that are up, without the loopback ones.
std::vector<std::string> upInterfaces();

// Whether a route table names a default route on one of the given interfaces. ipv4: the text
// of /proc/net/route; ipv6: the text of /proc/net/ipv6_route.
bool hasDefaultRoute(std::string_view ipv4, std::string_view ipv6,
                     const std::vector<std::string>& interfaces);

// The kernel's own answers: an interface up and not loopback; a default route (IPv4 or IPv6)
// on such an interface.
bool hasNetworkInterface();
bool hasDefaultRouteUp();

}  // namespace kv::sys
