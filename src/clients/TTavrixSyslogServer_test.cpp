#include "clients/TTavrixSyslogServer.h"

#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clients/TSocket.h"
#include "core/TCoreFactory.h"
#include "core/TTavrixCore.h"
#include "platform/ChildProcess.h"
#include "testing/TFakeClock.h"
#include "testing/TTempDir.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;
using TMessages = TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>>;

// The server's log lines.
class TLines {
 public:
  TTavrixSyslogServer::TLogFunction Function() {
    return [this](const TString& text) {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_lines.push_back(text.Str());
    };
  }
  std::vector<std::string> Get() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_lines;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

class TTavrixSyslogServerTest : public ::testing::Test {
 protected:
  // A running server on a free port (or the port given).
  std::unique_ptr<TTavrixSyslogServer> StartServer(uint32_t port = 0, int64_t maximum = 10000) {
    auto server =
        std::make_unique<TTavrixSyslogServer>(m_lines.Function(), platform::Clock::Real(), maximum);
    server->SetPort(port);
    EXPECT_EQ(0, server->Start());
    EXPECT_TRUE(server->WaitUntilBound(5s));
    return server;
  }
  // A server that is never started, on the fake clock.
  std::unique_ptr<TTavrixSyslogServer> IdleServer(int64_t maximum = 10000) {
    return std::make_unique<TTavrixSyslogServer>(m_lines.Function(), m_clock, maximum);
  }

  // Sends one line through logger, with the priority as its prefix.
  static void Logger(uint16_t port, const std::string& line) {
    platform::ChildProcess logger;
    ASSERT_FALSE(logger.Start({"/bin/sh", "-c",
                               "printf '%s\\n' \"$1\" | logger --rfc3164 --udp --server "
                               "127.0.0.1 --port \"$2\" --prio-prefix --tag tag",
                               "sh", line, std::to_string(port)}));
    ASSERT_TRUE(logger.Wait(10s));
    ASSERT_EQ(0, logger.ExitCode()) << logger.OutputSoFar();
  }

  static std::vector<std::string> Texts(const TMessages& messages) {
    std::vector<std::string> texts;
    for (const auto& message : messages) texts.push_back(message->text.Str());
    return texts;
  }

  TLines m_lines;
  TFakeClock m_clock;
};

TEST_F(TTavrixSyslogServerTest, LoggerMessagesAreDecoded) {
  static const struct {
    int priority;
    const char* facility;
    uint32_t facilityCode;
    const char* severity;
    uint32_t severityCode;
  } kCases[] = {
      {34, "Auth", 32, "Critical", 2},
      {13, "User", 8, "Notice", 5},
      {104, "Unrecoginized facility code", 104, "Emergency", 0},
      {191, "Local7", 184, "Debug", 7},
  };
  auto server = StartServer();
  const uint16_t port = server->GetBoundPort();
  ASSERT_NE(0, port);
  // Time stamp (its run of blanks made one), host, tag, then the two words.
  const std::regex text(R"(^[A-Z][a-z]{2} \d{1,2} \d\d:\d\d:\d\d \S+ tag: two words $)");
  int sent = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.priority);
    Logger(port, "<" + std::to_string(c.priority) + ">two words");
    ++sent;
    ASSERT_TRUE(WaitUntil([&] { return server->GetMessageCount() == sent; }, 10s));
    TMessages messages;
    ASSERT_TRUE(server->ReadMessages(messages, 0));
    const ISyslogServer::TMessage& message = *messages[sent - 1];
    EXPECT_EQ(c.facility, message.facilityText.Str());
    EXPECT_EQ(c.facilityCode, message.facility);
    EXPECT_EQ(c.severity, message.priorityText.Str());
    EXPECT_EQ(c.severityCode, message.priority);
    EXPECT_TRUE(std::regex_match(message.text.Str(), text)) << message.text.Str();
    EXPECT_EQ("127.0.0.1", message.host.Str());
  }
}

TEST_F(TTavrixSyslogServerTest, DatagramsAreParsedWordByWord) {
  static const struct {
    const char* datagram;
    const char* facility;
    const char* severity;
    const char* text;
  } kCases[] = {
      {"<34>Oct 11 22:14:15 host su: failed", "Auth", "Critical", "Oct 11 22:14:15 host su: failed "},
      {"<13>one", "User", "Notice", "one "},
      {"<104>x", "Unrecoginized facility code", "Emergency", "x "},
      {"no priority here", "Kernel", "Emergency", "priority here "},
      {"<80>a  <b>   c", "Authpriv", "Emergency", "a b c "},
      {"<1023>", "Unrecoginized facility code", "Debug", ""},
      {"<99999999999999999999>z", "Unrecoginized facility code", "Debug", "z "},
      {"", "Kernel", "Emergency", ""},
      {"<14>before\0after", "User", "Info", "before "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.datagram);
    const std::string_view datagram(c.datagram, std::string_view(c.datagram).size() +
                                                    (std::string_view(c.text) == "before " ? 6 : 0));
    const ISyslogServer::TMessage message =
        TTavrixSyslogServer::ParseMessage(datagram, 4242, TString("192.0.2.1"), 77);
    EXPECT_EQ(c.facility, message.facilityText.Str());
    EXPECT_EQ(c.severity, message.priorityText.Str());
    EXPECT_EQ(c.text, message.text.Str());
    EXPECT_EQ(77, message.receiveTime);
    EXPECT_EQ(4242u, message.port);
    EXPECT_EQ("192.0.2.1", message.host.Str());
  }
}

