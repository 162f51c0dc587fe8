#include "platform/MacAddress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/TNetworkLab.h"

namespace ov::platform {
namespace {

using std::chrono::milliseconds;

TEST(MacAddressTest, TextIsUpperCaseHexJoinedByDashes) {
  EXPECT_EQ(MacAddressText({0x02, 0x00, 0x5e, 0x10, 0xab, 0x01}), "02-00-5E-10-AB-01");
  EXPECT_EQ(MacAddressText({0, 0, 0, 0, 0, 0}), "00-00-00-00-00-00");
}

TEST(MacAddressTest, AsksHostsOnTheLinkByAddressOrName) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.AddHost("10.77.0.1", "02:00:5e:10:00:01", "fd00:77::1")) << lab.Error();
  ASSERT_TRUE(lab.AddHost("10.77.0.2", "02:00:5e:10:00:02")) << lab.Error();
  ASSERT_TRUE(lab.SetHostsFile("10.77.0.2 beta.lab beta\n")) << lab.Error();
  static const struct {
    const char* host;
    const char* mac;
  } kCases[] = {
      {"10.77.0.1", "02-00-5E-10-00-01"},
      {"fd00:77::1", "02-00-5E-10-00-01"},
      {"10.77.0.2", "02-00-5E-10-00-02"},
      {"beta", "02-00-5E-10-00-02"},
      {"10.77.0.1", "02-00-5E-10-00-01"},  // now straight from the table
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    MacAddress mac{};
    const Error error = LookUpMacAddress(c.host, mac, milliseconds(5000));
    EXPECT_FALSE(error) << error.Text();
    EXPECT_EQ(MacAddressText(mac), c.mac);
  }
}

TEST(MacAddressTest, OwnAddressGivesTheInterfaceAndLoopbackNone) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << lab.Error();
  ASSERT_TRUE(lab.Run({"ip", "link", "set", "lab0", "address", "02:00:5e:10:00:fe"}))
      << lab.Error();
  MacAddress mac{};
  Error error = LookUpMacAddress("10.77.0.254", mac, milliseconds(1000));
  EXPECT_FALSE(error) << error.Text();
  EXPECT_EQ(MacAddressText(mac), "02-00-5E-10-00-FE");

  for (const char* loopback : {"127.0.0.1", "127.0.0.2", "::1"}) {
    SCOPED_TRACE(loopback);
    const auto start = std::chrono::steady_clock::now();
    error = LookUpMacAddress(loopback, mac, milliseconds(5000));
    EXPECT_TRUE(error);
    EXPECT_EQ(MacAddressText(mac), "00-00-00-00-00-00");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
}

TEST(MacAddressTest, SilentUnreachableAndUnknownHostsFail) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << lab.Error();
  // On the link but nobody answers.
  ASSERT_TRUE(lab.Run({"ip", "route", "add", "10.77.0.3/32", "dev", "lab0"})) << lab.Error();
  // Behind a router: the table only ever holds the router.
  ASSERT_TRUE(lab.Run({"ip", "route", "add", "10.88.0.0/24", "via", "10.77.0.1", "dev", "lab0"}))
      << lab.Error();
  ASSERT_TRUE(lab.SetHostsFile("127.0.0.1 localhost\n")) << lab.Error();
  static const struct {
    const char* host;
    const char* inError;
  } kCases[] = {
      {"10.77.0.3", "no answer within 300 ms"},
      {"10.88.0.5", "not on a local link"},
      {"10.99.0.1", "sendto 10.99.0.1"},  // no route at all
      {"nosuch.invalid", "getaddrinfo nosuch.invalid"},
      {"", "empty host name"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    MacAddress mac{1, 2, 3, 4, 5, 6};
    const auto start = std::chrono::steady_clock::now();
    const Error error = LookUpMacAddress(c.host, mac, milliseconds(300));
    EXPECT_TRUE(error);
    EXPECT_NE(error.Text().find(c.inError), std::string::npos) << error.Text();
    EXPECT_EQ(MacAddressText(mac), "00-00-00-00-00-00");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  }
}

}  // namespace
}  // namespace ov::platform

namespace ov::platform {
namespace {

TEST(MacAddressTest, OwnAdapterIsTheFirstUpInterfaceBesideLoopback) {
  MacAddress mac{};
  {
    // Loopback alone: no adapter.
    TNetworkLab lab;
    ASSERT_TRUE(lab.Ok()) << lab.Error();
    const Error error = LookUpOwnAdapterMac(mac);
    EXPECT_TRUE(error);
    EXPECT_NE(error.Text().find("no network adapter"), std::string::npos) << error.Text();
  }
  TNetworkLab lab;
  ASSERT_TRUE(lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << lab.Error();
  ASSERT_TRUE(lab.Run({"ip", "link", "set", "lab0", "address", "02:00:5e:10:00:fe"}))
      << lab.Error();
  const Error error = LookUpOwnAdapterMac(mac);
  EXPECT_FALSE(error) << error.Text();
  EXPECT_EQ(MacAddressText(mac), "02-00-5E-10-00-FE");
}

}  // namespace
}  // namespace ov::platform
