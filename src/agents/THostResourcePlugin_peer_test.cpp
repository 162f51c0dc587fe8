// The CPU load and NIC load agents on this machine's own performance data, with real load:
// stress-ng keeps every processor busy (these cases run alone: RUN_SERIAL), socat copies
// data over the loopback interface.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "agents/TCPULoadPlugin.h"
#include "agents/TNetworkBytesPlugin.h"
#include "clients/perf/TPerfDataReader.h"
#include "platform/LocalPerfSource.h"
#include "platform/ProcessFigures.h"
#include "testing/TAgentTestBase.h"
#include "testing/TNginxPeer.h"
#include "testing/TRunningProgram.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

uint64_t LoopbackBytes() {
  std::vector<platform::NetworkInterfaceBytes> interfaces;
  if (platform::ReadNetworkInterfaces(interfaces)) return 0;
  for (const auto& entry : interfaces) {
    if (entry.name == "lo") return entry.receivedBytes + entry.sentBytes;
  }
  return 0;
}

class THostResourcePluginPeerTest : public TAgentTestBase {
 protected:
  THostResourcePluginPeerTest() : m_reader(std::make_unique<platform::LocalPerfSource>()) {
    m_context.SetPerfDataReader(&m_reader);
  }

  TPerfDataReader m_reader;
};

TEST_F(THostResourcePluginPeerTest, CpuAgentFailsUnderFullLoadListingTheStressProcesses) {
  TFullCpuLoad stress;
  ASSERT_EQ(stress.GetError(), "");
  std::unique_ptr<TTavrixPlugin> agent = Make("TCPULoadPlugin", 0);
  auto& cpu = dynamic_cast<TCPULoadPlugin&>(*agent);
  cpu.SetProcessor("_Total");
  cpu.SetMaxLoad(10.0f);
  cpu.SetProcessReport(true);
  EXPECT_FALSE(agent->Test(true)) << agent->GetResultText().Str();
  ASSERT_EQ(agent->GetErrorLogCount(), 1);
  const std::string entry = agent->GetErrorLogEntry(0)->GetMessage().Str();
  const std::string head = Text(24).Str().substr(0, Text(24).Str().find('%'));
  EXPECT_EQ(entry.substr(0, head.size() + 6), head + "_Total");
  EXPECT_NE(entry.find(Text(276).Str()), std::string::npos) << entry;
  EXPECT_NE(entry.find("\r\nstress-ng"), std::string::npos) << entry;
  EXPECT_EQ(entry.find("_Total", head.size() + 6), std::string::npos) << entry;
  TPtrArray<TStatSample> samples;
  ASSERT_TRUE(agent->GetStatisticsStore(5)->CopySamples(samples, 1000));
  ASSERT_EQ(samples.GetCount(), 1);
  EXPECT_GT(samples.GetAt(0).value, 10.0f);
  EXPECT_LE(samples.GetAt(0).value, 100.0f);
}

TEST_F(THostResourcePluginPeerTest, NicAgentMeasuresTheLoopbackWhileSocatCopies) {
  const uint16_t port = FindClosedLoopbackPort();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  TRunningProgram sink({"socat", "-u",
                        "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                        "OPEN:/dev/null"});
  ASSERT_EQ(sink.GetStartError(), "");
  TRunningProgram source(
      {"socat", "-u", "OPEN:/dev/zero", "TCP:" + address + ",retry=100,interval=0.1"});
  ASSERT_EQ(source.GetStartError(), "");
  const uint64_t before = LoopbackBytes();
  ASSERT_TRUE(WaitUntil([&] { return LoopbackBytes() > before + (64u << 20); }, 20s, 50ms));

  std::unique_ptr<TTavrixPlugin> agent = Make("TNetworkBytesPlugin", 0);
  EXPECT_EQ(dynamic_cast<TNetworkBytesPlugin&>(*agent).GetInterface(), TString("lo"));
  // Without an error record only the measurement counts.
  EXPECT_TRUE(agent->Test(false)) << agent->GetResultText().Str();
  TPtrArray<TStatSample> samples;
  ASSERT_TRUE(agent->GetStatisticsStore(11)->CopySamples(samples, 1000));
  ASSERT_EQ(samples.GetCount(), 1);
  EXPECT_GT(samples.GetAt(0).value, 0.0f);
  // The text shows the measured rate, the sample holds it as a float: at half a million KB/s
  // the two may round one apart.
  const int shown = static_cast<int>(samples.GetAt(0).value);
  bool matched = false;
  for (int rate = shown - 1; rate <= shown + 1; ++rate) {
    matched = matched || agent->GetResultText() == TString::Formatted(Text(502).CStr(), rate);
  }
  EXPECT_TRUE(matched) << agent->GetResultText().Str() << " / " << shown;
}

}  // namespace
}  // namespace ov
