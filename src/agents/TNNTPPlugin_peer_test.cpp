// The NNTP agent against a real news server (a private nnrpd) and against responders played
// by the test on loopback sockets: a greeting without a 200 reply, one that comes too late,
// and one whose rest comes after the wait.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agents/TNNTPPlugin.h"
#include "core/TPropertyPageList.h"
#include "testing/LoopbackSockets.h"
#include "testing/TAgentTestBase.h"
#include "testing/TNnrpdPeer.h"

namespace ov {
namespace {

// One client on a free loopback port: the packets are sent one after the other, each after
// waiting `pause` or until the client closed (so that a packet never joins the one before it
// in the client's single receive); then the lines the client sent are kept.
class TNewsResponder {
 public:
  TNewsResponder(std::vector<std::string> packets, std::chrono::milliseconds pause)
      : m_packets(std::move(packets)), m_pause(pause) {
    m_fd = ListenOnLoopback(1, m_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~TNewsResponder() {
    ::shutdown(m_fd, SHUT_RDWR);
    m_thread.join();
    ::close(m_fd);
  }
  uint16_t Port() const { return m_port; }
  // What the client sent, once it closed.
  std::string Received() {
    m_thread.join();
    m_thread = std::thread([] {});
    return m_received;
  }

 private:
  // Waits up to `wait` for the client's bytes or its close; false when it closed.
  bool Await(int peer, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return true;
      pollfd client{peer, POLLIN, 0};
      if (::poll(&client, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[512];
      const ssize_t count = ::recv(peer, buffer, sizeof(buffer), 0);
      if (count <= 0) return false;
      m_received.append(buffer, static_cast<size_t>(count));
    }
  }
  void Serve() {
    pollfd entry{m_fd, POLLIN, 0};
    if (::poll(&entry, 1, 10000) <= 0) return;
    const int peer = ::accept(m_fd, nullptr, nullptr);
    if (peer < 0) return;
    bool open = true;
    for (size_t i = 0; i < m_packets.size() && open; ++i) {
      if (i > 0 || m_pause.count() > 0) open = Await(peer, m_pause);
      if (open) ::send(peer, m_packets[i].data(), m_packets[i].size(), MSG_NOSIGNAL);
    }
    if (open) Await(peer, std::chrono::seconds(5));
    ::close(peer);
  }

  std::vector<std::string> m_packets;
  std::chrono::milliseconds m_pause;
  int m_fd = -1;
  uint16_t m_port = 0;
  std::string m_received;
  std::thread m_thread;
};

class TNNTPPluginPeerTest : public TAgentTestBase {};

TEST_F(TNNTPPluginPeerTest, Declaration) {
  std::unique_ptr<TTavrixPlugin> agent(
      TAgentRegistry::CreateAgent(m_registry, "TNNTPPlugin", &m_context));
  ASSERT_NE(agent, nullptr);
  EXPECT_STREQ(agent->GetBaseClassName(), "TTavrixPlugin");
  EXPECT_EQ(agent->GetName(), "NNTP Agent");
  EXPECT_EQ(agent->GetTypeName(), "NNTP");
  EXPECT_EQ(agent->GetIcon(), "sym_server.gif");
  EXPECT_EQ(agent->GetTextIcon(), "txt_nntp.gif");
  EXPECT_EQ(agent->GetHelpPage(), "doc.xsi?docpage=268.htm");
  EXPECT_EQ(agent->GetDescription(), Text(389));
  EXPECT_EQ(agent->GetPort(), 119u);
  EXPECT_EQ(agent->GetFlags(), 0x0Bu);
  EXPECT_EQ(agent->GetFlags(), TAgentRegistry::GetKindFlags("TNNTPPlugin"));
  EXPECT_EQ(agent->GetStatisticsParameterCount(), 2);
  // One page with the port field alone.
  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 1);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(390));
  ASSERT_EQ(pages.GetPage(0).GetGroupCount(), 1);
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  ASSERT_EQ(group.GetDescriptorCount(), 1);
  EXPECT_EQ(group.GetDescriptor(0).GetFieldName(), "txtPortNumber");
}

TEST_F(TNNTPPluginPeerTest, PassesOnTheGreetingOfARealNewsServer) {
  TNnrpdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  std::unique_ptr<TTavrixPlugin> agent = Make("TNNTPPlugin", peer.GetPort());
  EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().CStr();
  EXPECT_EQ(agent->GetResultText(), Text(TNNTPPlugin::kPassedText));
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
}

TEST_F(TNNTPPluginPeerTest, GreetingsWithoutA200ReplyInTimeFail) {
  using std::chrono::milliseconds;
  static const struct {
    const char* label;
    std::vector<std::string> packets;
    milliseconds pause;
    bool regular;
    bool passed;
  } kCases[] = {
      {"posting allowed", {"200 news ready\r\n"}, milliseconds(0), true, true},
      {"no posting", {"201 news ready (no posting)\r\n"}, milliseconds(0), true, false},
      // The code counts at the start of the reply only.
      {"200 elsewhere in the text", {"201 news 200 ready\r\n"}, milliseconds(0), true, false},
      {"greeting after 3 s", {"200 news ready\r\n"}, milliseconds(3000), true, false},
      {"split, the rest after the wait", {"20", "0 news ready\r\n"}, milliseconds(3000), true,
       false},
      {"silent auto-scan try", {"201 news ready\r\n"}, milliseconds(0), false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    TNewsResponder responder(c.packets, c.pause);
    std::unique_ptr<TTavrixPlugin> agent = Make("TNNTPPlugin", responder.Port());
    EXPECT_EQ(agent->Test(c.regular), c.passed);
    agent.reset();
    if (c.passed) {
      EXPECT_EQ(responder.Received(), "QUIT\r\n");
      continue;
    }
    EXPECT_EQ(responder.Received(), "");
  }
  // The texts of a failure, recorded for a regular test only.
  for (bool regular : {true, false}) {
    TNewsResponder responder({"201 news\r\n"}, milliseconds(0));
    std::unique_ptr<TTavrixPlugin> agent = Make("TNNTPPlugin", responder.Port());
    EXPECT_FALSE(agent->Test(regular));
    EXPECT_EQ(agent->GetResultText(), Text(2));
    EXPECT_EQ(agent->GetErrorLogCount(), regular ? 1 : 0);
  }
}

TEST_F(TNNTPPluginPeerTest, NoServerFailsToConnect) {
  std::unique_ptr<TTavrixPlugin> agent = Make("TNNTPPlugin", FindClosedLoopbackPort());
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(0));
  ASSERT_EQ(agent->GetErrorLogCount(), 1);
  EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage(), Text(0));
}

}  // namespace
}  // namespace ov
