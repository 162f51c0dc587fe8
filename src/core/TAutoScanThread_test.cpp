#include "core/TAutoScanThread.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "platform/TcpStream.h"
#include "testing/TNetworkLab.h"
#include "testing/TTestRoadFixture.h"
#include "testing/WaitUntil.h"

namespace ov {

// Probe kinds of the tests: each connects to its port on the host under test. "Answers"
// means the port accepted; the alive kind also takes a refused connection as an answer
// (the host is there, the port closed).
class TScanProbeAPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TScanProbeAPlugin, "TTavrixPlugin")

 public:
  TScanProbeAPlugin() : TTavrixPlugin(kActive | kAutoScan) { SetTypeName("ProbeA"); }
  static std::atomic<int> s_port;
  bool Test(bool regular) override {
    TTavrixPlugin::Test(regular);
    return Connects(GetHostAddress(), s_port.load(), false);
  }
  static bool Connects(const TString& host, int port, bool refusedAnswers) {
    platform::TcpStream connection;
    const platform::Error error =
        connection.Connect(host.Str(), static_cast<uint16_t>(port), std::chrono::milliseconds(1000));
    return !error || (refusedAnswers && error.Code() == ECONNREFUSED);
  }
};
std::atomic<int> TScanProbeAPlugin::s_port{0};

class TScanProbeBPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TScanProbeBPlugin, "TTavrixPlugin")

 public:
  TScanProbeBPlugin() : TTavrixPlugin(kActive | kAutoScan) { SetTypeName("ProbeB"); }
  static std::atomic<int> s_port;
  bool Test(bool regular) override {
    TTavrixPlugin::Test(regular);
    return TScanProbeAPlugin::Connects(GetHostAddress(), s_port.load(), false);
  }
};
std::atomic<int> TScanProbeBPlugin::s_port{0};

class TScanProbeAlivePlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TScanProbeAlivePlugin, "TTavrixPlugin")

 public:
  TScanProbeAlivePlugin() : TTavrixPlugin(kActive | kAutoScan) { SetTypeName("Alive"); }
  bool Test(bool regular) override {
    TTavrixPlugin::Test(regular);
    return TScanProbeAPlugin::Connects(GetHostAddress(), 9, true);
  }
};

// Waits at its gate, then passes: a host whose scan takes as long as the test wants.
class TScanProbeGatePlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TScanProbeGatePlugin, "TTavrixPlugin")

 public:
  TScanProbeGatePlugin() : TTavrixPlugin(kActive | kAutoScan) { SetTypeName("Gate"); }
  static std::shared_ptr<TScriptedTestPlugin::TGate> s_gate;
  bool Test(bool regular) override {
    TTavrixPlugin::Test(regular);
    s_gate->Pass();
    return true;
  }
};
std::shared_ptr<TScriptedTestPlugin::TGate> TScanProbeGatePlugin::s_gate =
    std::make_shared<TScriptedTestPlugin::TGate>();

// The auto-scan flag is what makes a kind a probe: this one is never tried.
class TScanProbeManualPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TScanProbeManualPlugin, "TTavrixPlugin")

 public:
  TScanProbeManualPlugin() : TTavrixPlugin(kActive) { SetTypeName("Manual"); }
};

namespace {

using std::chrono::milliseconds;

constexpr const char* kProbes = "TScanProbeAPlugin TScanProbeBPlugin TScanProbeManualPlugin";

// A listening socket on one address; connections wait in its queue unaccepted.
class TListener {
 public:
  TListener(const char* address, uint16_t port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &bound.sin_addr);
    m_ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) == 0 &&
           ::listen(m_fd, 64) == 0;
    socklen_t length = sizeof(bound);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = ntohs(bound.sin_port);
  }
  ~TListener() { ::close(m_fd); }
  bool Ok() const { return m_ok; }
  uint16_t Port() const { return m_port; }

 private:
  int m_fd = -1;
  bool m_ok = false;
  uint16_t m_port = 0;
};

class TAutoScanThreadTest : public TTestRoadFixture {
 protected:
  TAutoScanThreadTest() {
    static const bool registered = [] {
      TClassRegistry& registry = GetClassRegistry();
      registry.Register(TScanProbeAPlugin::ClassRecord());
      registry.Register(TScanProbeBPlugin::ClassRecord());
      registry.Register(TScanProbeAlivePlugin::ClassRecord());
      registry.Register(TScanProbeGatePlugin::ClassRecord());
      registry.Register(TScanProbeManualPlugin::ClassRecord());
      return true;
    }();
    (void)registered;
    m_baseThreads = m_core->GetRegisteredThreadCount();
    TWriteGuard objects(m_core->GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(0));
    TRefPtr<TNetwork> network(new TNetwork());
    m_core->GetModel().GetObjectStore().AddNetwork(network.Get());
    m_networkId = network->GetId();
  }

