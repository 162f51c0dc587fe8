#include "clients/SocketLookups.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

namespace ov {
namespace {

TEST(SocketLookupsTest, HostAddressResolvesNamesAndCopiesTheRest) {
  static const struct {
    const char* input;
    const char* output;
  } kCases[] = {
      {"localhost", "127.0.0.1"},
      {"10.1.2.3", "10.1.2.3"},
      {"1.2.3", "1.2.3"},
      // Unresolvable: the output stays as it was.
      {"no-such-host.invalid", "unchanged"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    TString address("unchanged");
    EXPECT_FALSE(LookupHostAddress(c.input, address));
    EXPECT_EQ(address, c.output);
  }
}

TEST(SocketLookupsTest, HostNameOfAnAddressOrTheInputCopied) {
  TString name;
  EXPECT_FALSE(LookupHostName("127.0.0.1", name));
  EXPECT_EQ(name, "localhost");
  EXPECT_FALSE(LookupHostName("some.host.example", name));
  EXPECT_EQ(name, "some.host.example");
}

// The first IPv4 address of an interface that is up and not loopback, with its name.
bool FindInterface(std::string& address, std::string& interfaceName) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
        (entry->ifa_flags & IFF_LOOPBACK) != 0 || (entry->ifa_flags & IFF_UP) == 0) {
      continue;
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text,
                sizeof(text));
    address = text;
    interfaceName = entry->ifa_name;
    break;
  }
  ::freeifaddrs(list);
  return !address.empty();
}

TEST(SocketLookupsTest, MacAddressOfAnOwnInterfaceInUpperCasePairs) {
  std::string address;
  std::string interfaceName;
  if (!FindInterface(address, interfaceName)) GTEST_SKIP() << "no interface but loopback";
  std::string expected;
  std::ifstream("/sys/class/net/" + interfaceName + "/address") >> expected;
  std::transform(expected.begin(), expected.end(), expected.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  std::replace(expected.begin(), expected.end(), ':', '-');
  TString text;
  EXPECT_TRUE(GetHostMacAddress(TString(address), text));
  EXPECT_EQ(text.Str(), expected);
  // Loopback has none: the text stays.
  TString unchanged("unchanged");
  EXPECT_FALSE(GetHostMacAddress("127.0.0.1", unchanged));
  EXPECT_EQ(unchanged, "unchanged");
}

TEST(SocketLookupsTest, LocalMacAddressIsTwelveLowerCaseDigitsOrUnchanged) {
  TString text("unchanged");
  if (GetLocalMacAddress(text)) {
    ASSERT_EQ(text.GetLength(), 12);
    for (char c : text.View())
      EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) &&
                  !std::isupper(static_cast<unsigned char>(c)));
  } else {
    EXPECT_EQ(text, "unchanged");
  }
}

}  // namespace
}  // namespace ov
