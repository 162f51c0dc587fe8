// The manager against Debian's snmpd in a private network, where the device's only other
// interface, "eth0", has ifIndex 40; and the trap collector against Debian's snmptrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "clients/TSnmpManager.h"
#include "platform/ChildProcess.h"
#include "testing/TNetworkLab.h"
#include "testing/TSnmpdPeer.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

const char* const kSysDescr = "1.3.6.1.2.1.1.1.0";
const char* const kSysUpTime = "1.3.6.1.2.1.1.3.0";
const char* const kSysContact = "1.3.6.1.2.1.1.4.0";

class TSnmpManagerPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_lab.Ok()) << m_lab.Error();
    // Left down: no traffic moves its counters while a test reads them twice.
    ASSERT_TRUE(m_lab.Run({"ip", "link", "add", "eth0", "index", "40", "type", "veth", "peer",
                           "name", "ovpeer0"}))
        << m_lab.Error();
    m_peer = std::make_unique<TSnmpdPeer>();
    ASSERT_TRUE(m_peer->IsRunning()) << m_peer->GetStartError();
  }
  void TearDown() override { m_peer.reset(); }

  bool OpenReadOnly(TSnmpManager& manager) {
    return manager.Open(TString(m_peer->GetAddress()), "orvread");
  }

  // The value as net-snmp's own snmpget reads it through the read-only community.
  std::string Snmpget(const char* oid) {
    std::string output;
    EXPECT_FALSE(platform::ChildProcess::Run({"snmpget", "-v", "1", "-c", "orvread", "-Oqv",
                                              "-Lf", "/dev/null", m_peer->GetAddress(),
                                              std::string(".") + oid},
                                             &output))
        << output;
    return output;
  }

  TNetworkLab m_lab;
  std::unique_ptr<TSnmpdPeer> m_peer;
};

TEST_F(TSnmpManagerPeerTest, ReadsValuesByTheirType) {
  TSnmpManager manager;
  ASSERT_TRUE(OpenReadOnly(manager)) << manager.GetErrorText();

  TString value;
  uint8_t type = 0;
  ASSERT_TRUE(manager.GetValue(kSysUpTime, value, type)) << manager.GetErrorText();
  EXPECT_EQ(type, TSnmpManager::kTimeTicks);
  EXPECT_FALSE(value.IsEmpty());
  EXPECT_EQ(value.View().find_first_not_of("0123456789"), std::string_view::npos) << value;

  static const char* const kSameVariable[] = {"1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.1.1.0"};
  std::vector<std::string> texts;
  for (const char* oid : kSameVariable) {
    SCOPED_TRACE(oid);
    TString text;
    ASSERT_TRUE(manager.GetValue(oid, text, type)) << manager.GetErrorText();
    EXPECT_EQ(type, TSnmpManager::kOctetString);
    texts.push_back(text.Str());
  }
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_FALSE(texts[0].empty());

  // Served by the configuration's pass script as the octets 61 62 63 00 64 65 66.
  TString octets;
  ASSERT_TRUE(manager.GetValue("1.3.6.1.4.1.55555.1.0", octets, type)) << manager.GetErrorText();
  EXPECT_EQ(type, TSnmpManager::kOctetString);
  EXPECT_EQ(octets, "abc");

  TString untouched = "before";
  EXPECT_FALSE(manager.GetValue("1.3.6.1.2.1.1.99.0", untouched, type));
  EXPECT_EQ(type, 0);
  EXPECT_EQ(manager.GetErrorText(), "The requested operation identified an unknown variable.");
  manager.Close();
  manager.Close();
}

TEST_F(TSnmpManagerPeerTest, WritesAValueThatSnmpgetReadsBack) {
  TSnmpManager manager;
  ASSERT_TRUE(manager.Open(TString(m_peer->GetAddress()), "orvwrite"));
  ASSERT_TRUE(manager.SetValue(kSysContact, "noc@example.org", TSnmpManager::kOctetString))
      << manager.GetErrorText();
  EXPECT_NE(Snmpget(kSysContact).find("noc@example.org"), std::string::npos);

  // The read-only community may not write: the agent's error status is the failure.
  TSnmpManager reader;
  ASSERT_TRUE(OpenReadOnly(reader));
  EXPECT_FALSE(reader.SetValue(kSysContact, "someone@example.org", TSnmpManager::kOctetString));
  bool statusText = false;
  for (long status = 1; status <= 5; ++status) {
    statusText = statusText || reader.GetErrorText() == TSnmpManager::ErrorStatusText(status);
  }
  EXPECT_TRUE(statusText) << reader.GetErrorText();
  EXPECT_NE(Snmpget(kSysContact).find("noc@example.org"), std::string::npos);

  // A number, written with its own type, to a variable that takes none.
  const int32_t number = 7;
  EXPECT_FALSE(manager.SetValue(kSysDescr, &number, TSnmpManager::kInteger));
  EXPECT_NE(manager.GetErrorText(), "Get request time out");
}

