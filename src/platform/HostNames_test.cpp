#include "platform/HostNames.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/TNetworkLab.h"

namespace ov::platform {
namespace {

// Names come from the lab's own hosts file; the lab has no route out, so a name the file
// does not hold fails without a query leaving the machine.
constexpr const char* kHosts =
    "127.0.0.1 localhost\n"
    "10.77.0.1 alpha.lab alpha\n"
    "10.77.0.2 beta.lab beta\n"
    "fd00:77::1 alpha6.lab\n";

TEST(HostNamesTest, ReverseLookupFindsTheRegisteredName) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.SetHostsFile(kHosts)) << lab.Error();
  static const struct {
    const char* address;
    bool ok;
    const char* name;
  } kCases[] = {
      {"10.77.0.1", true, "alpha.lab"},
      {"10.77.0.2", true, "beta.lab"},
      {"fd00:77::1", true, "alpha6.lab"},
      {"10.77.0.9", false, ""},
      {"alpha", false, ""},  // not numeric
      {"", false, ""},
      {"10.77.0.300", false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.address);
    std::string name = "stale";
    const Error error = ReverseLookup(c.address, name);
    EXPECT_EQ(!error, c.ok) << error.Text();
    EXPECT_EQ(name, c.name);
    if (error) {
      EXPECT_NE(error.Text().find(c.address), std::string::npos) << error.Text();
    }
  }
}

TEST(HostNamesTest, ResolveHostGivesTheAddressOfTheFamilyAsked) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.SetHostsFile(kHosts + std::string("fd00:77::2 beta.lab\n"))) << lab.Error();
  static const struct {
    const char* host;
    AddressFamily family;
    bool ok;
    const char* address;
  } kCases[] = {
      {"alpha", AddressFamily::kIPv4, true, "10.77.0.1"},
      {"alpha.lab", AddressFamily::kAny, true, "10.77.0.1"},
      {"alpha6.lab", AddressFamily::kIPv6, true, "fd00:77::1"},
      {"alpha6.lab", AddressFamily::kAny, true, "fd00:77::1"},
      {"alpha6.lab", AddressFamily::kIPv4, false, ""},
      {"beta.lab", AddressFamily::kAny, true, "10.77.0.2"},  // IPv4 preferred
      {"beta.lab", AddressFamily::kIPv6, true, "fd00:77::2"},
      {"10.1.2.3", AddressFamily::kAny, true, "10.1.2.3"},
      {"nosuch.invalid", AddressFamily::kAny, false, ""},
      {"", AddressFamily::kAny, false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    std::string address = "stale";
    const Error error = ResolveHost(c.host, c.family, address);
    EXPECT_EQ(!error, c.ok) << error.Text();
    EXPECT_EQ(address, c.address);
  }
}

}  // namespace
}  // namespace ov::platform
