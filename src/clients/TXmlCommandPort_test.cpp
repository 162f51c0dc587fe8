#include "clients/TXmlCommandPort.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/TCoreFactory.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "foundation/TWriteGuard.h"
#include "testing/LoopbackSockets.h"
#include "testing/TFakeClientContext.h"
#include "testing/TFakeClock.h"
#include "testing/TModelTestCore.h"
#include "testing/TTempDir.h"
#include "testing/TTestModel.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

constexpr const char* kKeyText = "123456789012";
constexpr int kFrame = 1024;

TXmlCommandPort::TKey TestKey() {
  TXmlCommandPort::TKey key{};
  EXPECT_TRUE(TXmlCommandPort::ParseKey(TString(kKeyText), key));
  return key;
}

// The other server's side: requests zero-padded to 1024-byte frames and enciphered, replies
// deciphered up to their first zero byte.
class TTestClient {
 public:
  explicit TTestClient(int fd, const TXmlCommandPort::TKey& key = TestKey())
      : m_fd(fd), m_key(key) {}
  ~TTestClient() {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool IsConnected() const { return m_fd >= 0; }
  int Handle() const { return m_fd; }

  bool SendFrame(const std::string& text, int frame = kFrame) {
    std::string padded = text;
    padded.resize(static_cast<size_t>(frame), '\0');
    std::string sealed;
    TXmlCommandPort::Encipher(m_key, padded, sealed);
    return ::send(m_fd, sealed.data(), sealed.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(sealed.size());
  }
  // The bytes of the reply (all that arrives until 200 ms of quiet after the first).
  std::string ReceiveRaw(std::chrono::milliseconds wait = 5s) {
    std::string bytes;
    char buffer[65536];
    pollfd entry{m_fd, POLLIN, 0};
    int timeout = static_cast<int>(wait.count());
    while (::poll(&entry, 1, timeout) == 1) {
      const ssize_t count = ::recv(m_fd, buffer, sizeof(buffer), 0);
      if (count <= 0) {
        m_closed = true;
        break;
      }
      bytes.append(buffer, static_cast<size_t>(count));
      timeout = 200;
    }
    return bytes;
  }
  std::string Receive(std::chrono::milliseconds wait = 5s) {
    const std::string bytes = ReceiveRaw(wait);
    std::string text;
    TXmlCommandPort::Decipher(m_key, bytes, text);
    return text.substr(0, text.find('\0'));
  }
  std::string Ask(const std::string& request) {
    if (!SendFrame(request)) return "<send failed>";
    return Receive();
  }
  bool SawClose() const { return m_closed; }

 private:
  int m_fd;
  TXmlCommandPort::TKey m_key;
  bool m_closed = false;
};

std::string Logon(const std::string& user, const std::string& password) {
  return "<USERNAME>" + user + "</USERNAME><PASSWORD>" + password + "</PASSWORD>";
}

const std::string kOk = "<STATUS>OK</STATUS>";
const std::string kBadLogon = "<ERROR>Invalid username or password.</ERROR>";
const std::string kNoLogon = "<ERROR>No user loged on.</ERROR>";

// A port whose connections are counted as they are made.
class TCountingPort : public TXmlCommandPort {
 public:
  using TXmlCommandPort::TXmlCommandPort;
  ~TCountingPort() override { StopServing(); }
  TRefPtr<TListenSocket> CreateConnection(int handle, const TString& address,
                                          uint16_t port) override {
    ++m_created;
    return TXmlCommandPort::CreateConnection(handle, address, port);
  }
  std::atomic<int> m_created{0};
};

// The port on a fake context: alice in two groups, each group with an object list of its own.
class TXmlCommandPortTest : public ::testing::Test {
 protected:
  static constexpr const char* kPortElement = "<WEB_SERVER_PORT>8099</WEB_SERVER_PORT>";

  void SetUp() override {
    m_context.GetProgramSettings().SetXmlCommandPortKey(kKeyText);
    m_alice = m_context.AddOperator("alice", "wonderland");
    m_first = m_context.AddOperatorGroup("first", {m_alice});
    m_second = m_context.AddOperatorGroup("second", {m_alice});
    m_context.SetObjectsXml(m_first, TString(kPortElement) + "<OBJECT><NAME>first</NAME></OBJECT>");
    m_context.SetObjectsXml(m_second,
                            TString(kPortElement) + "<OBJECT><NAME>other</NAME></OBJECT>");
  }
  void TearDown() override {
    if (m_port) m_port->Close();
    m_port.reset();
  }

  void Open() {
    m_port = std::make_unique<TCountingPort>(*m_portContext);
    if (m_clock != nullptr) m_port->SetClock(*m_clock);
    ASSERT_TRUE(m_port->Create(0u)) << m_port->GetErrorText().Str();
    ASSERT_TRUE(m_port->Listen()) << m_port->GetErrorText().Str();
    m_portNumber = m_port->GetLocalPort();
  }
  std::unique_ptr<TTestClient> Connect() {
    return std::make_unique<TTestClient>(ConnectToLoopback(m_portNumber));
  }

  TFakeClientContext m_context;
  // The context the port is made with: the fake, or a manager's.
  IClientContext* m_portContext = &m_context;
  uint32_t m_alice = 0;
  uint32_t m_first = 0;
  uint32_t m_second = 0;
  std::unique_ptr<TCountingPort> m_port;
  uint16_t m_portNumber = 0;
  // The port's clock where a test moves it itself (null: the real one).
  const platform::Clock* m_clock = nullptr;
};

// The port on a clock the test moves: idle and log-on limits, back-off and the log of
// refused connections without waiting for them.
class TXmlCommandPortClockTest : public TXmlCommandPortTest {
 protected:
  void SetUp() override {
    TXmlCommandPortTest::SetUp();
    m_clock = &m_fakeClock;
  }
  int LogLinesWith(const std::string& text) {
    int lines = 0;
    for (const std::string& message : m_context.GetLogLines()) {
      if (message.find(text) != std::string::npos) ++lines;
    }
    return lines;
  }

  TFakeClock m_fakeClock;
};

// The port on a manager with the same operators and groups and an object in each group: the
// object lists as the manager makes them.
class TXmlCommandPortModelTest : public TXmlCommandPortTest {
 protected:
  void SetUp() override {
    std::ofstream(m_model.Root().File("init.cfg")) << "webserver_port=8099\n";
    m_model.MakeCore();
    Core().GetProgramSettings().SetXmlCommandPortKey(kKeyText);
    m_alice = m_model.AddOperator("alice", "wonderland");
    m_first = m_model.AddOperatorGroup("first", {m_alice});
    m_second = m_model.AddOperatorGroup("second", {m_alice});
    TRefPtr<TTavrixObject> host = m_model.AddObject("<a&b>");
    host->SetOperatorGroupId(m_first);
    TRefPtr<TTavrixObject> other = m_model.AddObject("other");
    other->SetOperatorGroupId(m_second);
    m_portContext = &Core().GetClientContext();
  }

  TTavrixCore& Core() { return m_model.Core(); }

  TModelTestCore m_model{TModelTestCore::TOptions{.makeCore = false}};
};

TEST_F(TXmlCommandPortTest, LogonStatusAndObjectsOnOneConnectionThenGoneAfterSilence) {
  Open();
  auto client = Connect();
  ASSERT_TRUE(client->IsConnected());
  EXPECT_EQ(kOk, client->Ask(Logon("alice", "wonderland")));
  EXPECT_EQ(kOk, client->Ask("<STATUS>?</STATUS>"));
  // Taken before the last request is sent, so before the port can start its silence: taken
  // after a wait, on a loaded machine it came late and the silence looked short.
  const auto lastRequest = std::chrono::steady_clock::now();
  const std::string objects = client->Ask("<GET_INFO></GET_INFO>");
  EXPECT_NE(std::string::npos, objects.find("<NAME>other</NAME>")) << objects;
  EXPECT_EQ(0u, objects.find("<WEB_SERVER_PORT>8099</WEB_SERVER_PORT>")) << objects;
  ASSERT_TRUE(WaitUntil([this] { return m_port->GetConnectionCount() == 1; }, 5s));
  EXPECT_TRUE(WaitUntil([this] { return m_port->GetConnectionCount() == 0; }, 10s));
  EXPECT_GE(std::chrono::steady_clock::now() - lastRequest, 4500ms);
  client->ReceiveRaw(1s);
  EXPECT_TRUE(client->SawClose());
}

TEST_F(TXmlCommandPortTest, AnswersOfLogonAndStatus) {
  static const struct {
    const char* name;
    std::vector<std::string> requests;
    std::vector<std::string> replies;
  } kCases[] = {
      {"empty password", {Logon("alice", "")}, {kBadLogon}},
      {"wrong password", {Logon("alice", "Wonderland")}, {kBadLogon}},
      {"unknown operator", {Logon("bob", "wonderland")}, {kBadLogon}},
      {"no password element", {"<USERNAME>alice</USERNAME>"}, {kBadLogon}},
      {"status before log-on", {"<STATUS>?</STATUS>"}, {kNoLogon}},
      {"objects before log-on", {"<GET_INFO>"}, {kNoLogon}},
      {"failed log-on keeps the state", {Logon("alice", "x"), "<STATUS>?</STATUS>"},
       {kBadLogon, kNoLogon}},
      {"unknown request, then status", {"<HELLO>", "<STATUS>?</STATUS>"}, {"", kNoLogon}},
  };
  Open();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto client = Connect();
    for (size_t i = 0; i < c.requests.size(); ++i) {
      ASSERT_TRUE(client->SendFrame(c.requests[i]));
      EXPECT_EQ(c.replies[i], client->Receive(c.replies[i].empty() ? 500ms : 5s));
    }
  }
}

TEST_F(TXmlCommandPortTest, RepliesArePaddedToWholeBlocks) {
  static const struct {
    const char* text;
    int sent;
  } kCases[] = {{"<STATUS>OK</STATUS>", 24}, {"12345678", 8}, {"", 0}, {"123456789", 16}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string out;
    EXPECT_EQ(c.sent, TXmlCommandPort::Encipher(TestKey(), c.text, out));
    EXPECT_EQ(static_cast<size_t>(c.sent), out.size());
    std::string back;
    TXmlCommandPort::Decipher(TestKey(), out, back);
    EXPECT_EQ(std::string(c.text), back.substr(0, back.find('\0')));
  }
  // On the wire: the 19-character answer arrives as 24 bytes.
  Open();
  auto client = Connect();
  ASSERT_TRUE(client->SendFrame(Logon("alice", "wonderland")));
  EXPECT_EQ(24u, client->ReceiveRaw().size());
}

TEST_F(TXmlCommandPortTest, AMessageOfMoreThan1024BytesIsIgnored) {
  Open();
  auto client = Connect();
  ASSERT_TRUE(client->SendFrame("<STATUS>?</STATUS>", 1032));
  EXPECT_EQ("", client->Receive(1s));
  EXPECT_EQ(kNoLogon, client->Ask("<STATUS>?</STATUS>"));
}

TEST_F(TXmlCommandPortModelTest, AnOperatorInTwoGroupsGetsBothListsWithTheirWebServerPort) {
  Open();
  auto client = Connect();
  ASSERT_EQ(kOk, client->Ask(Logon("alice", "wonderland")));
  const std::string objects = client->Ask("<GET_INFO>");
  const std::string port = "<WEB_SERVER_PORT>8099</WEB_SERVER_PORT>";
  const size_t first = objects.find(port);
  ASSERT_NE(std::string::npos, first) << objects;
  const size_t second = objects.find(port, first + 1);
  ASSERT_NE(std::string::npos, second) << objects;
  EXPECT_EQ(std::string::npos, objects.find(port, second + 1));
  // Group order: the first group's object, then the second's.
  const size_t escaped = objects.find("<NAME>&lt;a&amp;b&gt;</NAME>");
  ASSERT_NE(std::string::npos, escaped) << objects;
  EXPECT_LT(escaped, second);
  EXPECT_GT(objects.find("<NAME>other</NAME>"), second);
}

TEST_F(TXmlCommandPortTest, AnOperatorInNoGroupGetsNoAnswer) {
  m_context.AddOperator("carol", "secret");
  Open();
  auto client = Connect();
  ASSERT_EQ(kOk, client->Ask(Logon("carol", "secret")));
  ASSERT_TRUE(client->SendFrame("<GET_INFO>"));
  EXPECT_EQ("", client->Receive(500ms));
}

TEST_F(TXmlCommandPortTest, TheThirdFailedLogonClosesTheConnection) {
  Open();
  m_context.ClearLog();
  auto client = Connect();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kBadLogon, client->Ask(Logon("alice", "guess" + std::to_string(i))));
  }
  client->ReceiveRaw(2s);
  EXPECT_TRUE(client->SawClose());
  int lines = 0;
  for (const std::string& message : m_context.GetLogLines()) {
    if (message.find("127.0.0.1") != std::string::npos) ++lines;
    EXPECT_EQ(std::string::npos, message.find("guess")) << message;
  }
  EXPECT_EQ(3, lines);
}

