#include "platform/LocalHost.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/ComputerName.h"
#include "platform/SocketAddress.h"
#include "testing/TNetworkLab.h"

namespace ov::platform {
namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The first address of an interface other than loopback, or empty.
std::string OwnInterfaceAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::string found;
  for (const ifaddrs* entry = list; entry != nullptr && found.empty(); entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    const std::string host = SocketAddress(entry->ifa_addr, sizeof(sockaddr_in)).Host();
    if (host.rfind("127.", 0) != 0) found = host;
  }
  ::freeifaddrs(list);
  return found;
}

TEST(LocalHostTest, LocalForms) {
  std::string computer;
  ASSERT_FALSE(GetComputerName(computer));
  static const char* const kLocal[] = {"", ".", "localhost", "LocalHost", "127.0.0.1",
                                       "127.1.2.3", "::1", "::ffff:127.0.0.1"};
  for (const char* host : kLocal) {
    SCOPED_TRACE(host);
    EXPECT_TRUE(IsLocalHost(host));
  }
  EXPECT_TRUE(IsLocalHost(computer));
  EXPECT_TRUE(IsLocalHost(Upper(computer)));
  const std::string own = OwnInterfaceAddress();
  if (!own.empty()) {
    EXPECT_TRUE(IsLocalHost(own)) << own;
  }

  static const char* const kNotLocal[] = {"192.0.2.1", "2001:db8::1", "..", "no-such-host.invalid"};
  for (const char* host : kNotLocal) {
    SCOPED_TRACE(host);
    EXPECT_FALSE(IsLocalHost(host));
  }
}

TEST(LocalHostTest, NamesOfAPrivateHostsFileAndAHostOfTheLab) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << lab.Error();
  ASSERT_TRUE(lab.SetHostsFile("127.0.0.1 localhost\n127.0.0.2 loopback-two\n"
                               "10.77.0.1 labhost\n10.77.0.254 labside\n"))
      << lab.Error();
  static const struct {
    const char* host;
    bool local;
  } kCases[] = {{"loopback-two", true}, {"127.0.0.2", true},  {"labside", true},
                {"10.77.0.254", true},  {"labhost", false},   {"10.77.0.1", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(IsLocalHost(c.host), c.local);
  }
}

}  // namespace
}  // namespace ov::platform