  ~TAutoScanThreadTest() override {
    // Every scan thread has let go of the manager before it goes.
    EXPECT_TRUE(WaitFor([this] { return m_core->GetRegisteredThreadCount() == m_baseThreads; }));
  }

  template <typename Condition>
  static bool WaitFor(Condition condition, milliseconds timeout = milliseconds(20000)) {
    return WaitUntil(condition, timeout, milliseconds(5));
  }

  bool Scan(const char* prefix, int first, int last, const char* filter) {
    TString error;
    const bool started =
        m_core->GetAutoScan().Start(prefix, m_networkId, filter, first, last, error);
    EXPECT_TRUE(started) << error.Str();
    EXPECT_EQ(m_core->GetAutoScan().GetTarget(), prefix);
    return started && WaitFor([this] { return !m_core->GetAutoScan().IsRunning(); });
  }

  // The probes' ports on the listener, and the local host as an object of the model holding
  // the agents.
  TRefPtr<TTavrixObject> AddLocalObject(const TListener& listener,
                                        const std::vector<TRefPtr<TTavrixPlugin>>& agents = {}) {
    TScanProbeAPlugin::s_port = listener.Port();
    TScanProbeBPlugin::s_port = listener.Port();
    TRefPtr<TTavrixObject> object(new TTavrixObject(m_core));
    object->SetDestination("127.0.0.1");
    TWriteGuard objects(m_core->GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(0));
    for (const TRefPtr<TTavrixPlugin>& agent : agents) {
      agent->SetOwner(object.Get());
      object->AddAgent(agent.Get());
    }
    m_core->GetModel().GetObjectStore().AddNewObject(object.Get());
    return object;
  }

  struct TFound {
    std::string name;
    std::string address;
    std::string mac;
    std::vector<std::string> agents;
    std::string scanText;
    uint32_t networkId = 0;
    bool operator==(const TFound&) const = default;
  };
  std::vector<TFound> Objects() {
    std::vector<TFound> found;
    TReadGuard objects(m_core->GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(0));
    for (int i = 0; i < m_core->GetModel().GetObjectStore().GetObjectCount(); ++i) {
      TTavrixObject* object = m_core->GetModel().GetObjectStore().GetObject(i);
      TFound entry{object->GetName().Str(), object->GetDestination().Str(),
                   object->GetMacAddress().Str(), {}, object->GetAutoScanText().Str(),
                   object->GetNetworkId()};
      TReadGuard own(object->GetLock());
      EXPECT_TRUE(own.Lock(0));
      for (int a = 0; a < object->GetAgentCount(); ++a) {
        entry.agents.push_back(object->GetAgent(a)->GetTypeName().Str());
      }
      found.push_back(entry);
    }
    return found;
  }
  TFound FindFound(const std::string& address) {
    for (const TFound& found : Objects()) {
      if (found.address == address) return found;
    }
    return {};
  }

  int m_baseThreads = 0;
  uint32_t m_networkId = 0;
};

TEST_F(TAutoScanThreadTest, ScanOfThreeLoopbackHostsAddsTheAnsweringOnes) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.SetHostsFile("127.0.0.1 localhost\n127.0.0.3 three.lab\n")) << lab.Error();
  TListener a1("127.0.0.1", 0);
  TListener a3("127.0.0.3", a1.Port());
  TListener b3("127.0.0.3", 0);
  ASSERT_TRUE(a1.Ok() && a3.Ok() && b3.Ok());
  TScanProbeAPlugin::s_port = a1.Port();
  TScanProbeBPlugin::s_port = b3.Port();

  ASSERT_TRUE(Scan("127.0.0.", 1, 3, kProbes));
  EXPECT_FLOAT_EQ(m_core->GetAutoScan().GetProgress(), 100.0f);
  EXPECT_TRUE(m_core->AreSettingsChanged());
  const TString log = m_core->GetAutoScan().GetLog();
  EXPECT_NE(log.Find("localhost detected<br>"), -1) << log.Str();
  EXPECT_NE(log.Find("three.lab detected<br>"), -1) << log.Str();
  EXPECT_EQ(log.GetLength(), TString("localhost detected<br>three.lab detected<br>").GetLength());

  ASSERT_EQ(Objects().size(), 2u);
  EXPECT_EQ(FindFound("127.0.0.1"),
            (TFound{"localhost", "127.0.0.1", "", {"ProbeA"},
                    "<u>ProbeA detected</u><br>ProbeB not detected<br>", m_networkId}));
  EXPECT_EQ(FindFound("127.0.0.3"),
            (TFound{"three.lab", "127.0.0.3", "", {"ProbeA", "ProbeB"},
                    "<u>ProbeA detected</u><br><u>ProbeB detected</u><br>", m_networkId}));

  // A second scan knows both; 127.0.0.2 still answers nothing and writes no line.
  ASSERT_TRUE(Scan("127.0.0.", 1, 3, kProbes));
  EXPECT_EQ(m_core->GetAutoScan().GetLog(),
            "127.0.0.1 already in list<br>127.0.0.3 already in list<br>");
  EXPECT_EQ(Objects().size(), 2u);
}