TEST_F(TXmlCommandPortTest, TheHostListAdmitsOnlyTheAddressesItNames) {
  Open();
  {
    TTestClient client(ConnectToLoopbackFrom(m_portNumber, "127.0.0.2"));
    ASSERT_TRUE(client.IsConnected());
    EXPECT_EQ(kOk, client.Ask(Logon("alice", "wonderland")));
  }
  EXPECT_EQ(1, m_port->m_created.load());
  m_port->Close();

  m_context.GetProgramSettings().SetXmlCommandPortHosts(" 127.0.0.1 ,192.0.2.7");
  Open();
  TTestClient refused(ConnectToLoopbackFrom(m_portNumber, "127.0.0.2"));
  ASSERT_TRUE(refused.IsConnected());
  refused.SendFrame(Logon("alice", "wonderland"));
  EXPECT_EQ("", refused.Receive(2s));
  EXPECT_TRUE(refused.SawClose());
  EXPECT_EQ(0, m_port->m_created.load());
  auto admitted = Connect();
  EXPECT_EQ(kOk, admitted->Ask(Logon("alice", "wonderland")));
}

TEST_F(TXmlCommandPortTest, KeysOtherThanTwelveDigitsAreRefused) {
  static const struct {
    const char* setting;
    bool valid;
  } kCases[] = {{"123456789012", true}, {"", false},           {"12345678901", false},
                {"1234567890123", false}, {"12345678901a", false}, {" 23456789012", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.setting);
    TXmlCommandPort::TKey key{};
    EXPECT_EQ(c.valid, TXmlCommandPort::ParseKey(TString(c.setting), key));
    m_context.GetProgramSettings().SetXmlCommandPortKey(c.setting);
    TXmlCommandPort port(m_context);
    EXPECT_EQ(c.valid, port.Create(0u));
    if (!c.valid) {
      EXPECT_EQ("no valid message key", port.GetErrorText().Str());
    }
    port.Close();
  }
}

