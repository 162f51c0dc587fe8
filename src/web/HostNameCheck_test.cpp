#include "web/HostNameCheck.h"

#include <gtest/gtest.h>

#include "platform/ComputerName.h"

namespace ov {
namespace {

TEST(THostNameCheckTest, AnswersLiteralsLocalhostAndListedNamesOnly) {
  THostNameCheck check;
  check.AddNames(" Monitor.Example.org , ,wall. ");
  static const struct {
    const char* host;
    bool allowed;
  } kCases[] = {
      {"127.0.0.1", true},
      {"127.0.0.1:8080", true},
      {"10.1.2.3:80", true},
      {"[::1]", true},
      {"[::1]:8080", true},
      {"[fe80::1%25eth0]:80", false},  // a zone is no literal a browser sends
      {"localhost", true},
      {"LOCALHOST:8080", true},
      {"localhost.", true},
      {"monitor.example.org", true},
      {"MONITOR.example.ORG:8443", true},
      {"monitor.example.org.", true},
      {"wall", true},
      {"wall:80", true},
      {"rebind.attacker.example", false},
      {"rebind.attacker.example:8080", false},
      {"127.0.0.1.attacker.example", false},
      {"localhost.attacker.example", false},
      {"example.org", false},
      {"", false},
      {":8080", false},
      {"[::1", false},
      {"999.1.1.1", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(check.IsAllowed(c.host), c.allowed);
  }
}

TEST(THostNameCheckTest, MachineNamesAreAnswered) {
  std::string name;
  ASSERT_FALSE(platform::GetComputerName(name));
  THostNameCheck check;
  EXPECT_EQ(check.IsAllowed(name), name == "localhost");
  check.AddMachineNames();
  EXPECT_TRUE(check.IsAllowed(name));
  EXPECT_TRUE(check.IsAllowed(name + ":8080"));
}

}  // namespace
}  // namespace ov
