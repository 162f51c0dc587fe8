#include "clients/TSnmpManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SocketAddress.h"
#include "platform/UdpEndpoint.h"
#include "testing/SnmpTrapDatagram.h"
#include "testing/TFakeClock.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

const std::vector<uint32_t> kEnterprise = {1, 3, 6, 1, 4, 1, 8072, 2, 3};

std::string Address(uint8_t last) { return std::string("\x0a\x00\x00", 3) + char(last); }

// A collector on a free loopback port and a sender that talks to it.
class TCollectorTest : public ::testing::Test {
 protected:
  void Start(TSnmpManager::TCollectorSettings settings = {}) {
    settings.port = 0;
    if (settings.clock == nullptr) settings.clock = &m_clock;
    settings.log = [this](const TString& text) {
      std::lock_guard<std::mutex> hold(m_logMutex);
      m_log.push_back(text.Str());
    };
    m_manager = std::make_unique<TSnmpManager>(std::move(settings));
    ASSERT_TRUE(m_manager->StartTrapCollector());
    ASSERT_NE(m_manager->GetTrapPort(), 0);
    ASSERT_FALSE(m_sender.Open(AF_INET));
  }
  void Send(const std::vector<uint8_t>& bytes) {
    ASSERT_FALSE(m_sender.SendTo(bytes.data(), bytes.size(),
                                 platform::SocketAddress::LoopbackIPv4(m_manager->GetTrapPort())));
  }
  void SendTrap(uint8_t agent, const std::string& community = "public", int generic = 6) {
    Send(SnmpV1Trap(community, kEnterprise, Address(agent), generic, 1, 100, {}));
  }
  std::size_t Count() {
    std::size_t count = 0;
    EXPECT_TRUE(m_manager->GetTrapCount(count));
    return count;
  }
  bool WaitForCount(std::size_t count) {
    return WaitUntil([&] { return Count() == count; }, 10s);
  }

  TFakeClock m_clock;
  std::unique_ptr<TSnmpManager> m_manager;
  platform::UdpEndpoint m_sender;
  std::mutex m_logMutex;
  std::vector<std::string> m_log;
};

TEST_F(TCollectorTest, HandsEachTrapOutOnceToItsAddress) {
  Start();
  SendTrap(1);
  SendTrap(2);
  SendTrap(1, "other");
  ASSERT_TRUE(WaitForCount(3));

  TSnmpTrapArray traps;
  EXPECT_FALSE(m_manager->GetTraps("10.0.0.9", "host9", "", traps));
  EXPECT_TRUE(traps.empty());
  EXPECT_EQ(Count(), 3u);

  ASSERT_TRUE(m_manager->GetTraps("host1", "10.0.0.1", "public", traps));
  ASSERT_EQ(traps.size(), 1u);
  EXPECT_EQ(traps[0].agentAddress, "10.0.0.1");
  EXPECT_EQ(traps[0].community, "public");
  EXPECT_EQ(traps[0].sourceAddress, "127.0.0.1");
  EXPECT_EQ(traps[0].receiveTime, 1700000000u);
  EXPECT_EQ(traps[0].genericTrap, "Enterprise specific");
  EXPECT_EQ(traps[0].enterprise, "1.3.6.1.4.1.8072.2.3");
  // The other community's trap stays for its own agent.
  EXPECT_EQ(Count(), 2u);
  TSnmpTrapArray again;
  EXPECT_FALSE(m_manager->GetTraps("host1", "10.0.0.1", "public", again));
  // Any community.
  ASSERT_TRUE(m_manager->GetTraps("10.0.0.1", "10.0.0.2", "", again));
  EXPECT_EQ(again.size(), 2u);
  EXPECT_EQ(Count(), 0u);
}

TEST_F(TCollectorTest, DropsWhatIsNotAVersionOneTrap) {
  Start();
  const std::vector<std::vector<uint8_t>> bad = {
      SnmpV2cTrap("public", {{{1, 3, 6, 1, 2, 1, 1, 3, 0}, 0x43, 5, ""}}),
      {0x30, 0x03, 0x02, 0x01},
      {0xff, 0xfe, 0x00},
      {},
  };
  for (const auto& bytes : bad) Send(bytes);
  SendTrap(5, "public", 9);
  // A trap whose agent-addr is three octets long: stored, never handed out by address.
  Send(SnmpV1Trap("public", kEnterprise, std::string("\x0a\x00\x00", 3), 1, 0, 1, {}));
  ASSERT_TRUE(WaitForCount(2));
  TSnmpTrapArray traps;
  ASSERT_TRUE(m_manager->GetTraps("10.0.0.5", "", "", traps));
  ASSERT_EQ(traps.size(), 1u);
  EXPECT_EQ(traps[0].genericTrap, "9");
  EXPECT_FALSE(m_manager->GetTraps("", "10.0.0.0", "", traps));
  EXPECT_EQ(Count(), 1u);
  // Only age takes it out.
  m_clock.Advance(601);
  SendTrap(6);
  ASSERT_TRUE(WaitUntil(
      [&] {
        TSnmpTrapArray taken;
        return Count() == 1 && m_manager->GetTraps("10.0.0.6", "", "", taken);
      },
      10s));
  EXPECT_EQ(Count(), 0u);
}

