#include "platform/Resolver.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netdb.h>

#include <chrono>
#include <string>
#include <vector>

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

TEST(ResolverTest, ReverseLookupFindsTheRegisteredName) {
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

TEST(ResolverTest, ResolveHostGivesTheAddressOfTheFamilyAsked) {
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


TEST(ResolverTest, ResolveGivesEveryAddressWithThePort) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.SetHostsFile(kHosts + std::string("fd00:77::2 beta.lab\n"))) << lab.Error();
  static const struct {
    const char* host;
    AddressFamily family;
    std::vector<std::string> texts;
  } kCases[] = {
      {"beta.lab", AddressFamily::kIPv4, {"10.77.0.2:25"}},
      {"beta.lab", AddressFamily::kIPv6, {"[fd00:77::2]:25"}},
      {"alpha6.lab", AddressFamily::kAny, {"[fd00:77::1]:25"}},
      {"::1", AddressFamily::kAny, {"[::1]:25"}},
      {"127.0.0.1", AddressFamily::kIPv4, {"127.0.0.1:25"}},
      {"127.0.0.1", AddressFamily::kIPv6, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    std::vector<SocketAddress> found;
    const Error error = Resolve(c.host, 25, c.family, std::chrono::seconds(5), found);
    EXPECT_EQ(!error, !c.texts.empty()) << error.Text();
    std::vector<std::string> texts;
    for (const SocketAddress& address : found) texts.push_back(address.Text());
    EXPECT_EQ(texts, c.texts);
  }
}

TEST(ResolverTest, AnUnknownNameGivesTheResolversText) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.SetHostsFile(kHosts)) << lab.Error();
  for (const auto timeout : {std::chrono::milliseconds(5000), std::chrono::milliseconds::max()}) {
    SCOPED_TRACE(timeout.count());
    std::vector<SocketAddress> found;
    const Error error = Resolve("nosuch.invalid", 80, AddressFamily::kAny, timeout, found);
    ASSERT_TRUE(error);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(error.Text().rfind("getaddrinfo nosuch.invalid: ", 0), 0u) << error.Text();
    // No DNS server answers in the lab: the resolver says the name is unknown or that it
    // could not ask.
    EXPECT_TRUE(error.Reason() == ::gai_strerror(EAI_NONAME) ||
                error.Reason() == ::gai_strerror(EAI_AGAIN))
        << error.Text();
  }
}

TEST(ResolverTest, IPv4AddressesComeInTheResolversOrderWithItsCode) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.SetHostsFile(kHosts + std::string("10.77.0.7 multi.lab\n10.77.0.8 multi.lab\n"
                                                    "fd00:77::9 multi.lab\n")))
      << lab.Error();
  static const struct {
    const char* host;
    int code;
    std::vector<std::string> texts;
  } kCases[] = {
      {"multi.lab", 0, {"10.77.0.7", "10.77.0.8"}},
      {"10.1.2.3", 0, {"10.1.2.3"}},
      {"alpha6.lab", EAI_NONAME, {}},
      {"nosuch.invalid", EAI_NONAME, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    std::vector<uint32_t> found;
    const int code = ResolveIPv4Addresses(c.host, found);
    // Without a DNS server in the lab a name the hosts file lacks may also be EAI_AGAIN.
    if (c.code == EAI_NONAME) {
      EXPECT_TRUE(code == EAI_NONAME || code == EAI_AGAIN || code == EAI_NODATA ||
                  code == EAI_ADDRFAMILY)
          << ::gai_strerror(code);
    } else {
      EXPECT_EQ(code, c.code) << ::gai_strerror(code);
    }
    std::vector<std::string> texts;
    for (const uint32_t address : found) {
      char text[INET_ADDRSTRLEN] = {};
      in_addr raw{};
      raw.s_addr = address;
      ::inet_ntop(AF_INET, &raw, text, sizeof(text));
      texts.push_back(text);
    }
    EXPECT_EQ(texts, c.texts);
  }
}

}  // namespace
}  // namespace ov::platform