TEST_F(TAutoScanThreadTest, ObjectScanSkipsKindsWithTheSameParameters) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.SetHostsFile("127.0.0.1 localhost\n")) << lab.Error();
  TListener a1("127.0.0.1", 0);
  ASSERT_TRUE(a1.Ok());
  TScanProbeGatePlugin::s_gate->Open();
  TRefPtr<TTavrixObject> object =
      AddLocalObject(a1, {TRefPtr<TTavrixPlugin>(new TScanProbeAPlugin())});
  uint32_t count = 99;
  ASSERT_TRUE(object->StartAutoScanIfIdle(count));
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(WaitFor([&] { return !object->IsAutoScanRunning(); }));
  // No filter: every kind with the auto-scan flag is tried, in registry order (the scripted
  // kind passes, the alive kind finds the closed port 9 refused, the gate is open); the
  // manual and local kinds are not.
  EXPECT_EQ(object->GetAutoScanText(),
            "ProbeA agent with same parameters exists<br><u>Scripted detected</u><br>"
            "<u>ProbeB detected</u><br><u>Alive detected</u><br><u>Gate detected</u><br>");
  EXPECT_EQ(FindFound("127.0.0.1").agents,
            (std::vector<std::string>{"ProbeA", "Scripted", "ProbeB", "Alive", "Gate"}));
  EXPECT_TRUE(m_core->AreSettingsChanged());
}

TEST_F(TAutoScanThreadTest, CancelEndsTheScanWithoutAddingItsHosts) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.SetHostsFile("127.0.0.1 localhost\n")) << lab.Error();
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  TScanProbeGatePlugin::s_gate = gate;
  EXPECT_FALSE(m_core->GetAutoScan().Cancel());

  TString error;
  ASSERT_TRUE(
      m_core->GetAutoScan().Start("127.0.0.", m_networkId, "TScanProbeGatePlugin", 1, 2, error));
  ASSERT_TRUE(gate->WaitForArrivals(2, milliseconds(20000)));
  EXPECT_TRUE(m_core->GetAutoScan().IsRunning());
  EXPECT_TRUE(m_core->GetAutoScan().Cancel());
  ASSERT_TRUE(WaitFor([this] { return !m_core->GetAutoScan().IsRunning(); }));
  EXPECT_FALSE(m_core->GetAutoScan().IsCancelled());
  EXPECT_FLOAT_EQ(m_core->GetAutoScan().GetProgress(), 100.0f);
  // The host scans finish on their own; their objects never join the model.
  gate->Open();
  EXPECT_TRUE(WaitFor([this] { return m_core->GetRegisteredThreadCount() == m_baseThreads; }));
  EXPECT_TRUE(Objects().empty());
  EXPECT_EQ(m_core->GetAutoScan().GetLog(), "");
}

// A scan marks the settings when it ends; the stop waits for it before its last write, so
// the agents an object scan found are in the file the next start reads.
TEST_F(TAutoScanThreadTest, TheStopWaitsForAScanAndWritesWhatItFound) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.SetHostsFile("127.0.0.1 localhost\n")) << lab.Error();
  TListener a1("127.0.0.1", 0);
  ASSERT_TRUE(a1.Ok());
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  TScanProbeGatePlugin::s_gate = gate;
  TRefPtr<TTavrixObject> object = AddLocalObject(a1);
  uint32_t count = 0;
  ASSERT_TRUE(object->StartAutoScanIfIdle(count));
  ASSERT_TRUE(gate->WaitForArrivals(1, milliseconds(20000)));

  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    m_core->Shutdown();
    stopped.store(true);
  });
  // Time for a stop that did not wait to reach its write (and its emptying of the model).
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_FALSE(stopped.load());
  EXPECT_TRUE(object->IsAutoScanRunning());
  gate->Open();
  stopper.join();
  EXPECT_FALSE(object->IsAutoScanRunning());

  MakeCore();
  ASSERT_TRUE(m_core->Start());
  TReadGuard objects(m_core->GetModel().GetObjectStore().GetLock());
  ASSERT_TRUE(objects.Lock(0));
  ASSERT_EQ(m_core->GetModel().GetObjectStore().GetObjectCount(), 1);
  TTavrixObject* loaded = m_core->GetModel().GetObjectStore().GetObject(0);
  std::vector<std::string> agents;
  for (int a = 0; a < loaded->GetAgentCount(); ++a) {
    agents.push_back(loaded->GetAgent(a)->GetTypeName().Str());
  }
  EXPECT_EQ(agents, (std::vector<std::string>{"Scripted", "ProbeA", "ProbeB", "Alive", "Gate"}));
}

