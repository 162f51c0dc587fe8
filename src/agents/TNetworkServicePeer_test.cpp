// The DNS, port scan, TFTP and LDAP agents against real servers: dnsmasq and socat listeners
// inside a private network lab (they take ports 53, 22 and 80 of its own loopback), tftpd-hpa
// and slapd on free loopback ports, and UDP peers of the test that answer as a broken or
// silent TFTP server would.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agents/TTCPPortScanPlugin.h"
#include "clients/TSocket.h"
#include "core/TFirstConnect.h"
#include "platform/ChildProcess.h"
#include "platform/DnsQuery.h"
#include "platform/SocketAddress.h"
#include "platform/TcpStream.h"
#include "platform/UdpEndpoint.h"
#include "testing/TAgentTestBase.h"
#include "testing/TNetworkLab.h"
#include "testing/TSilentListener.h"
#include "testing/TSlapdPeer.h"
#include "testing/TTempDir.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class TNetworkServicePeerTest : public TAgentTestBase {
 protected:
  void ExpectTest(TTavrixPlugin& agent, bool passed, const TString& text, bool regular = true) {
    EXPECT_EQ(agent.Test(regular), passed) << agent.GetResultText().CStr();
    EXPECT_EQ(agent.GetResultText(), text);
  }
  std::unique_ptr<TTavrixPlugin> MakeFor(const char* className, const char* destination,
                                         uint16_t port) {
    std::unique_ptr<TTavrixPlugin> agent = Make(className, port);
    m_owners.emplace_back(new TAgentTestOwner(destination));
    agent->SetOwner(m_owners.back().Get());
    return agent;
  }

  std::vector<TRefPtr<IAgentOwner>> m_owners;
};

// ---- DNS ----

TEST_F(TNetworkServicePeerTest, DnsAgainstDnsmasq) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.SetHostsFile("127.0.0.1 localhost\n127.0.0.1 dns.lab\n")) << lab.Error();
  TTempDir files;
  // dnsmasq runs in the lab's own namespace: started from this thread, which is inside it.
  platform::ChildProcess server;
  ASSERT_FALSE(server.Start({"dnsmasq", "-k", "--conf-file=/dev/null", "--no-hosts",
                             "--no-resolv", "--port=53", "--listen-address=127.0.0.1",
                             "--bind-interfaces", "--log-queries", "--log-facility=-",
                             "--user=root", "--group=root",
                             "--pid-file=" + files.File("dnsmasq.pid"), "--local=/test/",
                             "--host-record=web.test,10.0.0.1",
                             "--host-record=mail.test,10.0.0.2"}));
  ASSERT_TRUE(WaitUntil(
      [] {
        return platform::QueryDnsServer("127.0.0.1", 53, "mail.test", platform::kDnsTypeA, 2s) ==
               platform::DnsOutcome::kAnswered;
      },
      10s, 50ms));

  static const struct {
    const char* server;
    const char* list;
    bool passed;
    const char* failedLines;  // null: passed with "DNS query succeeded"
  } kCases[] = {
      {"127.0.0.1", "web.test,10.0.0.1", true, nullptr},
      {"dns.lab", "mail.test;10.0.0.2", true, nullptr},
      {"127.0.0.1", "web.test,nothere.test,10.0.0.1", false,
       "DNS name does not exist (nothere.test)\n"},
      {"127.0.0.1", "web.test, web.test", false, "DNS name does not exist ( web.test)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.list);
    std::unique_ptr<TTavrixPlugin> agent = MakeFor("TDNSPlugin", c.server, 53);
    agent->SetDSN(c.list);
    if (c.passed) {
      ExpectTest(*agent, true, "DNS query succeeded");
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
    } else {
      const TString text = TString::Formatted(Text(22).CStr(), c.failedLines);
      ExpectTest(*agent, false, text);
      ASSERT_EQ(agent->GetErrorLogCount(), 1);
      EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage(), text);
    }
  }

  // A server name that does not resolve: nothing is asked.
  std::unique_ptr<TTavrixPlugin> agent = MakeFor("TDNSPlugin", "nowhere.invalid", 53);
  agent->SetDSN("never-asked.test");
  ExpectTest(*agent, false, TString::Formatted(Text(3).CStr(), "nowhere.invalid"));

  server.Signal(SIGTERM);
  ASSERT_TRUE(server.Wait(5s));
  const std::string log = server.ErrorOutput();
  EXPECT_NE(log.find("query[PTR] 1.0.0.10.in-addr.arpa from 127.0.0.1"), std::string::npos)
      << log;
  EXPECT_NE(log.find("query[A]  web.test from 127.0.0.1"), std::string::npos) << log;
  EXPECT_EQ(log.find("never-asked"), std::string::npos) << log;

  // With the server gone the test ends well within its limit.
  agent = MakeFor("TDNSPlugin", "127.0.0.1", 53);
  agent->SetDSN("web.test");
  const auto start = Clock::now();
  EXPECT_FALSE(agent->Test(true));
  EXPECT_LT(Clock::now() - start, 30s);
  EXPECT_NE(agent->GetResultText().Find("(web.test)"), -1) << agent->GetResultText().CStr();
}

