// The scan pages through a real server (TPageCapture) on the module's model
// (TObjectTestModel), inside a private network (TNetworkLab) whose loopback leaves the
// remote-desktop ports free: the form's checks, a network scan from its start to the
// finished page, a second start while one runs, the agent scan of a host gone, and the
// default subnet of a machine whose name resolves to a loopback address.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "agents/BuiltAgentClasses.h"
#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "foundation/TClassRegistry.h"
#include "platform/ComputerName.h"
#include "platform/SocketAddress.h"
#include "platform/TcpListener.h"
#include "testing/TNetworkLab.h"
#include "testing/TObjectTestModel.h"
#include "testing/TPageCapture.h"
#include "testing/WaitUntil.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;
using TPage = TPageCapture::TPage;

TEST(TObjectPagesScanChecksTest, SubnetsAndRanges) {
  static const struct {
    const char* subnet;
    const char* prefix;  // nullptr: invalid
  } kSubnets[] = {
      {"192.168.1", "192.168.1."},   {"192.168.1.", "192.168.1."}, {" 10.0.0 ", "10.0.0."},
      {"192.168.010", "192.168.10."}, {"192.168.0001", "192.168.1."}, {"192.168", nullptr},
      {"192.168.1.0", nullptr},      {"192..168.1", nullptr},      {"256.1.1", nullptr},
      {"1.1.256", nullptr},          {"", nullptr},                {"a.b.c", nullptr},
      {"1.1.1..", nullptr},          {"1.1.0001.", nullptr},       {"1000.1.1", nullptr},
  };
  for (const auto& c : kSubnets) {
    SCOPED_TRACE(c.subnet);
    TString prefix;
    EXPECT_EQ(TObjectPages::ParseCSubnet(c.subnet, prefix), c.prefix != nullptr);
    EXPECT_EQ(TObjectPages::IsValidCSubnet(c.subnet), c.prefix != nullptr);
    if (c.prefix != nullptr) EXPECT_EQ(prefix.Str(), c.prefix);
  }
  static const struct {
    const char* range;
    bool valid;
  } kRanges[] = {
      {"1-254", true}, {" 10-5 ", true}, {"1-0255", true}, {"1-", false},   {"-5", false},
      {"1-2-3", false}, {"1-256", false}, {"1 254", false}, {"", false},    {"0001-5", false},
  };
  for (const auto& c : kRanges) {
    SCOPED_TRACE(c.range);
    EXPECT_EQ(TObjectPages::IsValidIPRange(c.range), c.valid);
  }
}

class TObjectPagesAutoscanTest : public ::testing::Test {
 protected:
  TObjectPagesAutoscanTest() {
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterBuiltAgentClasses(GetClassRegistry()); });
    m_capture.SetObjectModule(&m_module);
    m_capture.AddOperator("admin", "pw", 0x200 | 0x400 | 0x20 | 0x40 | 0x800 | 0x1000);
    m_model.Model().AddOperator("admin");
    m_session = m_capture.LogIn("admin", "pw");
  }
  ~TObjectPagesAutoscanTest() override {
    m_model.Core().GetAutoScan().Cancel();
    EXPECT_TRUE(WaitUntil([&] { return !m_model.Core().GetAutoScan().IsRunning(); },
                          std::chrono::seconds(30)));
  }
  // A listener that the kernel completes connections for (nothing is accepted).
  void Listen(const char* address, uint16_t port) {
    platform::SocketAddress local;
    ASSERT_TRUE(platform::SocketAddress::Parse(address, port, local));
    m_listeners.emplace_back();
    ASSERT_FALSE(m_listeners.back().Open(local, 16)) << address;
  }
  std::string Net() { return std::to_string(m_model.NetworkId(0)); }

  // First: the model's and the server's threads are made inside the lab's namespaces.
  TNetworkLab m_lab;
  TObjectTestModel m_model;
  TObjectModule m_module{m_model.Core().GetPageContext(), 200};
  TPageCapture m_capture;
  std::string m_session;
  std::vector<platform::TcpListener> m_listeners;
};

