// The port scan, DNS, LDAP and TFTP agents without their servers: declarations, the port
// list syntax, the forms, the stored settings and the failures that need no peer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "agents/TDNSPlugin.h"
#include "agents/TLDAPPlugin.h"
#include "agents/TTCPPortScanPlugin.h"
#include "agents/TTFTPPlugin.h"
#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"
#include "platform/Cancellation.h"
#include "platform/TcpListener.h"
#include "platform/TcpStream.h"
#include "testing/TAgentTestBase.h"
#include "testing/TNginxPeer.h"

namespace ov {
namespace {

using Fields = std::vector<std::pair<const char*, const char*>>;

class TNetworkServicePluginsTest : public TAgentTestBase {
 protected:
  static bool PostForm(TTavrixPlugin& agent, const TPropertyRecord& form, TString& error) {
    return agent.ParsePropertiesPage(form, error, false) &&
           agent.ParsePropertiesPage(form, error, true);
  }
};

TEST_F(TNetworkServicePluginsTest, Declarations) {
  static const struct {
    const char* className;
    const char* name;
    const char* type;
    const char* icon;
    const char* textIcon;
    const char* help;
    uint32_t description;
    uint32_t port;
    uint32_t flags;
  } kCases[] = {
      {"TTCPPortScanPlugin", "TCP Port scan", "TCP Port scan", "sym_server.gif",
       "txt_tcpportscan.gif", "doc.xsi?docpage=282.htm", 229, 0, 9},
      {"TDNSPlugin", "DNS Agent", "DNS", "sym_dns.gif", "txt_dns.gif", "doc.xsi?docpage=256.htm",
       339, 53, 11},
      {"TLDAPPlugin", "LDAP Agent", "LDAP", "sym_ldap.gif", "txt_ldap.gif",
       "doc.xsi?docpage=265.htm", 222, 389, 11},
      {"TTFTPPlugin", "TFTP agent", "TFTP", "sym_ftp.gif", "txt_tftp.gif",
       "doc.xsi?docpage=285.htm", 227, 69, 11},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.className);
    std::unique_ptr<TTavrixPlugin> agent(
        TAgentRegistry::CreateAgent(m_registry, c.className, &m_context));
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->GetName(), c.name);
    EXPECT_EQ(agent->GetTypeName(), c.type);
    EXPECT_EQ(agent->GetIcon(), c.icon);
    EXPECT_EQ(agent->GetTextIcon(), c.textIcon);
    EXPECT_EQ(agent->GetHelpPage(), c.help);
    EXPECT_EQ(agent->GetDescription(), Text(c.description));
    EXPECT_EQ(agent->GetPort(), c.port);
    EXPECT_EQ(agent->GetFlags(), c.flags);
  }
  std::unique_ptr<TTavrixPlugin> scan = Make("TTCPPortScanPlugin", 0);
  EXPECT_EQ(scan->GetDSN(), "143,21-23,69,3389,1494,25,110,80,443,53,389");
  std::unique_ptr<TTavrixPlugin> dns = Make("TDNSPlugin", 53);
  EXPECT_EQ(dns->GetDSN(), TDNSPlugin::kExampleName);
  std::unique_ptr<TTavrixPlugin> ldap = Make("TLDAPPlugin", 389);
  EXPECT_EQ(ldap->GetDSN(), "");
}