TEST_F(TCollectorTest, KeepsTrapsSixHundredSecondsWhileTrafficGoesOn) {
  Start();
  SendTrap(1);
  ASSERT_TRUE(WaitForCount(1));
  m_clock.Advance(600);
  SendTrap(2);
  ASSERT_TRUE(WaitForCount(2));
  // The purge that ran beside the second trap kept the first, exactly 600 s old.
  m_clock.Advance(1);
  SendTrap(3);
  // 601 s: the first goes with the next round, though traps keep coming.
  TSnmpTrapArray traps;
  ASSERT_TRUE(WaitUntil([&] { return m_manager->GetTraps("10.0.0.3", "", "", traps); }, 10s));
  // The round's purge may follow the store of the third trap by a moment.
  EXPECT_TRUE(WaitUntil([&] { return Count() == 1u; }, 10s)) << Count();
  EXPECT_FALSE(m_manager->GetTraps("10.0.0.1", "", "", traps));
  EXPECT_TRUE(m_manager->GetTraps("10.0.0.2", "", "", traps));
  EXPECT_EQ(traps.size(), 2u);
}

TEST_F(TCollectorTest, PurgesOnItsOwnAtLeastOnceAMinute) {
  Start();
  SendTrap(1);
  ASSERT_TRUE(WaitForCount(1));
  m_clock.Advance(601);
  // No more traffic: the collector's idle round purges.
  EXPECT_TRUE(WaitForCount(0));
}

// A wall clock stepped back makes the stored traps younger than "now": they stay until
// they are really 600 s old.
TEST_F(TCollectorTest, AClockSteppedBackKeepsTheStoredTraps) {
  Start();
  SendTrap(1);
  ASSERT_TRUE(WaitForCount(1));
  m_clock.Set(m_clock.Now() - 3600);
  SendTrap(2);
  ASSERT_TRUE(WaitForCount(2));
  // A minute later the idle round's purge has run; both are still there.
  m_clock.Advance(61);
  SendTrap(3);
  ASSERT_TRUE(WaitForCount(3));
  TSnmpTrapArray traps;
  EXPECT_TRUE(m_manager->GetTraps("10.0.0.1", "", "", traps));
  EXPECT_TRUE(m_manager->GetTraps("10.0.0.2", "", "", traps));
}

// v2c notifications are not collected, but counted, and their sender is named in the log
// once an hour.
TEST_F(TCollectorTest, CountsV2cTrapsAndNamesTheirSenderOnceAnHour) {
  Start();
  const std::vector<uint8_t> v2c =
      SnmpV2cTrap("public", {{{1, 3, 6, 1, 2, 1, 1, 3, 0}, 0x43, 5, ""}});
  const auto lines = [&] {
    std::lock_guard<std::mutex> hold(m_logMutex);
    return m_log;
  };
  const std::string first =
      "SNMP v2c trap from 127.0.0.1 dropped: the trap collector takes SNMP v1 traps only (1 v2c "
      "traps dropped since the start)";
  Send(v2c);
  Send(v2c);
  Send({0x30, 0x03, 0x02, 0x01, 0x01});  // a v2c version and nothing after it: not counted
  ASSERT_TRUE(WaitUntil([&] { return m_manager->GetV2cTrapCount() == 2; }, 10s));
  SendTrap(1);
  ASSERT_TRUE(WaitForCount(1));
  EXPECT_EQ(lines(), std::vector<std::string>{first});
  m_clock.Advance(3599);
  Send(v2c);
  ASSERT_TRUE(WaitUntil([&] { return m_manager->GetV2cTrapCount() == 3; }, 10s));
  EXPECT_EQ(lines().size(), 1u);
  m_clock.Advance(1);
  Send(v2c);
  ASSERT_TRUE(WaitUntil([&] { return lines().size() == 2; }, 10s));
  EXPECT_EQ(lines()[1],
            "SNMP v2c trap from 127.0.0.1 dropped: the trap collector takes SNMP v1 traps only (4 "
            "v2c traps dropped since the start)");
  EXPECT_EQ(m_manager->GetV2cTrapCount(), 4u);
}