TEST_F(TXmlCommandPortTest, AGarbledMessageGetsNoAnswer) {
  Open();
  auto client = Connect();
  // Bytes under another key: they decipher to garbage whose first word is no request.
  const std::string garbage(64, '\x5a');
  ASSERT_EQ(64, ::send(client->Handle(), garbage.data(), garbage.size(), MSG_NOSIGNAL));
  EXPECT_EQ("", client->Receive(500ms));
  EXPECT_EQ(kNoLogon, client->Ask("<STATUS>?</STATUS>"));
}

// One client holding 2,000 connections gets 16 of them served; the rest are closed at
// accept and counted in one log line, and another client is still served at once.
TEST_F(TXmlCommandPortClockTest, TwoThousandConnectionsOfOneClientLeaveRoomForAnother) {
  Open();
  constexpr int kHeld = 2000;
  std::vector<int> held;
  held.reserve(kHeld);
  // Taken from the backlog (5) before it fills: a connect whose SYN a full backlog drops
  // waits a second for its retry.
  auto taken = [this] { return m_port->m_created.load() + m_port->GetRefusedCount(); };
  for (int i = 0; i < kHeld; ++i) {
    const int fd = ConnectToLoopback(m_portNumber);
    if (fd >= 0) held.push_back(fd);
    if (i % 4 == 3) ASSERT_TRUE(WaitUntil([&] { return taken() == i + 1; }, 10s)) << i;
  }
  EXPECT_EQ(kHeld, static_cast<int>(held.size()));
  const int served = TXmlCommandPort::kMaxConnectionsPerAddress;
  EXPECT_TRUE(WaitUntil([&] { return m_port->GetRefusedCount() == kHeld - served; }, 10s))
      << m_port->GetRefusedCount();
  EXPECT_EQ(served, m_port->GetConnectionCount());
  EXPECT_EQ(served, m_port->m_created.load());

  TTestClient fresh(ConnectToLoopbackFrom(m_portNumber, "127.0.0.2"));
  ASSERT_TRUE(fresh.IsConnected());
  EXPECT_EQ(kOk, fresh.Ask(Logon("alice", "wonderland")));
  EXPECT_EQ(1, LogLinesWith("connections refused"));

  // The next line, a minute later, counts what was refused meanwhile: the two lines count
  // every refused connection once.
  const int more = ConnectToLoopback(m_portNumber);
  ASSERT_TRUE(WaitUntil([&] { return m_port->GetRefusedCount() == kHeld - served + 1; }, 5s));
  m_fakeClock.Advance(TListenSocket::kRefusedReportSeconds);
  ASSERT_TRUE(WaitUntil([&] { return LogLinesWith("connections refused") == 2; }, 5s));
  int counted = 0;
  for (const std::string& message : m_context.GetLogLines()) {
    if (message.find("connections refused") != std::string::npos) {
      counted += std::stoi(message.substr(std::string("XML server: ").size()));
    }
  }
  EXPECT_EQ(kHeld - served + 1, counted);
  ::close(more);
  for (const int fd : held) ::close(fd);
}

