// The SNMP trap agent against traps that Debian's snmptrap sends to a real trap collector on
// loopback, with bindings named from a small MIB of the project's own.
#include "agents/TSNMPTrapPlugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clients/TMibParser.h"
#include "clients/TMibTree.h"
#include "clients/TSnmpManager.h"
#include "core/IMibTree.h"
#include "platform/ChildProcess.h"
#include "testing/TAgentTestBase.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

// The MIB files of a folder, read the way the import thread reads them, behind the manager's
// view of its tree.
class TFolderMibTree : public IMibTree {
 public:
  explicit TFolderMibTree(const std::string& folder) {
    TMibParser definitions;
    definitions.ParseFolder(TString(folder));
    TMibParser objects;
    for (const TRefPtr<TMibNode>& node : definitions.GetNodes()) objects.Add(node.Get());
    objects.ParseFile(TString(folder + "/orvanta-test.mib"));
    objects.Build(TMibParser::Pass::kObjects);
    TString error;
    std::uint32_t added = 0;
    m_ok = m_tree->MibTreeMerge(objects, &error, &added);
  }
  bool Ok() const { return m_ok; }
  void StartImportThread() override {}
  void StopImportThread() override {}
  bool FindNode(std::string_view oid, TString& name, TString& description) override {
    std::lock_guard hold(m_tree->GetLock());
    const TMibNode* node = m_tree->FindNode(oid);
    if (node == nullptr) return false;
    name = node->GetName();
    description = node->GetDescription();
    return true;
  }

 private:
  TRefPtr<TMibTree> m_tree = MakeRef<TMibTree>();
  bool m_ok = false;
};

class TSNMPTrapPluginPeerTest : public TAgentTestBase {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_mib.Ok());
    ASSERT_TRUE(m_collector.StartTrapCollector());
    m_context.SetSnmpManager(&m_collector);
    m_context.SetMibTree(&m_mib);
  }
  void TearDown() override { m_collector.Close(); }

  static TSnmpManager::TCollectorSettings Settings() {
    TSnmpManager::TCollectorSettings settings;
    settings.port = 0;
    return settings;
  }

  std::unique_ptr<TSNMPTrapPlugin> MakeAgent(const char* community) {
    std::unique_ptr<TTavrixPlugin> made = Make("TSNMPTrapPlugin", 0);
    auto agent =
        std::unique_ptr<TSNMPTrapPlugin>(dynamic_cast<TSNMPTrapPlugin*>(made.release()));
    EXPECT_NE(agent, nullptr);
    agent->SetDSN(community);
    return agent;
  }

  // snmptrap -v 1 -c <community> <collector> enterprise agent-addr generic specific uptime
  // [oid type value]..., then waits until the collector holds `expected` traps.
  void SendTrap(const std::string& community, std::vector<std::string> trap,
                std::size_t expected) {
    std::vector<std::string> argv = {
        "snmptrap", "-v", "1", "-c", community, "-Lf", "/dev/null",
        "127.0.0.1:" + std::to_string(m_collector.GetTrapPort())};
    argv.insert(argv.end(), trap.begin(), trap.end());
    std::string output;
    EXPECT_FALSE(platform::ChildProcess::Run(argv, &output)) << output;
    EXPECT_TRUE(WaitUntil(
        [&] {
          std::size_t count = 0;
          return m_collector.GetTrapCount(count) && count == expected;
        },
        10s));
  }

  std::size_t TrapCount() {
    std::size_t count = 0;
    EXPECT_TRUE(m_collector.GetTrapCount(count));
    return count;
  }

  TFolderMibTree m_mib{std::string(OV_SOURCE_DIR) + "/testdata/mib"};
  TSnmpManager m_collector{Settings()};
};

TEST_F(TSNMPTrapPluginPeerTest, TwoTrapsFailOneTestAndTheNextPasses) {
  auto agent = MakeAgent("");
  EXPECT_TRUE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(TSNMPTrapPlugin::kNoTrapsText));

  SendTrap("orvtrap", {".1.3.6.1.4.1.8072.2.3", "127.0.0.1", "6", "17", "1234",
                       ".1.3.6.1.4.1.8072.9.9.0", "s", "hello"},
           1);
  SendTrap("orvtrap", {".1.3.6.1.4.1.8072.2.4", "127.0.0.1", "3", "0", "55",
                       ".1.3.6.1.2.1.2.2.1.2.1", "s", "lo", ".1.3.6.1.2.1.2.2", "i", "7"},
           2);
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(TSNMPTrapPlugin::kTrapsText));
  ASSERT_EQ(agent->GetErrorLogCount(), 1);
  TString title = Text(TSNMPTrapPlugin::kReportTitleText);
  title.Trim();
  // An unknown OID is shown as it is; an instance of a column with its column's name and
  // description; a node of the tree by its own. Descriptions are the tree's words as stored.
  const std::string expected =
      title.Str() +
      "\nAgent: 127.0.0.1\nComunity: orvtrap\nGeneric Trap: Enterprise specific\n"
      "Specific Trap: 17\nTimestamp: 1234\nEnterpirse OID: 1.3.6.1.4.1.8072.2.3\n"
      "Source IP: 127.0.0.1\nAddidtional OID's\nOID: 1.3.6.1.4.1.8072.9.9.0\nData: hello\n\n"
      "Agent: 127.0.0.1\nComunity: orvtrap\nGeneric Trap: LinkUp\nSpecific Trap: 0\n"
      "Timestamp: 55\nEnterpirse OID: 1.3.6.1.4.1.8072.2.4\nSource IP: 127.0.0.1\n"
      "Addidtional OID's\nOID: ifDescr\nData: lo\nDesc: \" A text naming the interface. \" \n"
      "Addidtional OID's\nOID: ifTable\nData: 7\nDesc: \" A list of interface entries. \" \n\n";
  EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage().Str(), expected);
  EXPECT_EQ(TrapCount(), 0u);

  EXPECT_TRUE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(TSNMPTrapPlugin::kNoTrapsText));
  EXPECT_EQ(agent->GetErrorLogCount(), 1);
}

TEST_F(TSNMPTrapPluginPeerTest, TrapsOfOtherHostsAndCommunitiesStay) {
  static const struct {
    const char* name;
    const char* agentCommunity;
    const char* trapCommunity;
    const char* agentAddress;  // the trap's agent-addr field; it comes from 127.0.0.1
    bool taken;
  } kCases[] = {
      {"sent on behalf of another host", "", "orvtrap", "10.9.9.9", false},
      {"any community", "", "other", "127.0.0.1", true},
      {"another community", "orvtrap", "other", "127.0.0.1", false},
      {"the agent's community", "orvtrap", "orvtrap", "127.0.0.1", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = TrapCount();
    SendTrap(c.trapCommunity, {".1.3.6.1.4.1.8072.2.3", c.agentAddress, "6", "1", "1"},
             before + 1);
    auto agent = MakeAgent(c.agentCommunity);
    EXPECT_EQ(agent->Test(true), !c.taken);
    EXPECT_EQ(agent->GetResultText(),
              Text(c.taken ? TSNMPTrapPlugin::kTrapsText : TSNMPTrapPlugin::kNoTrapsText));
    EXPECT_EQ(TrapCount(), c.taken ? before : before + 1);
  }
}

}  // namespace
}  // namespace ov
