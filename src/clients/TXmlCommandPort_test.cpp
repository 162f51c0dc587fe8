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
  // Two ports nothing holds.
  uint16_t first = 0;
  uint16_t second = 0;
  const int firstProbe = ListenOnLoopback(1, first);
  const int secondProbe = ListenOnLoopback(1, second);
  ASSERT_GE(firstProbe, 0);
  ASSERT_GE(secondProbe, 0);
  ::close(firstProbe);
  ::close(secondProbe);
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
    settings.SetXmlCommandPortKey(kKeyText);
    settings.SetXmlCommandPortHosts("");
    settings.SetXmlCommandPortSettings(true, first);
    core.UpdateXmlServer();
    ASSERT_TRUE(core.GetXmlCommandPort()->IsOpen());
    {
      TTestClient before(ConnectToLoopback(first));
      EXPECT_EQ(kOk, before.Ask(Logon("alice", "wonderland")));
    }

    settings.SetXmlCommandPortKey(c.key);
    settings.SetXmlCommandPortHosts(c.hosts);
    settings.SetXmlCommandPortSettings(true, c.moved ? second : first);
    core.UpdateXmlServer();
    ASSERT_TRUE(core.GetXmlCommandPort()->IsOpen());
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