TEST_F(TXmlCommandPortClockTest, AtMostSixtyFourConnectionsInAll) {
  Open();
  std::vector<std::unique_ptr<TTestClient>> clients;
  for (int i = 0; i < 80; ++i) {
    const std::string from = "127.0.2." + std::to_string(1 + i % 8);
    clients.push_back(std::make_unique<TTestClient>(ConnectToLoopbackFrom(m_portNumber, from.c_str())));
  }
  EXPECT_TRUE(WaitUntil([&] { return m_port->GetRefusedCount() == 80 - 64; }, 10s))
      << m_port->GetRefusedCount();
  EXPECT_EQ(TXmlCommandPort::kMaxConnections, m_port->GetConnectionCount());
}

// Only a whole command restarts the 5-s idle time, and a connection that has not logged on
// 10 s after its connect is closed whatever it sends.
TEST_F(TXmlCommandPortClockTest, OnlyWholeCommandsKeepAConnectionAndLogOnComesWithinTenSeconds) {
  Open();
  TTestClient trickle(ConnectToLoopback(m_portNumber));   // bytes that make no request
  TTestClient anonymous(ConnectToLoopback(m_portNumber)); // commands, but no log-on
  TTestClient loggedOn(ConnectToLoopback(m_portNumber)); // logged on, a command now and then
  ASSERT_TRUE(WaitUntil([&] { return m_port->GetConnectionCount() == 3; }, 5s));
  ASSERT_EQ(kOk, loggedOn.Ask(Logon("alice", "wonderland")));
  const std::string garbage(8, '\x5a');
  for (int second = 1; second <= 12; ++second) {
    SCOPED_TRACE(second);
    m_fakeClock.Advance(1);
    ::send(trickle.Handle(), garbage.data(), garbage.size(), MSG_NOSIGNAL);
    if (second % 2 == 0 && second < 10) {
      EXPECT_EQ(kNoLogon, anonymous.Ask("<STATUS>?</STATUS>"));
    }
    if (second % 4 == 0) EXPECT_EQ(kOk, loggedOn.Ask("<STATUS>?</STATUS>"));
    // The trickle goes after 5 s, the anonymous connection at 10 s.
    const int open = second <= 5 ? 3 : second < 10 ? 2 : 1;
    EXPECT_TRUE(WaitUntil([&] { return m_port->GetConnectionCount() == open; }, 5s))
        << m_port->GetConnectionCount();
  }
  trickle.ReceiveRaw(1s);
  EXPECT_TRUE(trickle.SawClose());
  anonymous.ReceiveRaw(1s);
  EXPECT_TRUE(anonymous.SawClose());
  EXPECT_EQ(kOk, loggedOn.Ask("<STATUS>?</STATUS>"));
}

