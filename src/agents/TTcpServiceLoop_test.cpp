// The TCP service kinds' tests through the test pass: their connect is made on the test
// road's readiness loop, so a test of a silent host holds no thread while it waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agents/BuiltAgentClasses.h"
#include "agents/THTTPPlugin.h"
#include "agents/TRDPPlugin.h"
#include "agents/TSMTPPlugin.h"
#include "agents/TTelnetPlugin.h"
#include "core/TNetwork.h"
#include "core/TTestRoad.h"
#include "core/TTestWorkers.h"
#include "foundation/TReadGuard.h"
#include "foundation/TRefPtr.h"
#include "foundation/TWriteGuard.h"
#include "platform/TcpListener.h"
#include "testing/TLineServer.h"
#include "testing/TNetworkLab.h"
#include "testing/TTestRoadFixture.h"

namespace ov {
namespace {

class TTcpServiceLoopTest : public TTestRoadFixture {
 protected:
  TTcpServiceLoopTest() {
    // The working copies the tests run on are made by class name.
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterBuiltAgentClasses(GetClassRegistry()); });
  }
  template <class TKind>
  TRefPtr<TKind> MakeAgent(uint32_t id, uint16_t port) {
    TRefPtr<TKind> agent(new TKind());
    agent->SetContext(m_core);
    agent->SetClock(m_clock);
    agent->SetId(id);
    agent->SetPort(port);
    agent->AttachStatistics(false);
    return agent;
  }
  // `count` agents of the kind on one port, with ids from firstId; kept in `owned`.
  template <class TKind>
  std::vector<TTavrixPlugin*> MakeAgents(std::vector<TRefPtr<TKind>>& owned, uint32_t firstId,
                                         uint32_t count, uint16_t port) {
    std::vector<TTavrixPlugin*> made;
    for (uint32_t i = 0; i < count; ++i) {
      owned.push_back(MakeAgent<TKind>(firstId + i, port));
      made.push_back(owned.back().Get());
    }
    return made;
  }
  TRefPtr<TRDPPlugin> MakeRdpAgent(uint32_t id, uint16_t port) {
    return MakeAgent<TRDPPlugin>(id, port);
  }
  TRefPtr<TSMTPPlugin> MakeSmtpAgent(uint32_t id, uint16_t port) {
    TRefPtr<TSMTPPlugin> agent = MakeAgent<TSMTPPlugin>(id, port);
    agent->SetGreetingWait(std::chrono::milliseconds(700));
    return agent;
  }
  // The object at the address in an active network, holding the agents.
  void AddHost(const char* address, const std::vector<TTavrixPlugin*>& agents) {
    TRefPtr<TNetwork> network(new TNetwork());
    network->SetActive(true);
    {
      TWriteGuard objects(m_core->GetModel().GetObjectStore().GetLock());
      ASSERT_TRUE(objects.Lock(0));
      m_core->GetModel().GetObjectStore().AddNetwork(network.Get());
    }
    AddObjectAt("host", address, agents, network->GetId());
  }
  // A manager whose connects time out after a second, and a lab (its error, when it could not
  // be made) where `address` is a host that drops every packet.
  std::unique_ptr<TNetworkLab> MakeCoreBesideSilentHost(const char* address) {
    {
      std::ofstream init(m_root.Path() + "/init.cfg");
      init << "connect_timeout=1\n";
    }
    MakeCore();
    auto lab = std::make_unique<TNetworkLab>();
    lab->AddSilentAddress(address);
    return lab;
  }
  uint32_t Status(TTavrixPlugin& agent) {
    TReadGuard lock(agent.GetLock());
    EXPECT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    return agent.GetStatus();
  }
  // Waits until each agent's test has ended; each ran once and passed (or failed).
  void ExpectTestedOnce(const std::vector<TTavrixPlugin*>& agents, bool passed) {
    for (TTavrixPlugin* agent : agents) {
      ASSERT_TRUE(WaitIdle(*agent));
      EXPECT_EQ(TestCount(*agent), 1u);
      EXPECT_EQ(Status(*agent) == TTavrixPlugin::kStatusOk, passed);
    }
  }
};