TEST_F(TSnmpManagerPeerTest, FindsInterfacesByTheirOwnIndex) {
  TSnmpManager manager;
  ASSERT_TRUE(OpenReadOnly(manager));
  std::vector<TString> interfaces;
  ASSERT_TRUE(manager.ListInterfaces(interfaces)) << manager.GetErrorText();
  std::vector<std::string> names;
  for (const TString& name : interfaces) names.push_back(name.Str());
  EXPECT_NE(std::find(names.begin(), names.end(), "lo"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "eth0"), names.end());

  TString direct;
  uint8_t directType = 0;
  ASSERT_TRUE(manager.GetValue("1.3.6.1.2.1.2.2.1.10.40", direct, directType))
      << manager.GetErrorText();
  TString value;
  uint8_t type = 0;
  ASSERT_TRUE(manager.ResolveInterfaceOid("1.3.6.1.2.1.2.2.1.10@eth0", value, type))
      << manager.GetErrorText();
  EXPECT_EQ(type, TSnmpManager::kCounter32);
  EXPECT_EQ(type, directType);
  EXPECT_EQ(value, direct);
  // ifDescr of the same interface, so the index is seen to be 40.
  ASSERT_TRUE(manager.ResolveInterfaceOid(".1.3.6.1.2.1.2.2.1.2@eth0", value, type));
  EXPECT_EQ(value, "eth0");

  static const struct {
    const char* text;
    const char* error;
  } kFailures[] = {
      {"1.3.6.1.2.1.2.2.1.10@ETH0", "Interface ETH0 not found"},
      {"1.3.6.1.2.1.2.2.1.10@ eth0", "Interface  eth0 not found"},
      {"1.3.6.1.2.1.2.2.1.10", "OID String must be formated as OID@Interface"},
  };
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(manager.ResolveInterfaceOid(c.text, value, type));
    EXPECT_EQ(manager.GetErrorText(), c.error);
  }
}

TEST_F(TSnmpManagerPeerTest, AStoppedAgentTimesOutWithinAboutASecond) {
  TSnmpManager manager;
  ASSERT_TRUE(OpenReadOnly(manager));
  m_peer->Stop();
  TString value;
  uint8_t type = 0;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(manager.GetValue(kSysUpTime, value, type));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
  EXPECT_EQ(manager.GetErrorText(), "Get request time out");
  std::vector<TString> interfaces;
  EXPECT_FALSE(manager.ListInterfaces(interfaces));
  EXPECT_EQ(manager.GetErrorText(), "Get request time out");
  EXPECT_FALSE(manager.ResolveInterfaceOid("1.3.6.1.2.1.2.2.1.10@eth0", value, type));
  EXPECT_EQ(manager.GetErrorText(), "Cannot query interface count from ifNumber");
}

TEST(TSnmpTrapCollectorPeerTest, StoresTrapsFromSnmptrap) {
  TSnmpManager::TCollectorSettings settings;
  settings.port = 0;
  TSnmpManager manager(std::move(settings));
  ASSERT_TRUE(manager.StartTrapCollector());
  const std::string target = "127.0.0.1:" + std::to_string(manager.GetTrapPort());
  // snmptrap -v 1 <target> enterprise agent-addr generic specific uptime [oid type value]...
  auto snmptrap = [&target](std::vector<std::string> trap) {
    std::vector<std::string> argv = {"snmptrap", "-v",  "1",         "-c",
                                     "trapcomm", "-Lf", "/dev/null", target};
    argv.insert(argv.end(), trap.begin(), trap.end());
    std::string output;
    EXPECT_FALSE(platform::ChildProcess::Run(argv, &output)) << output;
  };
  snmptrap({".1.3.6.1.4.1.8072.2.3", "10.0.0.7", "6", "17", "1234", ".1.3.6.1.2.1.1.5.0", "s",
            "hello", ".1.3.6.1.2.1.1.3.0", "t", "99"});
  snmptrap({".1.3.6.1.4.1.8072.2.4", "10.0.0.8", "3", "0", "55", ".1.3.6.1.2.1.2.2.1.1.2", "i",
            "2"});
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::size_t count = 0;
        return manager.GetTrapCount(count) && count == 2;
      },
      10s));
  TSnmpTrapArray traps;
  ASSERT_TRUE(manager.GetTraps("10.0.0.7", "10.0.0.8", "trapcomm", traps));
  ASSERT_EQ(traps.size(), 2u);
  EXPECT_EQ(traps[0].agentAddress, "10.0.0.7");
  EXPECT_EQ(traps[0].community, "trapcomm");
  EXPECT_EQ(traps[0].genericTrap, "Enterprise specific");
  EXPECT_EQ(traps[0].specificTrap, "17");
  EXPECT_EQ(traps[0].timeStamp, "1234");
  EXPECT_EQ(traps[0].enterprise, "1.3.6.1.4.1.8072.2.3");
  EXPECT_EQ(traps[0].sourceAddress, "127.0.0.1");
  ASSERT_EQ(traps[0].bindings.size(), 2u);
  EXPECT_EQ(traps[0].bindings[0].first, "1.3.6.1.2.1.1.5.0");
  EXPECT_EQ(traps[0].bindings[0].second, "hello");
  EXPECT_EQ(traps[0].bindings[1].first, "1.3.6.1.2.1.1.3.0");
  EXPECT_EQ(traps[0].bindings[1].second, "99");
  EXPECT_EQ(traps[1].agentAddress, "10.0.0.8");
  EXPECT_EQ(traps[1].genericTrap, "LinkUp");
  EXPECT_EQ(traps[1].specificTrap, "0");
  EXPECT_EQ(traps[1].timeStamp, "55");
  EXPECT_EQ(traps[1].enterprise, "1.3.6.1.4.1.8072.2.4");
  ASSERT_EQ(traps[1].bindings.size(), 1u);
  EXPECT_EQ(traps[1].bindings[0].first, "1.3.6.1.2.1.2.2.1.1.2");
  EXPECT_EQ(traps[1].bindings[0].second, "2");
  TSnmpTrapArray again;
  EXPECT_FALSE(manager.GetTraps("10.0.0.7", "10.0.0.8", "", again));
  const auto before = std::chrono::steady_clock::now();
  manager.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
}

}  // namespace
}  // namespace ov
