#include "platform/host_info.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <sstream>

#include "platform/file_io.h"

namespace kv::sys {
namespace {

constexpr unsigned kRouteUp = 0x0001;  // RTF_UP

std::vector<std::string> fieldsOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(std::move(f));
  return fields;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Lines of "Iface Destination Gateway Flags ... Mask ...", the first a header.
bool ipv4Default(std::string_view table, const std::vector<std::string>& interfaces) {
  std::istringstream in{std::string(table)};
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const auto f = fieldsOf(line);
    if (f.size() < 8) continue;
    const unsigned long flags = std::strtoul(f[3].c_str(), nullptr, 16);
    if (f[1] == "00000000" && f[7] == "00000000" && (flags & kRouteUp) && listed(interfaces, f[0]))
      return true;
  }
  return false;
}

// Lines of "dest prefixlen src srclen nexthop metric refcnt use flags iface", no header.
bool ipv6Default(std::string_view table, const std::vector<std::string>& interfaces) {
  std::istringstream in{std::string(table)};
  for (std::string line; std::getline(in, line);) {
    const auto f = fieldsOf(line);
    if (f.size() < 10) continue;
    const unsigned long flags = std::strtoul(f[8].c_str(), nullptr, 16);
    if (f[0] == std::string(32, '0') && f[1] == "00" && (flags & kRouteUp) &&
        listed(interfaces, f[9]))
      return true;
  }
  return false;
}

}  // namespace

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string loginName() {
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return {};
  return found->pw_name ? found->pw_name : "";
}

std::vector<std::string> upInterfaces() {
  ifaddrs* raw = nullptr;
  if (::getifaddrs(&raw) != 0) return {};
  const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> list(raw, &::freeifaddrs);
  std::vector<std::string> names;
  for (const ifaddrs* a = raw; a; a = a->ifa_next) {
    if (!a->ifa_name || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    if (!listed(names, a->ifa_name)) names.emplace_back(a->ifa_name);
  }
  return names;
}

bool hasDefaultRoute(std::string_view ipv4, std::string_view ipv6,
                     const std::vector<std::string>& interfaces) {
  return ipv4Default(ipv4, interfaces) || ipv6Default(ipv6, interfaces);
}

bool hasNetworkInterface() {
  return !upInterfaces().empty();
}

bool hasDefaultRouteUp() {
  const auto interfaces = upInterfaces();
  if (interfaces.empty()) return false;
  return hasDefaultRoute(readFileBytes("/proc/net/route").value_or(""),
                         readFileBytes("/proc/net/ipv6_route").value_or(""), interfaces);
}

}  // namespace kv::sys
