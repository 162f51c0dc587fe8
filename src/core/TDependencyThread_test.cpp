#include "core/TDependencyThread.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/TDependencyTree.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "core/TTestRoad.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/TLoopbackListener.h"
#include "testing/TTestRoadFixture.h"

namespace ov {
namespace {

// An agent that passes while something listens at its object's address and port: a real
// peer that a test opens and closes.
class TLoopbackProbe : public TTavrixPlugin {
  OV_DECLARE_CLASS(TLoopbackProbe, "TTavrixPlugin")

 public:
  bool Test(bool regular) override {
    TTavrixPlugin::Test(regular);
    TString text;
    if (ConnectAndReadLine(text)) return true;
    if (regular) AddError("Connection refused");
    return false;
  }
};

class TDependencyThreadTest : public TTestRoadFixture {
 protected:
  TDependencyThreadTest() {
    static const bool registered = GetClassRegistry().Register(TLoopbackProbe::ClassRecord());
    (void)registered;
    m_object = new TTavrixObject();
    m_object->SetDestination("127.0.0.1");
    TWriteGuard objects(m_core->GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(0));
    m_network = new TNetwork();
    m_core->GetModel().GetObjectStore().AddNetwork(m_network.Get());
    m_object->SetNetworkId(m_network->GetId());
    m_core->GetModel().GetObjectStore().AddNewObject(m_object.Get());
  }

  template <typename T>
  TRefPtr<T> Add(TRefPtr<T> agent) {
    agent->SetClock(m_clock);
    agent->SetInDependencyTree(true);
    TWriteGuard own(m_object->GetLock());
    EXPECT_TRUE(own.Lock(0));
    agent->SetOwner(m_object.Get());
    m_object->AddAgent(agent.Get());
    return agent;
  }

  // A tree of one level per entry; each node is (node id, parent node id, agent id).
  void MakeTree(const std::vector<std::vector<std::array<uint32_t, 3>>>& levels) {
    m_tree = new TDependencyTree(m_clock.Now());
    m_tree->SetTestTime(10 * static_cast<uint32_t>(levels.size()));
    for (const auto& nodes : levels) {
      TRefPtr<TDependencyLevel> level(new TDependencyLevel());
      for (const auto& n : nodes) level->AddNode(new TDependencyNode(n[0], n[1], n[2]));
      m_tree->AddLevel(level.Get());
    }
    m_thread = std::make_unique<TDependencyThread>(*m_core, m_core->RegisterThread(), *m_tree);
  }

  // One step once the tree's slot has come.
  void Step() {
    m_clock.Advance(60);
    m_thread->Step();
  }

  uint32_t Tests(TTavrixPlugin& agent) {
    TReadGuard lock(agent.GetLock());
    EXPECT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    return agent.GetTestCount();
  }

  void ProbeAt(TTavrixPlugin& probe, uint16_t port) {
    TWriteGuard lock(probe.GetLock());
    ASSERT_TRUE(lock.Lock(0));
    probe.SetPort(port);
  }

  ~TDependencyThreadTest() override { m_thread.reset(); }