TEST_F(TCollectorTest, TheStoreDropsItsOldestBeyondItsCap) {
  TSnmpManager::TCollectorSettings settings;
  settings.maxTraps = 3;
  Start(std::move(settings));
  for (uint8_t agent = 1; agent <= 5; ++agent) SendTrap(agent);
  ASSERT_TRUE(WaitUntil(
      [&] {
        TSnmpTrapArray traps;
        if (!m_manager->GetTraps("10.0.0.5", "", "", traps)) return false;
        EXPECT_EQ(Count(), 2u);
        return true;
      },
      10s));
  TSnmpTrapArray traps;
  EXPECT_FALSE(m_manager->GetTraps("10.0.0.1", "10.0.0.2", "", traps));
  EXPECT_TRUE(m_manager->GetTraps("10.0.0.3", "10.0.0.4", "", traps));
  // The line of the last drop is written after the store lets go of its lock: wait for it.
  const auto droppedSoFar = [&] {
    std::lock_guard<std::mutex> hold(m_logMutex);
    std::size_t dropped = 0;
    for (const std::string& line : m_log) {
      const auto at = line.find("dropped the ");
      EXPECT_NE(at, std::string::npos) << line;
      if (at != std::string::npos) dropped += std::stoul(line.substr(at + 12));
    }
    return dropped;
  };
  EXPECT_TRUE(WaitUntil([&] { return droppedSoFar() >= 2; }, 10s));
  EXPECT_EQ(droppedSoFar(), 2u);
}

TEST_F(TCollectorTest, CloseEndsTheCollectorPromptlyAndKeepsTheStore) {
  Start();
  SendTrap(1);
  ASSERT_TRUE(WaitForCount(1));
  const auto before = std::chrono::steady_clock::now();
  m_manager->Close();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
  EXPECT_EQ(m_manager->GetTrapPort(), 0);
  m_manager->Close();
  EXPECT_EQ(Count(), 1u);
  ASSERT_TRUE(m_manager->StartTrapCollector());
  EXPECT_EQ(Count(), 1u);
}

TEST_F(TCollectorTest, AStartFailsWhenThePortIsTaken) {
  platform::UdpEndpoint holder;
  ASSERT_FALSE(holder.Bind(platform::SocketAddress::AnyIPv4(0)));
  TSnmpManager::TCollectorSettings settings;
  settings.port = holder.LocalPort();
  TSnmpManager manager(std::move(settings));
  EXPECT_FALSE(manager.StartTrapCollector());
  EXPECT_EQ(manager.GetTrapPort(), 0);
  manager.Close();
}

TEST(TSnmpManagerTest, ErrorStatusTexts) {
  static const struct {
    long status;
    const char* text;
  } kCases[] = {
      {0, "The agent reports that no errors occurred during transmission."},
      {1, "The agent could not place the results of the requested operation into a single SNMP "
          "message."},
      {2, "The requested operation identified an unknown variable."},
      {3, "The requested operation tried to change a variable but it specified either a syntax "
          "or value error."},
      {4, "The requested operation tried to change a variable that was not allowed to change "
          "according to the community profile of the variable."},
      {5, "An error other than one of those listed here occurred during the requested "
          "operation."},
      {6, "Unknown error"},
      {-1, "Unknown error"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(TSnmpManager::ErrorStatusText(c.status), c.text);
  }
}

TEST(TSnmpManagerTest, RefusesWithoutASessionOrWithABadOid) {
  TSnmpManager manager;
  TString value = "kept";
  uint8_t type = 9;
  EXPECT_FALSE(manager.GetValue("1.3.6.1.2.1.1.3.0", value, type));
  EXPECT_EQ(type, 0);
  EXPECT_EQ(value, "kept");
  static const char* const kBadOids[] = {"", "1.3.x.4", "no-such-name-anywhere.0", "1..3"};
  for (const char* oid : kBadOids) {
    SCOPED_TRACE(oid);
    EXPECT_FALSE(manager.GetValue(oid, value, type));
    EXPECT_EQ(manager.GetErrorText(), "Unable to parse OID, invalid OID specified");
    const int32_t number = 1;
    EXPECT_FALSE(manager.SetValue(oid, &number, TSnmpManager::kInteger));
    EXPECT_EQ(manager.GetErrorText(), "Unable to parse OID, invalid OID specified");
  }
  // Addresses that would pick another transport of the library are refused.
  static const char* const kBadAddresses[] = {"", "unix:/tmp/x", "tcp:127.0.0.1", "a b", "h/1"};
  for (const char* address : kBadAddresses) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(manager.Open(address, "public"));
  }
}

}  // namespace
}  // namespace ov