TEST_F(TObjectPagesAutoscanTest, NetworkScanFromFormToFinish) {
  ASSERT_TRUE(m_lab.Ok()) << m_lab.Error();
  std::string computer;
  ASSERT_FALSE(platform::GetComputerName(computer));
  ASSERT_TRUE(m_lab.SetHostsFile("127.0.0.1 localhost\n127.0.0.3 <b>x\n127.0.1.1 " + computer +
                                 "\n"))
      << m_lab.Error();
  Listen("127.0.0.3", 3389);
  Listen("127.0.0.4", 1494);

  // The machine's name resolves to 127.0.1.1 and the lab has no other interface yet: no
  // default subnet; with a link, that link's.
  TPage form = m_capture.Get("object.autoscan_first.xsi?networkid=" + Net(), m_session);
  ASSERT_EQ(form.templateName, "object_autoscan1.xsi");
  EXPECT_EQ(form.Variable("subnet"), "");
  EXPECT_EQ(form.Variable("iprange"), "1-254");
  EXPECT_EQ(form.Variable("network_name"), "net1");
  const Names firsts = form.LoopValues("l1", "agentlongname1");
  ASSERT_FALSE(firsts.empty());
  for (const std::string& checked : form.LoopValues("l1", "agentchecked1")) {
    EXPECT_EQ(checked, "checked");
  }
  ASSERT_TRUE(m_lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << m_lab.Error();
  form = m_capture.Get("object.autoscan_first.xsi?networkid=" + Net(), m_session);
  EXPECT_EQ(form.Variable("subnet"), "10.77.0");

  // Input errors: the form again with the posted values and only the posted kinds ticked.
  const std::string kinds = "&chkAgentInclude=TRDPPlugin&chkAgentInclude=TICAPlugin";
  static const struct {
    const char* fields;
    const char* error;
  } kErrors[] = {
      {"txtSubnet=10.0.0.0&txtIPRange=1-20", "Invalid C-subnet entered"},
      {"txtSubnet=10.0.0.0&txtIPRange=1-256", "Invalid IP-range entered"},
      {"txtSubnet=10.0.0&txtIPRange=x", "Invalid IP-range entered"},
  };
  for (const auto& c : kErrors) {
    SCOPED_TRACE(c.fields);
    const TPage page = m_capture.Post("object.autoscan_start.xsi",
                                      std::string(c.fields) + kinds + "&networkid=" + Net() +
                                          "&networkname=n%3Cet",
                                      m_session);
    EXPECT_EQ(page.templateName, "object_autoscan1.xsi");
    EXPECT_EQ(page.Variable("autoscan_error"), c.error);
    EXPECT_EQ(page.Variable("network_name"), "n&lt;et");
    EXPECT_EQ(page.Variable("lasturl"), "network.list.xsi");
    Names ticked;
    for (const char* column : {"1", "2"}) {
      const Names names = page.LoopValues("l1", std::string("agentlongname") + column);
      const Names marks = page.LoopValues("l1", std::string("agentchecked") + column);
      for (size_t i = 0; i < names.size(); ++i) {
        if (marks[i] == "checked") ticked.push_back(names[i]);
      }
    }
    std::sort(ticked.begin(), ticked.end());
    EXPECT_EQ(ticked, (Names{"TICAPlugin", "TRDPPlugin"}));
  }
  EXPECT_FALSE(m_model.Core().GetAutoScan().IsRunning());

  // The scan of 127.0.0.2-5 for the two kinds.
  TPage page = m_capture.Post("object.autoscan_start.xsi",
                              "txtSubnet=127.0.000&txtIPRange=2-5" + kinds + "&networkid=" +
                                  Net() + "&lasturl=network.info.xsi%3Fnetworkid%3D" + Net(),
                              m_session);
  ASSERT_EQ(page.status, 302) << page.message;
  EXPECT_EQ(page.location, "object.autoscan_status.xsi?lasturl=network.info.xsi%3Fnetworkid%3D" +
                               Net());
  // The status page, asked again until the scan has ended.
  const std::string status = page.location;
  ASSERT_TRUE(WaitUntil(
      [&] {
        page = m_capture.Get(status, m_session);
        return page.templateName == "object_autoscan_finished.xsi";
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(page.Variable("nexturl"), "network.info.xsi?networkid=" + Net());
  EXPECT_EQ(page.Variable("network"), "127.0.0.");
  const std::string bar = page.Variable("progress_status_html");
  EXPECT_EQ(bar.find("#ffffff"), std::string::npos) << bar;
  const std::string log = page.Variable("progress");
  EXPECT_NE(log.find("&lt;b&gt;x detected"), std::string::npos) << log;
  EXPECT_NE(log.find("127.0.0.4"), std::string::npos) << log;
  EXPECT_EQ(log.find("127.0.0.2"), std::string::npos) << log;
  EXPECT_EQ(log.find("127.0.0.5"), std::string::npos) << log;
  const TRefPtr<TTavrixObject> named =
      m_model.Core().GetModel().GetObjectStore().FindObjectByName("<b>x");
  ASSERT_NE(named.Get(), nullptr);
  EXPECT_EQ(named->GetDestination().Str(), "127.0.0.3");
}

TEST_F(TObjectPagesAutoscanTest, RunningScanAndAgentScanPages) {
  ASSERT_TRUE(m_lab.Ok()) << m_lab.Error();
  // A scan of 253 hosts takes a while (a tenth of a second each at least): a second start
  // meanwhile is refused, the form leads to the status page, and cancel ends it.
  TPage page = m_capture.Post("object.autoscan_start.xsi",
                              "txtSubnet=127.0.0&txtIPRange=2-254&chkAgentInclude=TRDPPlugin"
                              "&networkid=" + Net(),
                              m_session);
  ASSERT_EQ(page.status, 302) << page.message;
  page = m_capture.Post("object.autoscan_start.xsi",
                        "txtSubnet=127.0.0&txtIPRange=2-5&networkid=" + Net(), m_session);
  EXPECT_EQ(page.message, "Autoscan already running");
  page = m_capture.Get("object.autoscan_first.xsi?networkid=" + Net(), m_session);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "object.autoscan_status.xsi?lasturl=network.list.xsi");
  page = m_capture.Get(page.location, m_session);
  EXPECT_EQ(page.templateName, "object_autoscan_status.xsi");
  EXPECT_EQ(page.Variable("network"), "127.0.0.");
  EXPECT_EQ(page.Variable("cancel_url"), "object.cancelautoscan.xsi?nexturl=network.list.xsi");
  page = m_capture.Get(page.Variable("cancel_url"), m_session);
  EXPECT_EQ(page.location, "network.list.xsi");
  ASSERT_TRUE(WaitUntil([&] { return !m_model.Core().GetAutoScan().IsRunning(); },
                        std::chrono::seconds(30)));

  const std::string alpha = std::to_string(m_model.Object("alpha")->GetId());
  page = m_capture.Get("agent.autoscan_first.xsi?objectid=" + alpha, m_session);
  EXPECT_EQ(page.templateName, "agent_autoscan1.xsi");
  EXPECT_EQ(page.Variable("objectname"), "alpha");
  EXPECT_EQ(m_capture.Get("agent.autoscan_first.xsi", m_session).message, "Internal error");
  EXPECT_EQ(m_capture.Post("agent.autoscan_start.xsi", "", m_session).message, "Internal error");
  EXPECT_EQ(m_capture.Get("agent.autoscan_status.xsi", m_session).message, "Internal error");
  // A host gone: the start and the status say so.
  EXPECT_EQ(m_capture.Post("agent.autoscan_start.xsi", "objectid=999999", m_session).message,
            "Object has been deleted");
  EXPECT_EQ(m_capture.Get("agent.autoscan_status.xsi?objectid=999999", m_session).message,
            "Object has been deleted");
  // A host that was never scanned: the finished page at once.
  page = m_capture.Get("agent.autoscan_status.xsi?objectid=" + alpha, m_session);
  EXPECT_EQ(page.templateName, "agent_autoscan_finished.xsi");
  EXPECT_EQ(page.Variable("nexturl"), "object.info.xsi?objectid=" + alpha);
  // No scan runs: the network status page is the finished one, and cancel goes on.
  page = m_capture.Get("object.autoscan_status.xsi", m_session);
  EXPECT_EQ(page.templateName, "object_autoscan_finished.xsi");
  EXPECT_EQ(page.Variable("nexturl"), "object.list.xsi");
  page = m_capture.Get("object.cancelautoscan.xsi?nexturl=object.list.xsi", m_session);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "object.list.xsi");
  page = m_capture.Get("object.cancelautoscan.xsi?nexturl=http://elsewhere/", m_session);
  EXPECT_EQ(page.location, "network.list.xsi");
}

}  // namespace
}  // namespace ov
