// The ping agent against a host in a network namespace whose input drops a share of the echo
// requests: the loss is measured echo by echo and judged by the agent's loss limit, and the
// loss statistic holds the share. Runs as root.
#include "agents/TPingPlugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "testing/TAgentTestBase.h"
#include "testing/TNetworkLab.h"

namespace ov {
namespace {

constexpr const char* kHost = "10.77.0.1";

class TPingPluginPeerTest : public TAgentTestBase {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_lab.Ok()) << m_lab.Error();
    ASSERT_TRUE(m_lab.AddHost(kHost, "02:00:5e:10:00:01")) << m_lab.Error();
    m_owner = TRefPtr<IAgentOwner>(new TAgentTestOwner(kHost));
  }

  // Drops the host's incoming echo requests whose running number (from 0, counted by the
  // rule) modulo 3 matches: `op` "==" and "0" drops the first of each three, "!=" and "2"
  // the first two. A fresh rule restarts the count.
  void DropEchoes(const char* op, const char* value) {
    ASSERT_TRUE(m_lab.RunInHost(0, {"nft", "flush", "ruleset"})) << m_lab.Error();
    ASSERT_TRUE(m_lab.RunInHost(0, {"nft", "add", "table", "ip", "ovloss"})) << m_lab.Error();
    ASSERT_TRUE(m_lab.RunInHost(0, {"nft", "add", "chain", "ip", "ovloss", "input",
                                    "{ type filter hook input priority 0 ; }"}))
        << m_lab.Error();
    ASSERT_TRUE(m_lab.RunInHost(0, {"nft", "add", "rule", "ip", "ovloss", "input", "icmp", "type",
                                    "echo-request", "numgen", "inc", "mod", "3", op, value,
                                    "drop"}))
        << m_lab.Error();
  }

  std::unique_ptr<TPingPlugin> MakeAgent() {
    std::unique_ptr<TTavrixPlugin> made = Make("TPingPlugin", 0);
    auto agent = std::unique_ptr<TPingPlugin>(dynamic_cast<TPingPlugin*>(made.release()));
    EXPECT_NE(agent, nullptr);
    if (!agent) return agent;
    // A dropped echo waits its time-out; a short one keeps the case cheap (answers on the
    // link come within a millisecond).
    agent->SetIcmpApiFactory([] {
      auto api = std::make_unique<TIcmpApi>();
      api->SetEchoTimeout(std::chrono::milliseconds(1000));
      return api;
    });
    agent->AttachStatistics(false);
    return agent;
  }

  TNetworkLab m_lab;
};

TEST_F(TPingPluginPeerTest, APartialLossIsMeasuredAndJudgedByTheLimit) {
  static const struct {
    const char* name;
    const char* op;
    const char* value;
    bool passes;
    float loss;
  } kCases[] = {
      {"one echo in three dropped", "==", "0", true, 100.0f / 3},
      {"two echoes in three dropped", "!=", "2", false, 200.0f / 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DropEchoes(c.op, c.value);
    std::unique_ptr<TPingPlugin> agent = MakeAgent();
    ASSERT_NE(agent, nullptr);
    // The defaults: three echoes against a loss limit of 50 %.
    EXPECT_EQ(agent->GetPacketsToSend(), 3u);
    EXPECT_EQ(agent->GetLossLimit(), 50.0f);
    EXPECT_EQ(agent->Test(true), c.passes);
    const std::vector<float> averages = Stored(*agent, TPingPlugin::kAverageParameter);
    const std::vector<float> losses = Stored(*agent, TPingPlugin::kLossParameter);
    ASSERT_EQ(averages.size(), 1u);
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_FLOAT_EQ(losses[0], c.loss);
    EXPECT_GE(averages[0], 0.0f);
    EXPECT_LT(averages[0], 1000.0f);
    const TString result = TString::Formatted(Text(TPingPlugin::kResultText).CStr(),
                                              static_cast<int>(averages[0]),
                                              static_cast<int>(c.loss));
    EXPECT_EQ(agent->GetResultText(), result);
    if (c.passes) {
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
    } else {
      EXPECT_EQ(Errors(*agent),
                std::vector<std::string>{TString::Formatted(Text(TPingPlugin::kLossText).CStr(),
                                                            static_cast<double>(c.loss), 50.0)
                                             .Str()});
    }
  }
}

}  // namespace
}  // namespace ov
