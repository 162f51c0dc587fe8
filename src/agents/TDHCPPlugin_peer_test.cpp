// The DHCP agent against dnsmasq running in a host of a private network: a lease acknowledged
// and released, tests that wait their turn for the client port, a port held by another
// socket, and a server gone while replies of other exchanges and other servers arrive.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agents/TDHCPPlugin.h"
#include "clients/TDhcpMessage.h"
#include "platform/SocketAddress.h"
#include "platform/UdpEndpoint.h"
#include "testing/TAgentTestBase.h"
#include "testing/TNetworkLab.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

constexpr const char* kServer = "10.77.0.1";

class TDHCPPeerTest : public TAgentTestBase {
 protected:
  std::unique_ptr<TTavrixPlugin> MakeAgent() {
    std::unique_ptr<TTavrixPlugin> agent = Make("TDHCPPlugin", 0);
    agent->SetOwner(m_server.Get());
    return agent;
  }

  // A reply of the kind to the client port of this side, from a socket of the lab.
  static void SendReply(uint32_t transactionId, const char* serverId, uint8_t type) {
    TDhcpMessage reply;
    reply.SetOp(2);
    reply.SetTransactionId(transactionId);
    in_addr address{};
    inet_pton(AF_INET, "10.77.0.120", &address);
    reply.SetYourAddress(address.s_addr);
    reply.AddOption(TDhcpMessage::kMessageTypeOption, &type, 1);
    inet_pton(AF_INET, serverId, &address);
    reply.AddOption(TDHCPPlugin::kServerIdOption, &address.s_addr, 4);
    const std::vector<uint8_t> bytes = reply.Encode();
    platform::UdpEndpoint sender;
    platform::SocketAddress to;
    ASSERT_TRUE(platform::SocketAddress::Parse("127.0.0.1", TDHCPPlugin::kClientPort, to));
    ASSERT_FALSE(sender.SendTo(bytes.data(), bytes.size(), to));
  }

  TRefPtr<IAgentOwner> m_server{new TAgentTestOwner(kServer)};
};

TEST_F(TDHCPPeerTest, LeaseFromDnsmasqAndTheCasesWithoutOne) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.AddHost(kServer, "02:00:5e:10:00:01")) << lab.Error();
  ASSERT_TRUE(lab.Run({"ip", "route", "add", "255.255.255.255/32", "dev", "lab0"})) << lab.Error();
  TNetworkLab::TProgram* dnsmasq = lab.StartInHost(
      0, {"dnsmasq", "--no-daemon", "--port=0", "--conf-file=/dev/null", "--no-hosts",
          "--no-resolv", "--no-ping", "--user=root", "--group=root", "--log-dhcp",
          "--log-facility=-", "--pid-file=" + m_root.File("dnsmasq.pid"),
          "--dhcp-leasefile=" + m_root.File("dnsmasq.leases"),
          "--dhcp-range=10.77.0.100,10.77.0.150,255.255.255.0,1h"});
  ASSERT_NE(dnsmasq, nullptr) << lab.Error();
  // dnsmasq answers once it listens (a busy machine may take a while): a discover of the test
  // is sent again each second until an offer comes back.
  {
    platform::UdpEndpoint probe;
    ASSERT_FALSE(probe.Bind(platform::SocketAddress::AnyIPv4(TDHCPPlugin::kClientPort)));
    platform::SocketAddress server;
    ASSERT_TRUE(platform::SocketAddress::Parse(kServer, TDHCPPlugin::kServerPort, server));
    TDhcpMessage discover;
    discover.SetTransactionId(77);
    discover.SetClientHardwareAddress("\x02\x11\x22\x33\x44\x55");
    discover.AddOption(TDhcpMessage::kMessageTypeOption, &TDHCPPlugin::kDiscover, 1);
    const std::vector<uint8_t> bytes = discover.Encode();
    bool offered = false;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!offered && std::chrono::steady_clock::now() < deadline) {
      ASSERT_FALSE(probe.SendTo(bytes.data(), bytes.size(), server));
      std::vector<uint8_t> buffer(1500);
      platform::UdpEndpoint::Datagram datagram;
      while (!offered && !probe.ReceiveFrom(buffer.data(), buffer.size(), datagram, 1s)) {
        TDhcpMessage reply;
        reply.Decode(buffer.data(), datagram.size);
        offered = reply.GetOp() == 2 && reply.GetTransactionId() == 77;
      }
    }
    ASSERT_TRUE(offered) << (dnsmasq->Stop(), dnsmasq->Output() + dnsmasq->ErrorOutput());
  }

  // A lease, released at once.
  std::unique_ptr<TTavrixPlugin> agent = MakeAgent();
  EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().CStr();
  const std::string leased = agent->GetResultText().Str();
  EXPECT_EQ(leased.rfind(Text(TDHCPPlugin::kLeasedText).Str() + " (10.77.0.", 0), 0u) << leased;
  EXPECT_EQ(leased.back(), ')');

  // A second test waits while another holds the client port.
  {
    std::unique_lock<std::mutex> turn(TDHCPPlugin::ClientPortMutex());
    std::atomic<bool> done{false};
    bool passed = false;
    std::unique_ptr<TTavrixPlugin> second = MakeAgent();
    std::thread other([&] {
      passed = second->Test(true);
      done = true;
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(done.load());
    turn.unlock();
    other.join();
    EXPECT_TRUE(passed) << second->GetResultText().CStr();
  }

  // The client port held by another socket.
  {
    platform::UdpEndpoint holder;
    ASSERT_FALSE(holder.Bind(platform::SocketAddress::AnyIPv4(TDHCPPlugin::kClientPort)));
    agent = MakeAgent();
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), Text(TDHCPPlugin::kBindFailedText));
  }

  dnsmasq->Stop();
  const std::string log = dnsmasq->Output() + dnsmasq->ErrorOutput();
  EXPECT_NE(log.find("DHCPRELEASE"), std::string::npos) << log;

  // No server: five attempts of 2 s, however many foreign replies arrive meanwhile.
  agent = MakeAgent();
  std::atomic<bool> done{false};
  std::thread foreign([&] {
    while (!done.load()) {
      SendReply(TDHCPPlugin::kFirstTransactionId, "10.77.0.9", TDHCPPlugin::kOffer);
      SendReply(999, kServer, TDHCPPlugin::kOffer);
      std::this_thread::sleep_for(200ms);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(agent->Test(true));
  const auto took = std::chrono::steady_clock::now() - start;
  done = true;
  foreign.join();
  EXPECT_EQ(agent->GetResultText(), Text(TDHCPPlugin::kNoAnswerText) + "(0)");
  EXPECT_GE(took, 9500ms);
  EXPECT_LT(took, 20s);
}

}  // namespace
}  // namespace ov