  TRefPtr<TTavrixObject> m_object;
  TRefPtr<TNetwork> m_network;
  TRefPtr<TDependencyTree> m_tree;
  std::unique_ptr<TDependencyThread> m_thread;
};

TEST_F(TDependencyThreadTest, ChildrenOfAParentThatFailsAreNotTested) {
  TRefPtr<TTavrixPlugin> router = Add(TRefPtr<TTavrixPlugin>(new TLoopbackProbe()));
  router->SetId(1);
  router->SetName("router");
  TRefPtr<TScriptedTestPlugin> server = Add(MakeAgent(2));
  MakeTree({{{11, 0, 1}}, {{12, 11, 2}}});

  auto listener = std::make_unique<TLoopbackListener>();
  ProbeAt(*router, listener->Port());
  Step();  // the router passes
  EXPECT_EQ(router->GetStatus(), TTavrixPlugin::kStatusOk);
  Step();  // so the server behind it is tested
  EXPECT_EQ(Tests(*server), 1u);

  const uint16_t closedPort = listener->Port();
  listener.reset();
  Step();  // a new pass: the router fails
  EXPECT_EQ(router->GetStatus(), TTavrixPlugin::kStatusFailed);
  const int64_t before = m_tree->GetLastTestTime();
  Step();  // the server is skipped, and the slot is used up
  EXPECT_EQ(Tests(*server), 1u);
  EXPECT_GT(m_tree->GetLastTestTime(), before);
  (void)closedPort;

  listener = std::make_unique<TLoopbackListener>();
  ProbeAt(*router, listener->Port());
  Step();
  EXPECT_EQ(router->GetStatus(), TTavrixPlugin::kStatusOk);
  Step();  // Ok again: tested in the same pass
  EXPECT_EQ(Tests(*server), 2u);
}

TEST_F(TDependencyThreadTest, NodeWithoutAgentNeverBlocksItsChildren) {
  TRefPtr<TScriptedTestPlugin> child = Add(MakeAgent(2));
  MakeTree({{{11, 0, 0}}, {{12, 11, 2}}});
  Step();
  Step();
  EXPECT_EQ(Tests(*child), 1u);
}

TEST_F(TDependencyThreadTest, ParentInAlarmWaitingForItsDelayBlocksTheChildren) {
  TRefPtr<TScriptedTestPlugin> parent = Add(MakeAgent(1, 1));
  TRefPtr<TScriptedTestPlugin> child = Add(MakeAgent(2));
  parent->GetAlarmState().SetAlarmDelay(100000);
  parent->Script({false});
  MakeTree({{{11, 0, 1}}, {{12, 11, 2}}});
  Step();
  EXPECT_EQ(parent->GetStatus(), TTavrixPlugin::kStatusAlarm);
  Step();
  Step();  // the parent waits for its alarm delay and is not retested
  Step();
  EXPECT_EQ(Tests(*parent), 1u);
  EXPECT_EQ(Tests(*child), 0u);
}

TEST_F(TDependencyThreadTest, InactiveObjectIsTestedOnlyWhenTheTreeIgnoresDeactivation) {
  TRefPtr<TScriptedTestPlugin> agent = Add(MakeAgent(1));
  MakeTree({{{11, 0, 1}}});
  m_object->SetActive(false);
  Step();
  EXPECT_EQ(Tests(*agent), 0u);
  m_tree->SetIgnoreDeactivated(true);
  Step();
  EXPECT_EQ(Tests(*agent), 1u);
}

TEST_F(TDependencyThreadTest, InactiveTreeAndDisabledTestingIdleWithoutMovingTheCursor) {
  TRefPtr<TScriptedTestPlugin> a = Add(MakeAgent(1));
  TRefPtr<TScriptedTestPlugin> b = Add(MakeAgent(2));
  MakeTree({{{11, 0, 1}, {12, 0, 2}}});
  Step();
  EXPECT_EQ(Tests(*a), 1u);
  m_tree->SetActive(false);
  Step();
  m_tree->SetActive(true);
  m_core->DisableTesting();
  Step();
  EXPECT_EQ(m_tree->GetCursorNode(), 0);
  m_core->EnableTesting();
  Step();
  EXPECT_EQ(Tests(*b), 1u);
}

TEST_F(TDependencyThreadTest, TreeAlarmCountAppliesWhenTheTreeSaysSo) {
  TRefPtr<TScriptedTestPlugin> agent = Add(MakeAgent(1, 5));
  agent->Script({false, false});
  MakeTree({{{11, 0, 1}}});
  m_tree->SetTreeAlarmCount(2);
  EXPECT_EQ(m_core->GetTestRoad().GetAlarmGeneration(*agent, m_tree.Get()), 5u);
  m_tree->SetUseTreeAlarmCount(true);
  EXPECT_EQ(m_core->GetTestRoad().GetAlarmGeneration(*agent, m_tree.Get()), 2u);
  Step();
  EXPECT_EQ(agent->GetStatus(), TTavrixPlugin::kStatusFailed);
  Step();
  EXPECT_EQ(agent->GetStatus(), TTavrixPlugin::kStatusAlarm);
}

TEST_F(TDependencyThreadTest, ATestThatNeverReturnsIsGivenUpAfterADay) {
  TRefPtr<TScriptedTestPlugin> agent = Add(MakeAgent(1));
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  agent->SetGate(gate);
  MakeTree({{{11, 0, 1}}});
  std::thread clockMover([&] {
    ASSERT_TRUE(gate->WaitForArrivals(1, kWait));
    m_clock.Advance(CTestThread::kHungSeconds);
  });
  Step();
  clockMover.join();
  {
    TReadGuard lock(agent->GetLock());
    ASSERT_TRUE(lock.Lock(0));
    EXPECT_EQ(agent->GetTestThread(), nullptr);
    ASSERT_EQ(agent->GetErrorLogCount(), 1);
    EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage(),
              "Test thread has executed for more than 86400 seconds, terminating thread (may "
              "cause a memory leak)");
  }
  EXPECT_EQ(m_core->GetTestRoad().GetAbandonedThreadCount(), 1);
  gate->Open();
}

TEST_F(TDependencyThreadTest, ManagerStartsOneThreadPerTreeAndStopsThemAtShutdown) {
  MakeTree({{{11, 0, 0}}});
  {
    TWriteGuard trees(m_core->GetModel().GetDependencyTreeStore().GetLock());
    ASSERT_TRUE(trees.Lock(0));
    m_core->GetModel().GetDependencyTreeStore().AddDependencyTree(m_tree.Get());
  }
  m_core->GetTestRoad().StartDependencyThreads();
  const std::shared_ptr<TDependencyThread> first = m_tree->GetThread();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsStarted());
  m_core->GetTestRoad().StartDependencyThreads();
  EXPECT_EQ(m_tree->GetThread(), first);
  m_thread.reset();  // the test's own unstarted thread holds a registration too
  m_core->Shutdown();
  EXPECT_EQ(m_tree->GetThread(), nullptr);
  EXPECT_TRUE(first->IsFinished());
}

TEST_F(TDependencyThreadTest, ThreadOfADeletedTreeEndsByItself) {
  MakeTree({{{11, 0, 0}}});
  {
    TWriteGuard trees(m_core->GetModel().GetDependencyTreeStore().GetLock());
    ASSERT_TRUE(trees.Lock(0));
    m_core->GetModel().GetDependencyTreeStore().AddDependencyTree(m_tree.Get());
  }
  m_core->GetTestRoad().StartDependencyThreads();
  std::weak_ptr<TDependencyThread> thread = m_tree->GetThread();
  const int registered = m_core->GetRegisteredThreadCount();
  m_tree->RequestThreadStop();
  for (int i = 0; i < 1000 && m_tree->GetThread(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(m_tree->GetThread(), nullptr);
  m_core->GetTestRoad().StartDependencyThreads();  // joins it, and starts no new one
  EXPECT_TRUE(thread.expired());
  EXPECT_EQ(m_tree->GetThread(), nullptr);
  EXPECT_EQ(m_core->GetRegisteredThreadCount(), registered - 1);
}

}  // namespace
}  // namespace ov
