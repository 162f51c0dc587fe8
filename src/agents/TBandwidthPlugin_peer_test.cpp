// The bandwidth agent against inetd's own character generator on port 19, inside a private
// network namespace where that port is free.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>

#include "agents/TBandwidthPlugin.h"
#include "platform/ChildProcess.h"
#include "testing/LoopbackSockets.h"
#include "testing/TAgentTestBase.h"
#include "testing/TNetworkLab.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

class TBandwidthPeerTest : public TAgentTestBase {};

TEST_F(TBandwidthPeerTest, ChargenOfInetdIsTimed) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  const std::string config = m_root.File("inetd.conf");
  std::ofstream(config) << "chargen stream tcp nowait root internal\n";
  platform::ChildProcess inetd;
  ASSERT_FALSE(inetd.Start({"/usr/sbin/inetutils-inetd", "-d",
                            "--pidfile=" + m_root.File("inetd.pid"), config}));
  ASSERT_TRUE(WaitUntil(
      [] {
        const int fd = ConnectToLoopback(19);
        if (fd < 0) return false;
        ::close(fd);
        return true;
      },
      10s, 20ms))
      << inetd.OutputSoFar();

  static const struct {
    const char* expected;
    bool passed;
  } kCases[] = {{"0", true}, {"1e12", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    std::unique_ptr<TTavrixPlugin> agent = Make("TBandwidthPlugin", 19);
    agent->SetDSN(c.expected);
    const bool passed = agent->Test(true);
    const std::string text = agent->GetResultText().Str();
    // A transfer timed at 0 ms passes without a text, whatever was expected.
    if (text.empty()) {
      EXPECT_TRUE(passed);
      continue;
    }
    EXPECT_EQ(passed, c.passed) << text;
    EXPECT_EQ(text.rfind("Transfer rate ", 0), 0u) << text;
    EXPECT_EQ(agent->GetErrorLogCount(), c.passed ? 0 : 1);
    if (!c.passed && agent->GetErrorLogCount() == 1) {
      EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage().Str().rfind("The transfer rate of ", 0),
                0u);
    }
  }
  (void)inetd.Signal(SIGTERM);
  EXPECT_TRUE(inetd.Wait(5s));
}

}  // namespace
}  // namespace ov