// The manager's stop ends a test stalled on a silent peer within seconds, not at its time-outs
// (two minutes a connect here): an SSH service and an FTP service (libcurl's own sockets) that
// take the connection and never greet, and a port scan of ports that never answer a connect.
TEST_F(TNetworkServicePluginsTest, AStopEndsATestStalledOnASilentPeer) {
  SetConnectTimeout(std::chrono::seconds(120));
  const auto loopback = [](uint16_t port) { return platform::SocketAddress::LoopbackIPv4(port); };
  // Nobody accepts: the kernel completes the handshakes its queue holds and then stays silent.
  platform::TcpListener silentService;
  ASSERT_FALSE(silentService.Open(loopback(0)));
  // Queues of one (backlog 0), filled: a further connect is never answered, as behind a
  // firewall that drops it.
  std::vector<platform::TcpListener> fullQueues(3);
  std::vector<platform::TcpStream> queued;
  std::string ports;
  for (platform::TcpListener& listener : fullQueues) {
    ASSERT_FALSE(listener.Open(loopback(0), 0));
    queued.emplace_back();
    ASSERT_FALSE(queued.back().Connect(loopback(listener.LocalPort()), std::chrono::seconds(5)));
    ports += (ports.empty() ? "" : ",") + std::to_string(listener.LocalPort());
  }
  const struct {
    const char* className;
    uint16_t port;
    std::string dsn;
    const char* user;
  } kCases[] = {
      {"TSSH2Plugin", silentService.LocalPort(), "", ""},
      {"TFTPPlugin", silentService.LocalPort(), "", "ovtest"},
      {"TTCPPortScanPlugin", 0, ports, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.className);
    std::unique_ptr<TTavrixPlugin> agent = Make(c.className, c.port, c.user, *c.user ? "pw" : "");
    ASSERT_NE(agent, nullptr);
    if (!c.dsn.empty()) agent->SetDSN(TString(c.dsn));
    platform::CancelSource stop;
    std::atomic<bool> started{false};
    bool passed = false;
    std::thread test([&] {
      platform::CancelScope scope(stop);
      started.store(true);
      passed = agent->Test(true);
    });
    while (!started.load()) std::this_thread::yield();
    // Time to reach the wait; a stop that comes earlier fails the wait as it begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stopped = std::chrono::steady_clock::now();
    stop.Cancel();
    test.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5));
    // Whatever the agent made of its cancelled waits, the manager drops a stopped test's
    // outcome (TTestRoadTest.TheStopEndsAStalledTestWithoutAnOutcome).
    (void)passed;
  }
}

TEST_F(TNetworkServicePluginsTest, PortListSyntax) {
  static const struct {
    const char* text;
    bool accepted;
    std::vector<uint32_t> ports;
  } kCases[] = {
      {"143,21-23,69,3389,1494,25,110,80,443,53,389", true,
       {143, 21, 22, 23, 69, 3389, 1494, 25, 110, 80, 443, 53, 389}},
      {"  80 443,,22 ", true, {80, 443, 22}},
      {"80,80", true, {80, 80}},
      {"80x,abc", true, {80, 0}},
      {"79-81", true, {79, 80, 81}},
      {"", false, {}},
      {"22,80-80,443", false, {22}},
      {"22,90-80", false, {22}},
      {"1-2-3", false, {}},
      {"-5", false, {}},
      {"5-", false, {}},
      // A range no form would let through, read from a settings file.
      {"1-4000000000", false, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::vector<uint32_t> ports;
    EXPECT_EQ(TTCPPortScanPlugin::ParsePortList(c.text, ports), c.accepted);
    EXPECT_EQ(ports, c.ports);
  }
}

TEST_F(TNetworkServicePluginsTest, PortScanForm) {
  static const struct {
    Fields fields;
    uint32_t error;  // 0: accepted
    const char* list;
    bool inverted;
  } kCases[] = {
      {{{"txtPortRange", "80-80"}}, 48, "", false},
      {{{"txtPortRange", "90-80"}}, 48, "", false},
      {{{"txtPortRange", ""}}, 48, "", false},
      {{{"chkInvert", "1"}}, 123, "", false},
      {{{"txtPortRange", "1-100"}}, 0, "1-100", false},
      {{{"txtPortRange", "1-101"}}, 124, "", false},
      {{{"txtPortRange", "22, 80"}, {"chkInvert", "1"}}, 0, "22, 80", true},
      {{{"txtPortRange", "22"}, {"chkInvert", "on"}}, 0, "22", false},
      {{{"txtPortRange", "22"}, {"chkInvert", ""}}, 0, "22", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.list);
    std::unique_ptr<TTavrixPlugin> agent = Make("TTCPPortScanPlugin", 0);
    auto& scan = dynamic_cast<TTCPPortScanPlugin&>(*agent);
    const TString before = scan.GetDSN();
    TString error;
    EXPECT_EQ(PostForm(scan, FormFields(c.fields), error), c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(error, Text(c.error));
      EXPECT_EQ(scan.GetDSN(), before);
    } else {
      EXPECT_EQ(scan.GetDSN(), c.list);
    }
    EXPECT_EQ(scan.IsInverted(), c.inverted);
  }
}

TEST_F(TNetworkServicePluginsTest, PortScanFormShowsItsFields) {
  std::unique_ptr<TTavrixPlugin> agent = Make("TTCPPortScanPlugin", 0);
  dynamic_cast<TTCPPortScanPlugin&>(*agent).SetInverted(true);
  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 1);
  const TPropertyPage& page = pages.GetPage(0);
  EXPECT_EQ(page.GetTitle(), Text(372));
  ASSERT_EQ(page.GetGroupCount(), 1);
  const TPropertyGroup& group = page.GetGroup(0);
  ASSERT_EQ(group.GetDescriptorCount(), 2);
  const TPropertyDescriptor& ports = group.GetDescriptor(0);
  EXPECT_EQ(ports.GetFieldName(), "txtPortRange");
  EXPECT_EQ(ports.GetName(), Text(121));
  EXPECT_EQ(ports.GetLabel(), TString::Formatted(Text(122).CStr(), 100));
  EXPECT_EQ(ports.GetOption(0).GetValue(), agent->GetDSN());
  const TPropertyDescriptor& invert = group.GetDescriptor(1);
  EXPECT_EQ(invert.GetFieldName(), "chkInvert");
  EXPECT_EQ(invert.GetType(), TPropertyDescriptor::kCheckBox);
  EXPECT_EQ(invert.GetOption(0).GetValue(), "1");
}