// A listening port passes and a closed one fails, as when the kind connects itself.
TEST_F(TTcpServiceLoopTest, AnsweringAndRefusingPortsAsBefore) {
  platform::TcpListener open;
  ASSERT_FALSE(open.Open(platform::SocketAddress::LoopbackIPv4(0)));
  uint16_t closedPort = 0;
  {
    platform::TcpListener closed;
    ASSERT_FALSE(closed.Open(platform::SocketAddress::LoopbackIPv4(0)));
    closedPort = closed.LocalPort();
  }
  TRefPtr<TRDPPlugin> answering = MakeRdpAgent(1, open.LocalPort());
  TRefPtr<TRDPPlugin> refusing = MakeRdpAgent(2, closedPort);
  AddHost("127.0.0.1", {answering.Get(), refusing.Get()});
  m_clock.Advance(301);
  TickAndWait({answering.Get(), refusing.Get()});
  EXPECT_EQ(TestCount(*answering), 1u);
  EXPECT_EQ(TestCount(*refusing), 1u);
  EXPECT_EQ(Status(*answering), TTavrixPlugin::kStatusOk);
  EXPECT_NE(Status(*refusing), TTavrixPlugin::kStatusOk);
}

// Hosts that drop the handshake, given by address and by name: while their look-ups and
// connects wait, no test thread runs at all; at the connect time-out each test fails as
// before.
TEST_F(TTcpServiceLoopTest, TestsOfASilentHostHoldNoThreadWhileTheyWait) {
  const std::unique_ptr<TNetworkLab> lab = MakeCoreBesideSilentHost("10.77.0.50");
  ASSERT_TRUE(lab->Ok()) << lab->Error();
  ASSERT_TRUE(lab->SetHostsFile("127.0.0.1 localhost\n10.77.0.50 silent.lab\n")) << lab->Error();
  std::vector<TRefPtr<TRDPPlugin>> agents;
  std::vector<TTavrixPlugin*> raw;
  for (const char* host : {"10.77.0.50", "silent.lab"}) {
    std::vector<TTavrixPlugin*> own;
    for (uint32_t i = 0; i < 10; ++i) {
      agents.push_back(MakeRdpAgent(static_cast<uint32_t>(10 + agents.size()),
                                    static_cast<uint16_t>(3389 + i)));
      own.push_back(agents.back().Get());
    }
    AddHost(host, own);
    raw.insert(raw.end(), own.begin(), own.end());
  }
  m_clock.Advance(301);
  const auto start = std::chrono::steady_clock::now();
  m_core->Tick();
  TTestWorkers& workers = m_core->GetTestRoad().GetTestWorkers();
  EXPECT_EQ(workers.GetThreadCount(), 0);
  EXPECT_EQ(workers.GetQueuedCount(), 0);
  for (TTavrixPlugin* agent : raw) ASSERT_TRUE(WaitIdle(*agent));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  for (TTavrixPlugin* agent : raw) {
    EXPECT_EQ(TestCount(*agent), 1u);
    EXPECT_NE(Status(*agent), TTavrixPlugin::kStatusOk);
  }
  // Each failed test took a worker only for the moment of its failure.
  EXPECT_LE(workers.GetPeakThreadCount(), 20);
}

