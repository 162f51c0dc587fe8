// Ping runs and trace routes against hosts in network namespaces: the test's own namespace
// (the client), two routers r1 and r2 and a target behind them. Each case runs once through a
// raw socket and once through a ping socket. Runs as root.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "clients/TIcmpApi.h"
#include "testing/TNetworkLab.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

enum class TPath { kRaw, kPing };

// The chain: client 10.77.0.254 - r1 10.77.0.1 | 10.77.1.1 - r2 10.77.1.2 | 10.77.2.1 -
// target 10.77.2.2.
constexpr std::size_t kTarget = 2;

class TIcmpApiPeerTest : public ::testing::TestWithParam<TPath> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_lab.Ok()) << m_lab.Error();
    ASSERT_TRUE(m_lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << m_lab.Error();
    ASSERT_TRUE(m_lab.AddHostBehind(0, "10.77.1.2", "02:00:5e:10:00:02", "10.77.1.1"))
        << m_lab.Error();
    ASSERT_TRUE(m_lab.AddHostBehind(1, "10.77.2.2", "02:00:5e:10:00:03", "10.77.2.1"))
        << m_lab.Error();
    ASSERT_TRUE(m_lab.SetHostsFile("10.77.0.1 r1\n10.77.1.2 r2\n10.77.2.2 target\n"))
        << m_lab.Error();
    if (GetParam() == TPath::kPing) {
      // The kernel's default "1 0" admits nobody to ping sockets.
      ASSERT_TRUE(m_lab.Run({"sysctl", "-q", "-w", "net.ipv4.ping_group_range=0 0"}))
          << m_lab.Error();
    }
  }

  std::unique_ptr<TIcmpApi> MakeApi() {
    return std::make_unique<TIcmpApi>(GetParam() == TPath::kRaw ? platform::IcmpSocket::MakeRaw()
                                                                : platform::IcmpSocket::MakePing(),
                                      platform::Clock::Real());
  }

  TNetworkLab m_lab;
};

TEST_P(TIcmpApiPeerTest, TraceNamesBothRoutersAndTheTarget) {
  TTraceHopArray hops;
  std::unique_ptr<TIcmpApi> api = MakeApi();
  ASSERT_TRUE(api->Traceroute("10.77.2.2", hops)) << api->GetErrorText().CStr();
  ASSERT_EQ(hops.GetCount(), 3u);
  static const char* const kAddresses[] = {"10.77.0.1", "10.77.1.2", "10.77.2.2"};
  static const char* const kNames[] = {"r1", "r2", "target"};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hops.Get(i).address, kAddresses[i]);
    EXPECT_EQ(hops.Get(i).hostName, kNames[i]);
    EXPECT_LT(hops.Get(i).replyTime, 2000u);
  }
}

TEST_P(TIcmpApiPeerTest, ASlowResponderRaisesTheAverage) {
  uint32_t average = 0;
  float loss = 1;
  std::unique_ptr<TIcmpApi> api = MakeApi();
  ASSERT_TRUE(api->Ping("10.77.2.2", 3, average, loss)) << api->GetErrorText().CStr();
  EXPECT_EQ(loss, 0.0f);
  ASSERT_NE(average, TIcmpApi::kNoAverage);
  const uint32_t before = average;

  ASSERT_TRUE(
      m_lab.RunInHost(kTarget, {"sysctl", "-q", "-w", "net.ipv4.icmp_echo_ignore_all=1"}))
      << m_lab.Error();
  // With the kernel silent nothing answers at all.
  ASSERT_TRUE(MakeApi()->Ping("10.77.2.2", 1, average, loss));
  EXPECT_EQ(average, TIcmpApi::kNoAverage);
  EXPECT_EQ(loss, 100.0f);

  TNetworkLab::TProgram* responder = m_lab.StartInHost(
      kTarget,
      {"/usr/bin/python3", OV_SOURCE_DIR + "/../../tests/peers/icmp/echo-responder.py", "50"});
  ASSERT_NE(responder, nullptr) << m_lab.Error();
  ASSERT_TRUE(WaitUntil([&] { return responder->Output().find("listening") != std::string::npos; },
                        std::chrono::seconds(30)))
      << responder->Output() << (responder->Stop(), responder->ErrorOutput());
  ASSERT_TRUE(MakeApi()->Ping("10.77.2.2", 3, average, loss));
  EXPECT_EQ(loss, 0.0f);
  ASSERT_NE(average, TIcmpApi::kNoAverage);
  // Every answer waits the responder's 50 ms (less at most the millisecond the average drops);
  // a busy machine may add to it. The round trip before is no floor: measured at another
  // moment, a busy one, it can exceed this one's own.
  EXPECT_GE(average, 50u - 1);
  EXPECT_LT(average, before + 50 + 1000);
  responder->Stop();
}

TEST_P(TIcmpApiPeerTest, DroppedIcmpGivesTotalLossAndElevenSilentHops) {
  ASSERT_TRUE(m_lab.Run({"nft", "add", "table", "ip", "ovping"})) << m_lab.Error();
  ASSERT_TRUE(m_lab.Run({"nft", "add", "chain", "ip", "ovping", "input",
                         "{ type filter hook input priority 0 ; }"}))
      << m_lab.Error();
  ASSERT_TRUE(m_lab.Run({"nft", "add", "rule", "ip", "ovping", "input", "ip", "protocol", "icmp",
                         "drop"}))
      << m_lab.Error();
  // Every echo waits out its whole time-out: the ping run and the trace route, each with its
  // own socket, wait at once.
  TTraceHopArray hops;
  bool traced = false;
  std::unique_ptr<TIcmpApi> tracer = MakeApi();
  std::thread trace([&] { traced = tracer->Traceroute("10.77.2.2", hops); });
  uint32_t average = 0;
  float loss = 0;
  const bool pinged = MakeApi()->Ping("10.77.2.2", 3, average, loss);
  trace.join();
  ASSERT_TRUE(pinged);
  EXPECT_EQ(average, TIcmpApi::kNoAverage);
  EXPECT_EQ(loss, 100.0f);
  ASSERT_TRUE(traced);
  ASSERT_EQ(hops.GetCount(), 11u);
  for (uint32_t i = 0; i < hops.GetCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hops.Get(i).address, "*");
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, TIcmpApiPeerTest, ::testing::Values(TPath::kRaw, TPath::kPing),
                         [](const ::testing::TestParamInfo<TPath>& info) {
                           return info.param == TPath::kRaw ? std::string("RawSocket")
                                                            : std::string("PingSocket");
                         });

}  // namespace
}  // namespace ov