TEST_F(TNetworkServicePluginsTest, PortScanInvertIsStoredAndCopied) {
  std::unique_ptr<TTavrixPlugin> agent = Make("TTCPPortScanPlugin", 0);
  dynamic_cast<TTCPPortScanPlugin&>(*agent).SetInverted(true);
  agent->SetDSN("22,80");
  std::unique_ptr<TTavrixPlugin> loaded =
      LoadFromFile("TTCPPortScanPlugin", SaveToFile(*agent, true));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(dynamic_cast<TTCPPortScanPlugin&>(*loaded).IsInverted());
  EXPECT_EQ(loaded->GetDSN(), "22,80");
  std::unique_ptr<TTavrixPlugin> copy = Make("TTCPPortScanPlugin", 0);
  copy->CopyFrom(*loaded);
  EXPECT_TRUE(dynamic_cast<TTCPPortScanPlugin&>(*copy).IsInverted());
}

TEST_F(TNetworkServicePluginsTest, PortScanOfClosedPortsAndABadList) {
  const uint16_t closed = FindClosedLoopbackPort();
  const std::string port = std::to_string(closed);
  static const struct {
    bool inverted;
    bool passed;
    uint32_t text;  // 47: followed by the port
  } kCases[] = {{false, true, 508}, {true, false, 47}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.inverted);
    std::unique_ptr<TTavrixPlugin> agent = Make("TTCPPortScanPlugin", 0);
    dynamic_cast<TTCPPortScanPlugin&>(*agent).SetInverted(c.inverted);
    agent->SetDSN(TString(port));
    EXPECT_EQ(agent->Test(true), c.passed);
    const TString expected =
        c.text == 47 ? TString(Text(47).Str() + " " + port) : Text(c.text);
    EXPECT_EQ(agent->GetResultText(), expected);
    EXPECT_EQ(agent->GetErrorLogCount(), c.passed ? 0 : 1);
  }
  // A list without a valid port: the refusal is logged, the scan of nothing passes.
  std::unique_ptr<TTavrixPlugin> agent = Make("TTCPPortScanPlugin", 0);
  agent->SetDSN("90-80");
  EXPECT_TRUE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(508));
  ASSERT_EQ(agent->GetErrorLogCount(), 1);
  EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage(), Text(48));
}