// Servers that take the connection but never greet (a listener that does not accept): the
// greeting, too, is waited for on the loop, so no test thread runs while it is awaited; each
// test then fails on the greeting as before. A server that greets still passes.
TEST_F(TTcpServiceLoopTest, GreetingsAreAwaitedOnTheLoop) {
  platform::TcpListener mute;
  ASSERT_FALSE(mute.Open(platform::SocketAddress::LoopbackIPv4(0)));
  std::vector<TRefPtr<TSMTPPlugin>> agents;
  std::vector<TTavrixPlugin*> raw;
  for (uint32_t i = 0; i < 4; ++i) {
    agents.push_back(MakeSmtpAgent(30 + i, mute.LocalPort()));
    raw.push_back(agents.back().Get());
  }
  AddHost("127.0.0.1", raw);
  m_clock.Advance(301);
  m_core->Tick();
  TTestWorkers& workers = m_core->GetTestRoad().GetTestWorkers();
  EXPECT_EQ(workers.GetThreadCount(), 0);
  EXPECT_EQ(workers.GetQueuedCount(), 0);
  ExpectTestedOnce(raw, false);

  TLineServer greeting("220 mail ready\r\n", [](const std::string&) {
    return std::vector<std::string>{"221 bye\r\n"};
  });
  TRefPtr<TSMTPPlugin> answered = MakeSmtpAgent(40, greeting.Port());
  AddHost("127.0.0.1", {answered.Get()});
  m_clock.Advance(301);
  TickAndWait({answered.Get()});
  EXPECT_EQ(TestCount(*answered), 1u);
  EXPECT_EQ(Status(*answered), TTavrixPlugin::kStatusOk);
}

// Telnet's first answer is waited for on the loop as well; silence for the whole wait and a
// server that speaks both still pass, as when the test read itself.
TEST_F(TTcpServiceLoopTest, TelnetsFirstAnswerIsAwaitedOnTheLoop) {
  platform::TcpListener mute;
  ASSERT_FALSE(mute.Open(platform::SocketAddress::LoopbackIPv4(0)));
  TLineServer speaking("\xff\xfd\x18", [](const std::string&) {
    return std::vector<std::string>{};
  });
  std::vector<TRefPtr<TTelnetPlugin>> agents;
  std::vector<TTavrixPlugin*> raw;
  for (uint32_t i = 0; i < 4; ++i) {
    agents.push_back(MakeAgent<TTelnetPlugin>(50 + i, i < 3 ? mute.LocalPort() : speaking.Port()));
    agents.back()->SetGreetingWait(std::chrono::milliseconds(700));
    raw.push_back(agents.back().Get());
  }
  AddHost("127.0.0.1", raw);
  m_clock.Advance(301);
  const auto start = std::chrono::steady_clock::now();
  m_core->Tick();
  TTestWorkers& workers = m_core->GetTestRoad().GetTestWorkers();
  EXPECT_LE(workers.GetThreadCount(), 1);  // the speaking server's test, at most
  for (TTavrixPlugin* agent : raw) ASSERT_TRUE(WaitIdle(*agent));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(650));
  for (TTavrixPlugin* agent : raw) {
    EXPECT_EQ(TestCount(*agent), 1u);
    EXPECT_EQ(Status(*agent), TTavrixPlugin::kStatusOk);
  }
  // The silent servers' tests took a worker only once their wait had ended.
  EXPECT_LE(workers.GetPeakThreadCount(), 4);
}

// Connects made ahead hold a descriptor each until their tests run: past the road's limit
// the tests wait on the road, holding neither a socket nor a thread (a worker that connected
// itself would wait out the silent host's time-out), and start as sockets go.
TEST_F(TTcpServiceLoopTest, ConnectsAheadStopAtTheirLimit) {
  const std::unique_ptr<TNetworkLab> lab = MakeCoreBesideSilentHost("10.77.0.51");
  ASSERT_TRUE(lab->Ok()) << lab->Error();
  TTestRoad& road = m_core->GetTestRoad();
  road.SetConnectsAheadLimit(5);
  std::vector<TRefPtr<TRDPPlugin>> agents;
  const std::vector<TTavrixPlugin*> raw = MakeAgents(agents, 60, 12, 3389);
  AddHost("10.77.0.51", raw);
  m_clock.Advance(301);
  m_core->Tick();
  EXPECT_EQ(road.GetConnectsAhead(), 5);
  EXPECT_EQ(road.GetTestsWaitingToConnect(), 7);
  EXPECT_EQ(road.GetTestWorkers().GetThreadCount(), 0);
  ExpectTestedOnce(raw, false);
  EXPECT_EQ(road.GetConnectsAhead(), 0);
  EXPECT_EQ(road.GetTestsWaitingToConnect(), 0);
  // None of them waited on a worker.
  EXPECT_LE(road.GetTestWorkers().GetPeakThreadCount(), 5);
}