// Failed log-ons of one address slow the next across connections as the web login does:
// after five, an attempt within the back-off is refused unchecked, the right password too;
// other addresses are not held up, and the back-off passes.
TEST_F(TXmlCommandPortClockTest, FailedLogonsBackOffPerAddressAcrossConnections) {
  Open();
  m_context.ClearLog();
  {
    TTestClient first(ConnectToLoopback(m_portNumber));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(kBadLogon, first.Ask(Logon("alice", "guess")));
  }
  TTestClient second(ConnectToLoopback(m_portNumber));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(kBadLogon, second.Ask(Logon("alice", "guess")));
  EXPECT_EQ(kBadLogon, second.Ask(Logon("alice", "wonderland")));
  TTestClient third(ConnectToLoopback(m_portNumber));
  EXPECT_EQ(kBadLogon, third.Ask(Logon("alice", "wonderland")));
  TTestClient elsewhere(ConnectToLoopbackFrom(m_portNumber, "127.0.0.2"));
  EXPECT_EQ(kOk, elsewhere.Ask(Logon("alice", "wonderland")));
  m_fakeClock.Advance(1);
  EXPECT_EQ(kOk, third.Ask(Logon("alice", "wonderland")));
  // The five checked failures are logged; the refused attempts were never checked.
  EXPECT_EQ(5, LogLinesWith("invalid log-on from 127.0.0.1"));
}