TEST_F(TTavrixSyslogServerTest, TwoThousandMessagesInBatchesAreAllKept) {
  auto server = StartServer();
  TSocket sender;
  ASSERT_TRUE(sender.Create(0, TSocket::kUdp));
  int sent = 0;
  for (int batch = 0; batch < 20; ++batch) {
    for (int i = 0; i < 100; ++i) {
      const std::string datagram = "<13>message " + std::to_string(sent++);
      ASSERT_EQ(static_cast<int>(datagram.size()),
                sender.SendTo(datagram.data(), static_cast<int>(datagram.size()),
                              server->GetBoundPort(), TString("127.0.0.1")));
    }
    // The receive buffer holds a few hundred small datagrams: the next batch waits.
    ASSERT_TRUE(WaitUntil([&] { return server->GetMessageCount() == sent; }, 10s))
        << server->GetMessageCount() << " of " << sent;
  }
  TMessages messages;
  ASSERT_TRUE(server->ReadMessages(messages, 0));
  ASSERT_EQ(2000, messages.GetCount());
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ("message " + std::to_string(i) + " ", messages[i]->text.Str());
  }
}

TEST_F(TTavrixSyslogServerTest, TheSenderPortIsTheSendingSocketsPort) {
  auto server = StartServer();
  TSocket sender;
  ASSERT_TRUE(sender.Create(0, TSocket::kUdp));
  ASSERT_TRUE(sender.Bind(0));
  const std::string datagram = "<13>hello";
  ASSERT_GT(sender.SendTo(datagram.data(), static_cast<int>(datagram.size()),
                          server->GetBoundPort(), TString("127.0.0.1")),
            0);
  ASSERT_TRUE(WaitUntil([&] { return server->GetMessageCount() == 1; }, 10s));
  TMessages messages;
  ASSERT_TRUE(server->ReadMessages(messages, 0));
  EXPECT_EQ(sender.GetLocalPort(), messages[0]->port);
}

TEST_F(TTavrixSyslogServerTest, ATakenPortIsLogged) {
  TSocket holder;
  ASSERT_TRUE(holder.Create(0, TSocket::kUdp));
  ASSERT_TRUE(holder.Bind(0));
  const uint16_t port = holder.GetLocalPort();
  auto server = StartServer(port);
  EXPECT_EQ(0, server->GetBoundPort());
  EXPECT_EQ(std::vector<std::string>{"Cannot bind syslog port " + std::to_string(port) +
                                     ", Address already in use"},
            m_lines.Get());
  // The thread still ends when asked.
  server->SignalStop();
  EXPECT_TRUE(server->Join(5s));
}

TEST_F(TTavrixSyslogServerTest, MessagesLiveForTheirLifetime) {
  auto server = IdleServer();
  m_clock.Set(1000000);
  server->AddMessage("<13>old", 1, TString("192.0.2.1"));
  m_clock.Advance(1);
  server->AddMessage("<13>new", 1, TString("192.0.2.1"));
  m_clock.Advance(599);
  server->PurgeMessages();
  EXPECT_EQ(2, server->GetMessageCount());
  m_clock.Advance(1);
  server->PurgeMessages();
  TMessages messages;
  ASSERT_TRUE(server->ReadMessages(messages, 0));
  EXPECT_EQ(std::vector<std::string>{"new "}, Texts(messages));
  server->SetTimeToLive(10);
  server->PurgeMessages();
  EXPECT_EQ(0, server->GetMessageCount());
}

TEST_F(TTavrixSyslogServerTest, ReadMessagesGivesTheOldestFirst) {
  auto server = IdleServer();
  for (int i = 0; i < 12; ++i) {
    server->AddMessage("<13>m" + std::to_string(i), 1, TString("192.0.2.1"));
  }
  static const struct {
    int maximum;
    int count;
  } kCases[] = {{5, 5}, {0, 12}, {12, 12}, {20, 12}, {1, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.maximum);
    TMessages messages;
    ASSERT_TRUE(server->ReadMessages(messages, c.maximum));
    ASSERT_EQ(c.count, messages.GetCount());
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ("m" + std::to_string(i) + " ", messages[i]->text.Str());
    }
  }
  EXPECT_EQ(12, server->GetMessageCount());
}