// While the tests of agents whose last test failed wait out a silent host's time-outs, they
// hold at most half of the sockets: the answering agents' tests, queued behind them in the
// pass, still connect at once and end long before the silent host's tests.
TEST_F(TTcpServiceLoopTest, FailedAgentsWaitOnHalfOfTheSockets) {
  const std::unique_ptr<TNetworkLab> lab = MakeCoreBesideSilentHost("10.77.0.52");
  ASSERT_TRUE(lab->Ok()) << lab->Error();
  TTestRoad& road = m_core->GetTestRoad();
  road.SetConnectsAheadLimit(4);
  std::vector<TRefPtr<TRDPPlugin>> silent;
  const std::vector<TTavrixPlugin*> rawSilent = MakeAgents(silent, 70, 6, 3389);
  for (TTavrixPlugin* agent : rawSilent) agent->SetStatus(TTavrixPlugin::kStatusFailed);
  AddHost("10.77.0.52", rawSilent);
  platform::TcpListener open;
  ASSERT_FALSE(open.Open(platform::SocketAddress::LoopbackIPv4(0)));
  std::vector<TRefPtr<TRDPPlugin>> answering;
  const std::vector<TTavrixPlugin*> rawAnswering = MakeAgents(answering, 80, 6, open.LocalPort());
  AddHost("127.0.0.1", rawAnswering);
  m_clock.Advance(301);
  m_core->Tick();
  // Two failed agents' connects wait on the silent host; the other four failed tests wait
  // for a socket of their share.
  EXPECT_GE(road.GetTestsWaitingToConnect(), 4);
  ExpectTestedOnce(rawAnswering, true);
  for (TTavrixPlugin* agent : rawSilent) EXPECT_EQ(TestCount(*agent), 0u);
  for (TTavrixPlugin* agent : rawSilent) {
    ASSERT_TRUE(WaitIdle(*agent));
    EXPECT_EQ(TestCount(*agent), 1u);
    EXPECT_NE(Status(*agent), TTavrixPlugin::kStatusOk);
  }
  EXPECT_EQ(road.GetConnectsAhead(), 0);
}

// Kinds that wait inside a library (here curl) run on a small pool of their own: silent web
// hosts hold those threads only, at most the pool's bound at once, and the common threads
// stay free for the other kinds, whose tests end meanwhile.
TEST_F(TTcpServiceLoopTest, WebPagesWaitOnAPoolOfTheirOwn) {
  const std::unique_ptr<TNetworkLab> lab = MakeCoreBesideSilentHost("10.77.0.53");
  ASSERT_TRUE(lab->Ok()) << lab->Error();
  std::vector<TRefPtr<THTTPPlugin>> pages;
  const std::vector<TTavrixPlugin*> rawPages = MakeAgents(pages, 100, 8, 80);
  AddHost("10.77.0.53", rawPages);
  platform::TcpListener open;
  ASSERT_FALSE(open.Open(platform::SocketAddress::LoopbackIPv4(0)));
  std::vector<TRefPtr<TRDPPlugin>> ports;
  const std::vector<TTavrixPlugin*> rawPorts = MakeAgents(ports, 110, 4, open.LocalPort());
  AddHost("127.0.0.1", rawPorts);
  m_clock.Advance(301);
  m_core->Tick();
  TTestRoad& road = m_core->GetTestRoad();
  TTestWorkers& web = road.GetTestWorkers(static_cast<int>(TTavrixPlugin::TTestPool::kWeb));
  for (TTavrixPlugin* agent : rawPorts) {
    ASSERT_TRUE(WaitIdle(*agent));
    EXPECT_EQ(Status(*agent), TTavrixPlugin::kStatusOk);
  }
  // The pages still wait for their connects meanwhile.
  EXPECT_GT(web.GetThreadCount(), 0);
  ExpectTestedOnce(rawPages, false);
  EXPECT_LE(web.GetPeakThreadCount(), TTestRoad::kLibraryPoolThreads);
  EXPECT_LE(road.GetTestWorkers().GetPeakThreadCount(), 4);
}

}  // namespace
}  // namespace ov
