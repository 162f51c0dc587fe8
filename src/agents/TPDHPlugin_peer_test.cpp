// The performance-counter agent on this machine's own performance data under real load
// (stress-ng on every processor: the case runs alone; socat copying over the loopback), and
// against a host of its own that this platform cannot read.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "agents/TPDHPlugin.h"
#include "clients/perf/TPerfDataReader.h"
#include "platform/LocalPerfSource.h"
#include "testing/TAgentTestBase.h"
#include "testing/TNetworkLab.h"
#include "testing/TNginxPeer.h"
#include "testing/TRunningProgram.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

class TPDHPluginPeerTest : public TAgentTestBase {
 protected:
  TPDHPluginPeerTest() : m_reader(std::make_unique<platform::LocalPerfSource>()) {
    m_context.SetPerfDataReader(&m_reader);
  }

  std::unique_ptr<TTavrixPlugin> MakeAgent(const char* object, const char* counter,
                                           const char* instance) {
    std::unique_ptr<TTavrixPlugin> agent = Make("TPDHPlugin", 0);
    auto& pdh = dynamic_cast<TPDHPlugin&>(*agent);
    pdh.SetObject(object);
    pdh.SetCounter(counter);
    pdh.SetInstance(instance);
    pdh.SetOperation(TPDHPlugin::kGreater);
    pdh.SetCompareValue("0");
    return agent;
  }

  float StoredValue(TTavrixPlugin& agent) {
    TPtrArray<TStatSample> samples;
    EXPECT_TRUE(agent.GetStatisticsStore(TPDHPlugin::kParameter)->CopySamples(samples, 1000));
    EXPECT_EQ(samples.GetCount(), 1);
    return samples.GetCount() == 1 ? samples.GetAt(0).value : -1.0f;
  }

  TPerfDataReader m_reader;
};

TEST_F(TPDHPluginPeerTest, ProcessorTimeUnderFullLoad) {
  TFullCpuLoad stress;
  ASSERT_EQ(stress.GetError(), "");
  std::unique_ptr<TTavrixPlugin> agent = MakeAgent("Processor", "% Processor Time", "_Total");
  dynamic_cast<TPDHPlugin&>(*agent).SetCompareValue("50");
  EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  EXPECT_GT(StoredValue(*agent), 50.0f);
}

TEST_F(TPDHPluginPeerTest, LoopbackBytesWhileSocatCopies) {
  const uint16_t port = FindClosedLoopbackPort();
  TRunningProgram sink({"socat", "-u",
                        "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                        "OPEN:/dev/null"});
  ASSERT_EQ(sink.GetStartError(), "");
  TRunningProgram source({"socat", "-u", "OPEN:/dev/zero",
                          "TCP:127.0.0.1:" + std::to_string(port) + ",retry=100,interval=0.1"});
  ASSERT_EQ(source.GetStartError(), "");
  std::unique_ptr<TTavrixPlugin> agent = MakeAgent("Network Interface", "Bytes Total/sec", "lo");
  ASSERT_TRUE(WaitUntil([&] { return agent->Test(true); }, 20s, 100ms))
      << agent->GetResultText().Str();
  TPtrArray<TStatSample> samples;
  ASSERT_TRUE(agent->GetStatisticsStore(TPDHPlugin::kParameter)->CopySamples(samples, 1000));
  ASSERT_GE(samples.GetCount(), 1);
  EXPECT_GT(samples.GetAt(samples.GetCount() - 1).value, 0.0f);
}

TEST_F(TPDHPluginPeerTest, RemoteHostIsRefusedBeforeAnyTraffic) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << lab.Error();
  m_owner = TRefPtr<IAgentOwner>(new TAgentTestOwner("10.77.0.1"));
  std::unique_ptr<TTavrixPlugin> agent = MakeAgent("Memory", "Available MBytes", "");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(agent->Test(false));
  // Refused at once, and no host record was made for it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(m_reader.GetHostCount(), 0);
  const TString message("Performance data of remote hosts is not supported on this platform");
  EXPECT_EQ(agent->GetResultText(), message);
  ASSERT_EQ(agent->GetErrorLogCount(), 1);
  EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage(),
            TString::Formatted(Text(474).CStr(), message.CStr()));
  EXPECT_EQ(StoredValue(*agent), -10000.0f);
}

}  // namespace
}  // namespace ov
