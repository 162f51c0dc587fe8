// The peer-server agent against this server's own XML command port on a free loopback port
// (with a message key and an operator), through a relay that counts what the agent sends,
// and against peers that refuse or stay silent; its form and declaration.
#include "agents/TTavrixTestPlugin.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clients/TXmlCommandPort.h"
#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"
#include "testing/LoopbackSockets.h"
#include "testing/TAgentTestBase.h"
#include "testing/TModelTestCore.h"
#include "testing/TNginxPeer.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

constexpr const char* kKey = "314159265358";

// Relays one connection to the port, noting the size of every chunk the client sends.
class TCountingRelay {
 public:
  explicit TCountingRelay(uint16_t target) {
    m_listener = ListenOnLoopback(1, m_port);
    m_thread = std::thread([this, target] {
      const int client = ::accept(m_listener, nullptr, nullptr);
      if (client < 0) return;
      const int server = ConnectToLoopback(target);
      std::vector<char> buffer(4096);
      pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      while (server >= 0 && ::poll(fds, 2, 10000) > 0) {
        const bool fromClient = (fds[0].revents & (POLLIN | POLLHUP)) != 0;
        const int from = fromClient ? client : server;
        const ssize_t count = ::recv(from, buffer.data(), buffer.size(), 0);
        if (count <= 0) break;
        if (fromClient) {
          std::lock_guard<std::mutex> hold(m_mutex);
          m_chunks.push_back(static_cast<int>(count));
        }
        ::send(fromClient ? server : client, buffer.data(), static_cast<size_t>(count),
               MSG_NOSIGNAL);
      }
      if (server >= 0) ::close(server);
      ::close(client);
    });
  }
  ~TCountingRelay() {
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
  }
  uint16_t Port() const { return m_port; }
  std::vector<int> Chunks() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_chunks;
  }

 private:
  int m_listener = -1;
  uint16_t m_port = 0;
  std::mutex m_mutex;
  std::vector<int> m_chunks;
  std::thread m_thread;
};

class TTavrixTestPluginTest : public TAgentTestBase {
 protected:
  void SetUp() override { m_context.SetXmlCommandPortKey(kKey); }

  std::unique_ptr<TTavrixTestPlugin> MakeAgent(uint16_t port, const char* user = "",
                                               const char* password = "") {
    std::unique_ptr<TTavrixPlugin> made = Make("TTavrixTestPlugin", port, user, password);
    return std::unique_ptr<TTavrixTestPlugin>(dynamic_cast<TTavrixTestPlugin*>(made.release()));
  }
};

TEST_F(TTavrixTestPluginTest, Declaration) {
  auto agent = std::unique_ptr<TTavrixPlugin>(
      TAgentRegistry::CreateAgent(m_registry, "TTavrixTestPlugin", &m_context));
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->GetName(), "OVT agent");
  EXPECT_EQ(agent->GetTypeName(), "OVT");
  EXPECT_EQ(agent->GetPort(), 8081u);
  EXPECT_EQ(agent->GetFlags(), 0x09u);
  EXPECT_EQ(agent->GetFlags(), TAgentRegistry::GetKindFlags("TTavrixTestPlugin"));
  EXPECT_EQ(agent->GetIcon(), "sym_server.gif");
  EXPECT_EQ(agent->GetTextIcon(), "txt_tavrix.gif");
  EXPECT_EQ(agent->GetHelpPage(), "doc.xsi?docpage=274.htm");
  EXPECT_EQ(agent->GetDescription(), Text(287));

  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 1);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(387));
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  ASSERT_EQ(group.GetDescriptorCount(), 3);
  EXPECT_EQ(group.GetDescriptor(0).GetFieldName(), "txtUser");
  EXPECT_EQ(group.GetDescriptor(1).GetFieldName(), "txtPass");
  EXPECT_EQ(group.GetDescriptor(2).GetFieldName(), "txtPortNumber");
  EXPECT_EQ(group.GetDescriptor(2).GetName(), Text(388));
}

TEST_F(TTavrixTestPluginTest, AgainstTheOwnCommandPort) {
  TModelTestCore model;
  model.Core().GetProgramSettings().SetXmlCommandPortKey(kKey);
  const uint32_t op = model.AddOperator("watcher", "s3cret");
  model.AddOperatorGroup("watchers", {op});
  TXmlCommandPort port(model.Core().GetClientContext());
  ASSERT_TRUE(port.Create(0u)) << port.GetErrorText().Str();
  ASSERT_TRUE(port.Listen()) << port.GetErrorText().Str();
  const uint16_t number = port.GetLocalPort();

  static const struct {
    const char* user;
    const char* password;
    bool passed;
    uint32_t text;
    const char* logged;  // null: nothing
  } kCases[] = {
      {"watcher", "s3cret", true, 529, nullptr},
      {"watcher", "wrong", false, 530, "Test failed, Invalid"},
      // Empty values still go out, as empty elements.
      {"", "", false, 530, "Test failed, Invalid"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.user << "/" << c.password);
    TCountingRelay relay(number);
    auto agent = MakeAgent(relay.Port(), c.user, c.password);
    EXPECT_EQ(agent->Test(true), c.passed) << agent->GetResultText().CStr();
    EXPECT_EQ(agent->GetResultText(), Text(c.text));
    if (c.logged == nullptr) {
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
      // Log-on and status: two messages of exactly 1024 bytes each.
      EXPECT_TRUE(WaitUntil([&] { return relay.Chunks().size() == 2; }, 5s));
      EXPECT_EQ(relay.Chunks(), (std::vector<int>{1024, 1024}));
    } else {
      ASSERT_EQ(agent->GetErrorLogCount(), 1);
      EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage(), c.logged);
    }
  }
  port.Close();
}

TEST_F(TTavrixTestPluginTest, ClosedSilentAndKeylessPeersFail) {
  auto agent = MakeAgent(FindClosedLoopbackPort(), "u", "p");
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(0));

  uint16_t silentPort = 0;
  const int listener = ListenOnLoopback(1, silentPort);
  ASSERT_GE(listener, 0);
  agent = MakeAgent(silentPort, "u", "p");
  agent->SetReceiveLimit(300ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(agent->Test(true));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(agent->GetResultText(), Text(1));

  // Without the shared key nothing readable can be sent.
  m_context.SetXmlCommandPortKey("");
  agent = MakeAgent(silentPort, "u", "p");
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), TTavrixTestPlugin::kNoKeyText);
  ::close(listener);
}

TEST_F(TTavrixTestPluginTest, FormChecksLogonAndPort) {
  static const struct {
    const char* port;
    bool ok;
  } kCases[] = {{"8081", true}, {"x", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.port);
    auto agent = MakeAgent(8081);
    TPropertyRecord form;
    form.AddValue("txtUser", TString("watcher"));
    form.AddValue("txtPass", TString("s3cret"));
    form.AddValue("txtPortNumber", TString(c.port));
    TString error;
    EXPECT_EQ(agent->ParsePropertiesPage(form, error, false) &&
                  agent->ParsePropertiesPage(form, error, true),
              c.ok)
        << error.CStr();
    if (c.ok) {
      EXPECT_EQ(agent->GetUserName(), "watcher");
    }
  }
}

}  // namespace
}  // namespace ov