TEST(TXmlCommandPortRequestTest, RequestsAreReadFromTheirWords) {
  using Kind = TXmlCommandPort::TRequest::Kind;
  static const struct {
    const char* text;
    Kind kind;
    const char* user;
    const char* password;
  } kCases[] = {
      {"<USERNAME>alice</USERNAME><PASSWORD>pw</PASSWORD>", Kind::kLogon, "alice", "pw"},
      {"<USERNAME>alice</USERNAME><X>y</X><PASSWORD>pw</PASSWORD>", Kind::kLogon, "alice", "pw"},
      {"<USERNAME></USERNAME><PASSWORD>pw</PASSWORD>", Kind::kLogon, "/USERNAME", "pw"},
      {"<USERNAME>", Kind::kLogon, "", ""},
      {"<USERNAME>a</USERNAME><PASSWORD>", Kind::kLogon, "a", ""},
      {"<STATUS>?</STATUS>", Kind::kStatus, "", ""},
      {"  <GET_INFO>", Kind::kGetInfo, "", ""},
      {"GET_INFO rest", Kind::kNone, "", ""},
      {"<get_info>", Kind::kNone, "", ""},
      {"", Kind::kNone, "", ""},
      {"<><>", Kind::kNone, "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const TXmlCommandPort::TRequest request = TXmlCommandPort::ParseRequest(c.text);
    EXPECT_EQ(c.kind, request.kind);
    EXPECT_EQ(c.user, request.userName.Str());
    EXPECT_EQ(c.password, request.password.Str());
  }
}

// The manager opens the port from its settings and says why it cannot.
class TPortParts : public TCoreFactory {
 public:
  std::unique_ptr<IXmlCommandPort> CreateXmlCommandPort(TTavrixCore& core) override {
    return std::make_unique<TXmlCommandPort>(core.GetClientContext());
  }
};

TEST(TXmlCommandPortCoreTest, WithoutAMessageKeyThePortStaysClosed) {
  TTempDir root(true);
  TPortParts parts;
  TTavrixCore core(parts);
  std::vector<std::string> messages;
  std::mutex mutex;
  core.GetSystemLog().SetLogObserver([&](const TString& text, uint32_t) {
    std::lock_guard<std::mutex> hold(mutex);
    messages.push_back(text.Str());
  });
  // A port nothing holds: port 0 is refused on its own.
  uint16_t port = 0;
  const int probe = ListenOnLoopback(1, port);
  ASSERT_GE(probe, 0);
  ::close(probe);
  core.GetProgramSettings().SetXmlCommandPortSettings(true, port);
  core.UpdateXmlServer();
  EXPECT_FALSE(core.GetXmlCommandPort()->IsOpen());
  EXPECT_FALSE(core.GetProgramSettings().IsXmlCommandPortOn());
  {
    std::lock_guard<std::mutex> hold(mutex);
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Can not start XML server, no valid message key"),
              messages.end());
  }
  core.GetProgramSettings().SetXmlCommandPortKey(kKeyText);
  core.GetProgramSettings().SetXmlCommandPortSettings(true, port);
  core.UpdateXmlServer();
  EXPECT_TRUE(core.GetXmlCommandPort()->IsOpen());
  core.Shutdown();
}