TEST_F(TAutoScanThreadTest, TheTimeLimitStopsStartingAndCollectingHosts) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.SetHostsFile("127.0.0.1 localhost\n")) << lab.Error();
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  TScanProbeGatePlugin::s_gate = gate;

  // 40 hosts: 30 scans start at once, the other 10 wait for a free place.
  TString error;
  ASSERT_TRUE(
      m_core->GetAutoScan().Start("127.0.1.", m_networkId, "TScanProbeGatePlugin", 1, 40, error));
  ASSERT_TRUE(gate->WaitForArrivals(TAutoScanThread::kMaxHostThreads, milliseconds(20000)));
  m_clock.Advance(TAutoScanThread::kMaxScanSeconds - 1);
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(m_core->GetAutoScan().IsRunning());
  m_clock.Advance(1);
  // Past the limit the scan waits for its running hosts only.
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(m_core->GetAutoScan().IsRunning());
  gate->Open();
  ASSERT_TRUE(WaitFor([this] { return !m_core->GetAutoScan().IsRunning(); }));
  EXPECT_FLOAT_EQ(m_core->GetAutoScan().GetProgress(), 100.0f);
  EXPECT_FALSE(gate->WaitForArrivals(TAutoScanThread::kMaxHostThreads + 1, milliseconds(500)));
  EXPECT_TRUE(Objects().empty());
}

TEST_F(TAutoScanThreadTest, HostNumbersOutsideAByteAreRefused) {
  static const struct {
    int first;
    int last;
    bool ok;
  } kCases[] = {{-1, 3, false}, {0, 256, false}, {256, 300, false}, {5, 4, true}, {0, 0, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last));
    TString error;
    const bool started = m_core->GetAutoScan().Start(
        "10.99.0.", m_networkId, "TScanProbeManualPlugin", c.first, c.last, error);
    EXPECT_EQ(started, c.ok);
    if (!c.ok) {
      EXPECT_EQ(error, "Host numbers must lie between 0 and 255");
      EXPECT_FALSE(m_core->GetAutoScan().IsRunning());
    }
    ASSERT_TRUE(WaitFor([this] { return !m_core->GetAutoScan().IsRunning(); }));
    if (c.ok) {
      EXPECT_FLOAT_EQ(m_core->GetAutoScan().GetProgress(), 100.0f);
    }
  }
  EXPECT_TRUE(Objects().empty());
}

TEST_F(TAutoScanThreadTest, ScanFindsNamespaceHostsWithMacAddressAndName) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << lab.Error();
  ASSERT_TRUE(lab.AddHost("10.77.0.2", "02:00:5e:10:00:02")) << lab.Error();
  ASSERT_TRUE(lab.SetHostsFile("10.77.0.1 alpha.lab\n10.77.0.2 beta.lab\n")) << lab.Error();

  ASSERT_TRUE(Scan("10.77.0.", 1, 3, "TScanProbeAlivePlugin"));
  EXPECT_EQ(Objects().size(), 2u);
  EXPECT_EQ(FindFound("10.77.0.1"),
            (TFound{"alpha.lab", "10.77.0.1", "02-00-5E-10-00-01", {"Alive"},
                    "<u>Alive detected</u><br>", m_networkId}));
  EXPECT_EQ(FindFound("10.77.0.2"),
            (TFound{"beta.lab", "10.77.0.2", "02-00-5E-10-00-02", {"Alive"},
                    "<u>Alive detected</u><br>", m_networkId}));
}

TEST_F(TAutoScanThreadTest, FoundHostOfADeletedNetworkJoinsTheDefaultNetwork) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.SetHostsFile("127.0.0.1 localhost\n")) << lab.Error();
  TListener a1("127.0.0.1", 0);
  ASSERT_TRUE(a1.Ok());
  TScanProbeAPlugin::s_port = a1.Port();
  m_core->GetModel().GetObjectStore().SetDefaultNetworkId(m_networkId);
  const uint32_t gone = m_networkId + 1000;
  TString error;
  ASSERT_TRUE(m_core->GetAutoScan().Start("127.0.0.", gone, "TScanProbeAPlugin", 1, 1, error));
  ASSERT_TRUE(WaitFor([this] { return !m_core->GetAutoScan().IsRunning(); }));
  EXPECT_EQ(FindFound("127.0.0.1").networkId, m_networkId);
}

}  // namespace
}  // namespace ov