TEST_F(TTavrixSyslogServerTest, TheBoundDropsTheOldestWithOneLogLine) {
  auto server = IdleServer(5);
  for (int i = 0; i < 8; ++i) {
    server->AddMessage("<13>m" + std::to_string(i), 1, TString("192.0.2.1"));
  }
  server->ReportDropped();
  server->ReportDropped();
  TMessages messages;
  ASSERT_TRUE(server->ReadMessages(messages, 0));
  EXPECT_EQ((std::vector<std::string>{"m3 ", "m4 ", "m5 ", "m6 ", "m7 "}), Texts(messages));
  EXPECT_EQ(std::vector<std::string>{
                "Syslog server keeps at most 5 messages, dropped the 3 oldest"},
            m_lines.Get());
}

TEST_F(TTavrixSyslogServerTest, TheTakeOutMovesOnlyTheSendersSelectedMessages) {
  auto server = IdleServer();
  const TString host("192.0.2.1");
  const TString other("192.0.2.2");
  server->AddMessage("<34>auth-crit-1", 1, host);     // Auth Critical
  server->AddMessage("<82>authpriv-crit", 1, host);   // Authpriv Critical
  server->AddMessage("<13>user-notice", 1, host);     // User Notice
  server->AddMessage("<34>auth-crit-other", 1, other);
  server->AddMessage("<33>auth-alert", 1, host);      // Auth Alert
  server->AddMessage("<34>auth-crit-2", 1, host);

  static const struct {
    const char* selection;
    std::vector<std::string> taken;
  } kCases[] = {
      // Whole names only: Authpriv names neither Auth nor, say, "Crit".
      {"Critical Authpriv ", {"authpriv-crit "}},
      {"Crit Auth ", {}},
      {"Critical Auth ", {"auth-crit-1 ", "auth-crit-2 "}},
      {"Critical Auth ", {}},
      {"Alert Notice Auth User ", {"user-notice ", "auth-alert "}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.selection);
    TMessages taken;
    EXPECT_EQ(!c.taken.empty(), server->TakeMessages(TString(c.selection), host, taken));
    EXPECT_EQ(c.taken, Texts(taken));
  }
  TMessages left;
  ASSERT_TRUE(server->ReadMessages(left, 0));
  EXPECT_EQ(std::vector<std::string>{"auth-crit-other "}, Texts(left));
}

TEST_F(TTavrixSyslogServerTest, ABusyGuardFailsTheReaders) {
  auto server = IdleServer();
  server->AddMessage("<34>x", 1, TString("192.0.2.1"));
  server->SetGuardWait(50ms);
  auto held = server->HoldGuardForTest();
  auto take = std::async(std::launch::async, [&] {
    TMessages messages;
    return server->TakeMessages(TString("Critical Auth"), TString("192.0.2.1"), messages);
  });
  auto read = std::async(std::launch::async, [&] {
    TMessages messages;
    return server->ReadMessages(messages, 0);
  });
  EXPECT_FALSE(take.get());
  EXPECT_FALSE(read.get());
  held.unlock();
  EXPECT_EQ(1, server->GetMessageCount());
}

// The manager's receiver follows a stored port at once: the next datagram to the new port is
// taken in, and the old port is given up.
TEST(TTavrixSyslogServerCoreTest, AStoredPortMovesTheReceiverAtOnce) {
  class TParts : public TCoreFactory {
   public:
    std::unique_ptr<ISyslogServer> CreateSyslogServer(TTavrixCore& core) override {
      return std::make_unique<TTavrixSyslogServer>(nullptr, core.GetClock(), 100);
    }
  };
  TTempDir root(true);
  TParts parts;
  TTavrixCore core(parts);
  // Two ports that were free a moment ago.
  TSocket firstProbe;
  TSocket secondProbe;
  ASSERT_TRUE(firstProbe.Create(0, TSocket::kUdp) && firstProbe.Bind(0));
  ASSERT_TRUE(secondProbe.Create(0, TSocket::kUdp) && secondProbe.Bind(0));
  const uint16_t ports[] = {firstProbe.GetLocalPort(), secondProbe.GetLocalPort()};
  firstProbe.Close();
  secondProbe.Close();
  TSocket sender;
  ASSERT_TRUE(sender.Create(0, TSocket::kUdp));
  for (const uint16_t port : ports) {
    SCOPED_TRACE(port);
    core.GetProgramSettings().SetSyslogServerSettings(true, port, 600);
    core.GetSystemLog().UpdateSyslogServer();
    const std::string datagram = "<34>Dec 15 10:00:00 router sent to " + std::to_string(port);
    EXPECT_TRUE(WaitUntil(
        [&] {
          sender.SendTo(datagram.data(), static_cast<int>(datagram.size()), port,
                        TString("127.0.0.1"));
          TMessages messages;
          core.GetSystemLog().ReadSyslogMessages(messages, 0);
          for (const auto& message : messages) {
            if (message->text.Str().find("sent to " + std::to_string(port)) != std::string::npos) {
              return true;
            }
          }
          return false;
        },
        10s, 100ms));
  }
  // The first port is free again.
  TSocket again;
  EXPECT_TRUE(again.Create(0, TSocket::kUdp) && again.Bind(ports[0]));
  core.Shutdown();
}

}  // namespace
}  // namespace ov