// ---- Port scan ----

// A socat listener on a port of the lab's loopback, ready when it returns.
std::unique_ptr<platform::ChildProcess> Listen(uint16_t port) {
  auto socat = std::make_unique<platform::ChildProcess>();
  EXPECT_FALSE(socat->Start({"socat",
                             "TCP-LISTEN:" + std::to_string(port) +
                                 ",bind=127.0.0.1,reuseaddr,fork",
                             "SYSTEM:true"}));
  EXPECT_TRUE(WaitUntil(
      [port] {
        TSocket probe;
        probe.Create(0, TSocket::kTcp);
        return probe.Connect("127.0.0.1", port);
      },
      10s, 20ms));
  return socat;
}

TEST_F(TNetworkServicePeerTest, PortScanInTheLab) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  std::unique_ptr<platform::ChildProcess> ssh = Listen(22);
  std::unique_ptr<platform::ChildProcess> web = Listen(80);

  static const struct {
    const char* list;  // null: the default list
    bool inverted;
    bool passed;
    uint32_t text;
    const char* ports;
  } kCases[] = {
      {nullptr, false, false, 46, " 22, 80"},
      {nullptr, true, false, 47, " 143, 21, 23, 69, 3389, 1494, 25, 110, 443, 53, 389"},
      {"22,80", true, true, 507, ""},
      {"21,23-25", false, true, 508, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<TTavrixPlugin> agent = Make("TTCPPortScanPlugin", 0);
    if (c.list != nullptr) agent->SetDSN(c.list);
    dynamic_cast<TTCPPortScanPlugin&>(*agent).SetInverted(c.inverted);
    const TString text(Text(c.text).Str() + c.ports);
    ExpectTest(*agent, c.passed, text);
    EXPECT_EQ(agent->GetErrorLogCount(), c.passed ? 0 : 1);
  }

  // A port whose SYN is never answered counts as closed once the connect time-out passed.
  SetConnectTimeout(1s);
  TSilentListener silent;
  std::unique_ptr<TTavrixPlugin> agent = Make("TTCPPortScanPlugin", 0);
  agent->SetDSN(TString(std::to_string(silent.Port())));
  const auto start = Clock::now();
  ExpectTest(*agent, true, Text(508));
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 10s);
}

// ---- TFTP ----

// A UDP peer of the test on a free loopback port: it reads the request and sends the
// replies, one after another; with none it stays silent.
class TTftpTestPeer {
 public:
  explicit TTftpTestPeer(std::vector<std::string> replies) : m_replies(std::move(replies)) {
    EXPECT_FALSE(m_endpoint.Bind(platform::SocketAddress::LoopbackIPv4(0)));
    m_thread = std::thread([this] {
      std::string buffer(600, '\0');
      platform::UdpEndpoint::Datagram datagram;
      if (m_endpoint.ReceiveFrom(buffer.data(), buffer.size(), datagram, 15s)) return;
      m_request = buffer.substr(0, datagram.size);
      for (const std::string& reply : m_replies) {
        std::this_thread::sleep_for(100ms);
        (void)m_endpoint.SendTo(reply.data(), reply.size(), datagram.from);
      }
    });
  }
  ~TTftpTestPeer() { m_thread.join(); }
  uint16_t Port() const { return m_endpoint.LocalPort(); }
  // After the agent's test.
  const std::string& Request() const { return m_request; }

 private:
  std::vector<std::string> m_replies;
  platform::UdpEndpoint m_endpoint;
  std::thread m_thread;
  std::string m_request;
};

TEST_F(TNetworkServicePeerTest, TftpAgainstTftpdHpa) {
  TTempDir root;
  // A free UDP port for the server.
  uint16_t port = 0;
  {
    platform::UdpEndpoint probe;
    ASSERT_FALSE(probe.Bind(platform::SocketAddress::LoopbackIPv4(0)));
    port = probe.LocalPort();
  }
  platform::ChildProcess tftpd;
  ASSERT_FALSE(tftpd.Start({"/usr/sbin/in.tftpd", "--foreground", "--listen", "--address",
                            "127.0.0.1:" + std::to_string(port), "--secure", root.Path()}));
  std::unique_ptr<TTavrixPlugin> agent = Make("TTFTPPlugin", port);
  // The first request may come before the server listens: a short wait for an answer.
  bool passed = false;
  for (int i = 0; i < 5 && !passed; ++i) passed = agent->Test(true);
  EXPECT_TRUE(passed);
  EXPECT_EQ(agent->GetResultText(), Text(505));
  tftpd.Signal(SIGTERM);
  tftpd.Wait(5s);
}

