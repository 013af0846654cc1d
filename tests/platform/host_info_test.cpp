#include "platform/host_info.h"

#include <gtest/gtest.h>

namespace kv::sys {
namespace {

constexpr std::string_view kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(Routes, ADefaultRouteCountsOnlyOnAnInterfaceThatIsUp) {
  const std::string v4Default = std::string(kHeader) +
                                "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                                "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
  const std::string v4LocalOnly =
      std::string(kHeader) + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
  const std::string v4DownRoute =
      std::string(kHeader) + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n";
  const std::string v6Default =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
      "fe800000000000000000000000000001 00000400 00000001 00000000 00000003     wlan0\n";
  const std::string v6Loopback =
      "00000000000000000000000000000001 80 00000000000000000000000000000000 00 "
      "00000000000000000000000000000000 00000000 00000002 00000000 80200001       lo\n";
  const std::vector<std::string> eth{"eth0"}, wlan{"wlan0"}, none;

  EXPECT_TRUE(hasDefaultRoute(v4Default, "", eth));
  EXPECT_FALSE(hasDefaultRoute(v4Default, "", wlan)) << "its interface is down";
  EXPECT_FALSE(hasDefaultRoute(v4LocalOnly, "", eth));
  EXPECT_FALSE(hasDefaultRoute(v4DownRoute, "", eth));
  EXPECT_TRUE(hasDefaultRoute(kHeader, v6Default, wlan));
  EXPECT_FALSE(hasDefaultRoute(kHeader, v6Loopback, wlan));
  EXPECT_FALSE(hasDefaultRoute(v4Default, v6Default, none));
  EXPECT_FALSE(hasDefaultRoute("", "", eth));
  EXPECT_FALSE(hasDefaultRoute("garbage", "short line\n", eth));
}

TEST(Interfaces, LoopbackIsNeverListed) {
  for (const std::string& name : upInterfaces()) EXPECT_NE(name, "lo");
  EXPECT_EQ(hasNetworkInterface(), !upInterfaces().empty());
}

}  // namespace
}  // namespace kv::sys
