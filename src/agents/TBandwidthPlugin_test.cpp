// The bandwidth agent against peers the test plays on loopback: a short transfer, a silent
// peer, a closed port; its form and declaration.
#include "agents/TBandwidthPlugin.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"
#include "testing/LoopbackSockets.h"
#include "testing/TAgentTestBase.h"
#include "testing/TNginxPeer.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

// A peer that accepts one connection, sends `bytes` bytes (none: stays silent until told)
// and closes.
class TSendingPeer {
 public:
  // `pause`: a wait after the first half is sent, so the transfer takes measurable time.
  explicit TSendingPeer(int bytes, std::chrono::milliseconds pause = {}) {
    m_listener = ListenOnLoopback(1, m_port);
    m_thread = std::thread([this, bytes, pause] {
      const int connection = ::accept(m_listener, nullptr, nullptr);
      if (connection < 0) return;
      std::vector<char> data(static_cast<size_t>(bytes > 0 ? bytes : 1), 'x');
      int sent = 0;
      bool paused = pause.count() == 0;
      while (sent < bytes) {
        if (!paused && sent >= bytes / 2) {
          std::this_thread::sleep_for(pause);
          paused = true;
        }
        const int chunk = paused ? bytes - sent : bytes / 2 - sent;
        const ssize_t count =
            ::send(connection, data.data() + sent, static_cast<size_t>(chunk), MSG_NOSIGNAL);
        if (count <= 0) break;
        sent += static_cast<int>(count);
      }
      // Silent: holds the connection until the agent gives up and closes it.
      if (bytes == 0) {
        char byte = 0;
        (void)::recv(connection, &byte, 1, 0);
      }
      ::close(connection);
    });
  }
  ~TSendingPeer() {
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
  }
  uint16_t Port() const { return m_port; }

 private:
  int m_listener = -1;
  uint16_t m_port = 0;
  std::thread m_thread;
};

class TBandwidthPluginTest : public TAgentTestBase {
 protected:
  std::unique_ptr<TBandwidthPlugin> MakeAgent(uint16_t port) {
    std::unique_ptr<TTavrixPlugin> made = Make("TBandwidthPlugin", port);
    return std::unique_ptr<TBandwidthPlugin>(dynamic_cast<TBandwidthPlugin*>(made.release()));
  }
};

TEST_F(TBandwidthPluginTest, Declaration) {
  auto agent = MakeAgent(19);
  ASSERT_NE(agent, nullptr);
  auto fresh = std::unique_ptr<TTavrixPlugin>(TAgentRegistry::CreateAgent(m_registry, "TBandwidthPlugin", &m_context));
  EXPECT_EQ(fresh->GetName(), "Bandwidth test");
  EXPECT_EQ(fresh->GetTypeName(), "Bandwidth test");
  EXPECT_EQ(fresh->GetDSN(), "56.0");
  EXPECT_EQ(fresh->GetPort(), 19u);
  EXPECT_EQ(fresh->GetFlags(), 0x0Au);
  EXPECT_EQ(fresh->GetFlags(), TAgentRegistry::GetKindFlags("TBandwidthPlugin"));
  EXPECT_EQ(fresh->GetIcon(), "sym_bandwidth.gif");
  EXPECT_EQ(fresh->GetTextIcon(), "txt_bandwidth.gif");
  EXPECT_EQ(fresh->GetHelpPage(), "doc.xsi?docpage=252.htm");
  EXPECT_EQ(fresh->GetDescription(), Text(233));
  EXPECT_EQ(fresh->GetStatisticsParameterCount(), 2);
}