TEST_F(TNetworkServicePeerTest, TftpSkipsZerosAndOverlongDatagrams) {
  const std::string error("\0\5\0\1File not found\0", 19);
  static const struct {
    const char* what;
    std::string first;
  } kCases[] = {
      {"a datagram of zeros", std::string(4, '\0')},
      {"600 bytes", std::string(600, '\3')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TTftpTestPeer peer({c.first, error});
    std::unique_ptr<TTavrixPlugin> agent = Make("TTFTPPlugin", peer.Port());
    ExpectTest(*agent, true, Text(505));
    EXPECT_EQ(agent->GetErrorLogCount(), 0);
  }
}

TEST_F(TNetworkServicePeerTest, TftpServerThatNeverAnswers) {
  TTftpTestPeer peer({});
  std::unique_ptr<TTavrixPlugin> agent = Make("TTFTPPlugin", peer.Port());
  const auto start = Clock::now();
  ExpectTest(*agent, false, "TFTP service is unavailable");
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 9s);
  EXPECT_LT(took, 20s);
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
  EXPECT_EQ(peer.Request(), std::string("\0\1OVT\0octet\0", 12));
}

// ---- LDAP ----

size_t CountBinds(const std::string& log) {
  size_t count = 0;
  for (size_t at = log.find("BIND dn="); at != std::string::npos; at = log.find("BIND dn=", at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(TNetworkServicePeerTest, LdapAgainstSlapd) {
  TSlapdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  static const struct {
    const char* user;  // "@": the peer's user
    const char* password;  // "@@": the peer's password
    const char* domain;
    bool passed;
  } kCases[] = {
      {"@", "@@", "example.test", true},
      {"@", "wrong-password", "example.test", false},
      {"hashed", "@@", "example.test", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.user << "/" << c.password);
    const std::string user = std::string(c.user) == "@" ? peer.GetUser() : c.user;
    const std::string password =
        std::string(c.password) == "@@" ? peer.GetPassword() : c.password;
    std::unique_ptr<TTavrixPlugin> agent = Make("TLDAPPlugin", 389, user, password);
    agent->SetDSN(c.domain);
    // The form has no port field: the port comes with the settings.
    agent->SetPort(peer.GetPort());
    agent = LoadFromFile("TLDAPPlugin", SaveToFile(*agent));
    ASSERT_NE(agent, nullptr);
    agent->SetOwner(m_owner.Get());
    ASSERT_EQ(agent->GetPort(), peer.GetPort());
    // A refused bind is logged even when the test is not a regular one.
    ExpectTest(*agent, c.passed, Text(c.passed ? 501 : 37), false);
    EXPECT_EQ(agent->GetErrorLogCount(), c.passed ? 0 : 1);
  }
  EXPECT_NE(peer.GetLog().find("method=163"), std::string::npos);

  // No logon: an anonymous bind, no SASL exchange at all.
  TSlapdPeer fresh;
  ASSERT_TRUE(fresh.IsRunning()) << fresh.GetStartError();
  std::unique_ptr<TTavrixPlugin> agent = Make("TLDAPPlugin", fresh.GetPort());
  ExpectTest(*agent, true, Text(501));
  const std::string log = fresh.GetLog();
  EXPECT_NE(log.find("BIND dn=\"\" method=128"), std::string::npos) << log;
  EXPECT_EQ(log.find("method=163"), std::string::npos) << log;
  EXPECT_EQ(log.find("mech="), std::string::npos) << log;

  // The connect the test road made ahead on its readiness loop: the session takes the
  // connected socket over and binds on it; a connect that failed there fails the test as a
  // connect of its own would, without a second one.
  static const struct {
    const char* name;
    bool connectedAhead;
    bool passed;
  } kAhead[] = {{"connected ahead", true, true}, {"connect ahead failed", false, false}};
  for (const auto& c : kAhead) {
    SCOPED_TRACE(c.name);
    auto ahead = std::make_unique<TFirstConnect>();
    ahead->peer = platform::SocketAddress::LoopbackIPv4(fresh.GetPort());
    if (c.connectedAhead) {
      ASSERT_FALSE(ahead->stream.Connect(ahead->peer, 2s));
    } else {
      ahead->error = platform::Error(ETIMEDOUT, "connect 127.0.0.1: timed out");
    }
    agent = Make("TLDAPPlugin", fresh.GetPort());
    const size_t binds = CountBinds(fresh.GetLog());
    {
      TFirstConnect::TScope scope(ahead);
      ExpectTest(*agent, c.passed, Text(c.passed ? 501 : 37));
    }
    EXPECT_EQ(ahead, nullptr) << "the test took its connect";
    EXPECT_EQ(CountBinds(fresh.GetLog()), binds + (c.connectedAhead ? 1 : 0));
  }

  const uint16_t port = fresh.GetPort();
  fresh.Stop();
  agent = Make("TLDAPPlugin", port);
  ExpectTest(*agent, false, Text(37));
}

}  // namespace
}  // namespace ov