TEST_F(TNetworkServicePluginsTest, DnsQueryListAndForm) {
  static const struct {
    const char* list;
    std::vector<std::string> entries;
  } kLists[] = {
      {"a.test,b.test", {"a.test", "b.test"}},
      {" a.test; web.test ", {"a.test", " web.test"}},
      {"a.test,,;b.test,", {"a.test", "b.test"}},
      {"", {}},
  };
  for (const auto& c : kLists) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(TDNSPlugin::SplitQueryList(c.list), c.entries);
  }
  static const struct {
    Fields fields;
    uint32_t error;
    const char* stored;
  } kForms[] = {
      {{}, 123, ""},
      {{{"txtName", "   "}}, 87, ""},
      {{{"txtName", "localhost"}}, 88, ""},
      {{{"txtName", " web.test, 10.0.0.1 "}}, 0, "web.test, 10.0.0.1"},
  };
  for (const auto& c : kForms) {
    SCOPED_TRACE(c.stored);
    std::unique_ptr<TTavrixPlugin> agent = Make("TDNSPlugin", 53);
    TString error;
    EXPECT_EQ(PostForm(*agent, FormFields(c.fields), error), c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(error, Text(c.error));
    } else {
      EXPECT_EQ(agent->GetDSN(), c.stored);
    }
  }
  // An empty list asks nothing and passes without a text.
  std::unique_ptr<TTavrixPlugin> agent = Make("TDNSPlugin", 53);
  agent->SetDSN("");
  EXPECT_TRUE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), "");
}

TEST_F(TNetworkServicePluginsTest, LdapForm) {
  static const struct {
    Fields fields;
    uint32_t error;  // 0: accepted
    const char* domain;
  } kCases[] = {
      {{{"txtUser", ""}, {"txtPass", ""}}, 123, ""},
      {{{"txtUser", "alice"}, {"txtPass", "secret"}, {"txtServiceName", "  "}}, 108, ""},
      {{{"txtUser", ""}, {"txtPass", ""}, {"txtServiceName", ""}}, 0, ""},
      {{{"txtUser", ""}, {"txtPass", ""}, {"txtServiceName", " raw "}}, 0, " raw "},
      {{{"txtUser", "alice"}, {"txtPass", "secret"}, {"txtServiceName", " example.test "}}, 0,
       "example.test"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.domain);
    std::unique_ptr<TTavrixPlugin> agent = Make("TLDAPPlugin", 389);
    TString error;
    EXPECT_EQ(PostForm(*agent, FormFields(c.fields), error), c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(error, Text(c.error));
    } else {
      EXPECT_EQ(agent->GetDSN(), c.domain);
    }
  }
  std::unique_ptr<TTavrixPlugin> agent = Make("TLDAPPlugin", 389);
  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 1);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(363));
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  ASSERT_EQ(group.GetDescriptorCount(), 3);
  EXPECT_EQ(group.GetDescriptor(0).GetFieldName(), "txtUser");
  EXPECT_EQ(group.GetDescriptor(2).GetFieldName(), "txtServiceName");
  EXPECT_EQ(group.GetDescriptor(2).GetName(), Text(109));
}

TEST_F(TNetworkServicePluginsTest, LdapWithoutAServer) {
  // Refused before a session stood: logged only for a regular test.
  const uint16_t closed = FindClosedLoopbackPort();
  for (bool regular : {true, false}) {
    SCOPED_TRACE(regular);
    std::unique_ptr<TTavrixPlugin> agent = Make("TLDAPPlugin", closed, "alice", "secret");
    agent->SetDSN("example.test");
    EXPECT_FALSE(agent->Test(regular));
    EXPECT_EQ(agent->GetResultText(), Text(37));
    EXPECT_EQ(agent->GetErrorLogCount(), regular ? 1 : 0);
  }
}

TEST_F(TNetworkServicePluginsTest, TftpToAHostNameSendsNothing) {
  TRefPtr<IAgentOwner> named(new TAgentTestOwner("localhost"));
  std::unique_ptr<TTavrixPlugin> agent = Make("TTFTPPlugin", 69);
  agent->SetOwner(named.Get());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(0));
  EXPECT_EQ(agent->GetErrorLogCount(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace ov