TEST_F(TBandwidthPluginTest, ShortSilentAndRefusedPeersFail) {
  {
    // A thousand bytes, then the peer closes: a short transfer whatever its speed.
    TSendingPeer peer(1000);
    auto agent = MakeAgent(peer.Port());
    agent->SetDSN("0");
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), Text(1));
    ASSERT_EQ(agent->GetErrorLogCount(), 1);
    EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage(), Text(1));
  }
  {
    TSendingPeer peer(0);
    auto agent = MakeAgent(peer.Port());
    agent->SetReceiveLimit(300ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(agent->Test(false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(agent->GetResultText(), Text(1));
    EXPECT_EQ(agent->GetErrorLogCount(), 0);
  }
  auto agent = MakeAgent(FindClosedLoopbackPort());
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(0));
}

TEST_F(TBandwidthPluginTest, RateAgainstTheExpectedOne) {
  static const struct {
    const char* expected;
    bool passed;
  } kCases[] = {{"0", true}, {"no number", true}, {"1e12", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    // An optimized build moves 30,000 bytes over the loopback in under a millisecond, and a
    // transfer timed at 0 ms passes whatever is expected: the pause makes it measurable.
    TSendingPeer peer(30000, std::chrono::milliseconds(20));
    auto agent = MakeAgent(peer.Port());
    agent->SetDSN(c.expected);
    EXPECT_EQ(agent->Test(true), c.passed) << agent->GetResultText().CStr();
    const std::string text = agent->GetResultText().Str();
    // A transfer timed at 0 ms passes without a text.
    if (!text.empty()) {
      EXPECT_EQ(text.rfind("Transfer rate ", 0), 0u) << text;
    }
    if (c.passed) {
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
    } else {
      ASSERT_EQ(agent->GetErrorLogCount(), 1);
      const std::string logged = agent->GetErrorLogEntry(0)->GetMessage().Str();
      EXPECT_NE(logged.find("is below the expected 1000000000000.00"), std::string::npos) << logged;
    }
  }
}

TEST_F(TBandwidthPluginTest, FormChecksTheRateAndThePort) {
  auto agent = MakeAgent(19);
  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 1);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(379));
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  ASSERT_EQ(group.GetDescriptorCount(), 2);
  EXPECT_EQ(group.GetDescriptor(0).GetFieldName(), "txtTransferspeed");
  EXPECT_EQ(group.GetDescriptor(0).GetName(), Text(200));
  EXPECT_EQ(group.GetDescriptor(0).GetLabel(), Text(201));
  EXPECT_EQ(group.GetDescriptor(0).GetSize(), 25u);
  EXPECT_EQ(group.GetDescriptor(0).GetOption(0).GetValue(), "56.0");
  EXPECT_EQ(group.GetDescriptor(1).GetFieldName(), "txtPortNumber");

  static const struct {
    const char* rate;  // null: not posted
    const char* port;
    int error;  // -1: none
    const char* stored;
  } kCases[] = {
      {nullptr, "19", 123, "56.0"},  {"", "19", 198, "56.0"},    {"-1", "19", 199, "56.0"},
      {"56", "19", -1, "56"},        {"abc", "19", -1, "abc"},   {"128.5", "1900", -1, "128.5"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rate != nullptr ? c.rate : "(none)");
    auto parsed = MakeAgent(19);
    TPropertyRecord form;
    if (c.rate != nullptr) form.AddValue("txtTransferspeed", TString(c.rate));
    form.AddValue("txtPortNumber", TString(c.port));
    TString error;
    const bool ok = parsed->ParsePropertiesPage(form, error, false) &&
                    parsed->ParsePropertiesPage(form, error, true);
    EXPECT_EQ(ok, c.error < 0);
    EXPECT_EQ(error, c.error < 0 ? TString() : Text(static_cast<uint32_t>(c.error)));
    EXPECT_EQ(parsed->GetDSN(), c.stored);
  }
  // The port is checked before the rate's sign.
  auto parsed = MakeAgent(19);
  TPropertyRecord form;
  form.AddValue("txtTransferspeed", TString("-5"));
  form.AddValue("txtPortNumber", TString("x"));
  TString error;
  EXPECT_FALSE(parsed->ParsePropertiesPage(form, error, false));
  EXPECT_NE(error, Text(199));
}

}  // namespace
}  // namespace ov