// A stored change reaches the open port at once: the listener is made again, and the next
// connection meets the new port, key or host list (a change that waited for a restart let
// a host just taken off the list keep logging on).
TEST(TXmlCommandPortCoreTest, StoredPortKeyAndHostsApplyAtOnce) {
  TTempDir root(true);
  TPortParts parts;
  TTavrixCore core(parts);
  TOperatorStore& operators = core.GetModel().GetOperatorStore();
  AddTestOperatorGroup(operators, "first", {AddTestOperator(operators, "alice", "wonderland")});
  // Two ports nothing holds at the probe.
  uint16_t first = 0;
  uint16_t second = 0;
  const auto probePorts = [&] {
    const int firstProbe = ListenOnLoopback(1, first);
    const int secondProbe = ListenOnLoopback(1, second);
    if (firstProbe >= 0) ::close(firstProbe);
    if (secondProbe >= 0) ::close(secondProbe);
    return firstProbe >= 0 && secondProbe >= 0;
  };
  constexpr const char* kOtherKey = "210987654321";
  TXmlCommandPort::TKey otherKey{};
  ASSERT_TRUE(TXmlCommandPort::ParseKey(TString(kOtherKey), otherKey));

  static const struct {
    const char* name;
    const char* key;
    const char* hosts;
    bool moved;
  } kCases[] = {
      {"allowed hosts", kKeyText, "10.0.0.1", false},
      {"message key", kOtherKey, "", false},
      {"port", kKeyText, "", true},
  };
  TProgramSettings& settings = core.GetProgramSettings();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Another process may take a probed port before the port opens on it: probe again then.
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
      ASSERT_TRUE(probePorts());
      settings.SetXmlCommandPortKey(kKeyText);
      settings.SetXmlCommandPortHosts("");
      settings.SetXmlCommandPortSettings(true, first);
      core.UpdateXmlServer();
      if (!core.GetXmlCommandPort()->IsOpen()) continue;
      {
        TTestClient before(ConnectToLoopback(first));
        EXPECT_EQ(kOk, before.Ask(Logon("alice", "wonderland")));
      }

      settings.SetXmlCommandPortKey(c.key);
      settings.SetXmlCommandPortHosts(c.hosts);
      settings.SetXmlCommandPortSettings(true, c.moved ? second : first);
      core.UpdateXmlServer();
      opened = core.GetXmlCommandPort()->IsOpen();
    }
    ASSERT_TRUE(opened);
    const uint16_t now = c.moved ? second : first;
    if (c.moved) EXPECT_EQ(-1, ConnectToLoopback(first));
    const bool admitted = std::string(c.hosts).empty();
    TTestClient oldKey(ConnectToLoopback(now));
    ASSERT_TRUE(oldKey.IsConnected());
    const bool sameKey = std::string(c.key) == kKeyText;
    ASSERT_TRUE(oldKey.SendFrame(Logon("alice", "wonderland")));
    // Refused hosts are closed at once; a request under another key goes unanswered.
    EXPECT_EQ(admitted && sameKey ? kOk : "", oldKey.Receive(admitted && sameKey ? 5s : 1s));
    if (!sameKey) {
      TTestClient newKey(ConnectToLoopback(now), otherKey);
      EXPECT_EQ(kOk, newKey.Ask(Logon("alice", "wonderland")));
    }
  }
  core.Shutdown();
}

}  // namespace
}  // namespace ov
