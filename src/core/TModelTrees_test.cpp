// The model's dependency-tree delete and repairs and the check of scheduled agent tests, run
// on a whole manager for its recording scheduler and the agents' due times.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/TDependencyTree.h"
#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "foundation/TDataFile.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "model/TReport.h"
#include "testing/ModelRecords.h"
#include "testing/TCallRecorder.h"
#include "testing/THeldLock.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

// The manager works in its root folder, the current directory: every test gets a fresh one.
class TModelTreesTest : public ::testing::Test {
 protected:
  TModelTreesTest() : m_root(true), m_factory(m_recorder) {
    m_core = std::make_unique<TTavrixCore>(m_factory);
    m_core->GetSystemLog().SetLogObserver([this](const TString& text, uint32_t group) {
      m_logs.push_back(std::to_string(static_cast<int32_t>(group)) + ": " + text.Str());
    });
  }

  // A new object in the manager's list with `count` agents; their ids in `agentIds`.
  TRefPtr<TTavrixObject> AddObject(const char* name, int count, std::vector<uint32_t>& agentIds) {
    TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetName(name);
    {
      TWriteGuard objects(m_core->GetModel().GetObjectStore().GetLock());
      EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
      EXPECT_TRUE(m_core->GetModel().GetObjectStore().AddNewObject(object.Get()));
    }
    for (int i = 0; i < count; ++i) {
      TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
      EXPECT_TRUE(m_core->GetModel().GetObjectStore().TestObject(object.Get(), agent.Get()));
      agentIds.push_back(agent->GetId());
    }
    return object;
  }

  TRefPtr<TTavrixPlugin> Agent(uint32_t id) {
    TReadGuard objects(m_core->GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    return m_core->GetModel().GetObjectStore().FindPlugin(id);
  }

  // Runs `step` as its callers do: the trees lock, then the objects lock, writers.
  template <typename Step>
  void WithTreesAndObjects(Step step) {
    TWriteGuard trees(m_core->GetModel().GetDependencyTreeStore().GetLock());
    TWriteGuard objects(m_core->GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    step();
  }

  // A report with one graph whose inputs show the agents.
  void AddReportOf(std::initializer_list<uint32_t> agentIds) {
    TRefPtr<TReport> report = MakeReportOfAgents(agentIds);
    TWriteGuard reports(m_core->GetModel().GetReportStore().GetLock());
    ASSERT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
    m_core->GetModel().GetReportStore().AddReport(report, true);
  }

  // The number of reports with a graph input of the agent.
  int ReportsUsing(uint32_t agentId) {
    TReadGuard reports(m_core->GetModel().GetReportStore().GetLock());
    EXPECT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
    TPtrArray<TRefPtr<TReport>> found;
    m_core->GetModel().GetReportStore().GetReportsUsingAgent(agentId, found);
    return found.GetCount();
  }

  TTempDir m_root;
  TCallRecorder m_recorder;
  TRecordingCoreFactory m_factory;
  // Before the manager: its shutdown still logs.
  std::vector<std::string> m_logs;
  std::unique_ptr<TTavrixCore> m_core;
};

TEST_F(TModelTreesTest, DeleteClearsTheFlagOfEveryAgentEvenOneAnotherTreeHolds) {
  std::vector<uint32_t> ids;
  AddObject("host", 3, ids);
  TRefPtr<TDependencyTree> doomed = MakeTreeOfAgents(30, "doomed", {ids[0], ids[1], 999999});
  TRefPtr<TDependencyTree> other = MakeTreeOfAgents(31, "other", {ids[1], ids[2]});
  m_core->GetModel().GetDependencyTreeStore().AddDependencyTree(doomed.Get());
  m_core->GetModel().GetDependencyTreeStore().AddDependencyTree(other.Get());
  for (uint32_t id : ids) Agent(id)->SetInDependencyTree(true);
  m_logs.clear();

  WithTreesAndObjects([&] { m_core->GetModel().DeleteDependencyTree(30); });

  EXPECT_FALSE(Agent(ids[0])->IsInDependencyTree());
  EXPECT_FALSE(Agent(ids[1])->IsInDependencyTree());  // the other tree is not consulted
  EXPECT_TRUE(Agent(ids[2])->IsInDependencyTree());
  EXPECT_EQ(m_logs, std::vector<std::string>{"0: Dependency tree doomed deleted"});
  EXPECT_TRUE(doomed->IsThreadStopRequested());
  EXPECT_FALSE(other->IsThreadStopRequested());
  ASSERT_EQ(m_core->GetModel().GetDependencyTreeStore().GetDependencyTreeCount(), 1);
  EXPECT_EQ(m_core->GetModel().GetDependencyTreeStore().GetDependencyTree(0), other);
}

TEST_F(TModelTreesTest, DeletingAnUnknownTreeChangesNothingAndLogsNothing) {
  m_core->GetModel().GetDependencyTreeStore().AddDependencyTree(
      MakeTreeOfAgents(40, "kept", {1}).Get());
  m_logs.clear();
  WithTreesAndObjects([&] { m_core->GetModel().DeleteDependencyTree(41); });
  EXPECT_EQ(m_core->GetModel().GetDependencyTreeStore().GetDependencyTreeCount(), 1);
  EXPECT_TRUE(m_logs.empty());
}

TEST_F(TModelTreesTest, ValidationRepairsNodesFlagsAgentsAndKeepsEachAgentInItsFirstTree) {
  std::vector<uint32_t> ids;
  TRefPtr<TTavrixObject> object = AddObject("router", 3, ids);
  const uint32_t gone = 888888;
  // The first tree holds ids[0] twice (both stay) and an agent that no longer exists; the
  // second and third share ids[1] with it; the third also holds ids[2] alone.
  TRefPtr<TDependencyTree> first = MakeTreeOfAgents(50, "first", {ids[0], gone, ids[1], ids[0]});
  TRefPtr<TDependencyTree> second = MakeTreeOfAgents(51, "second", {ids[1]});
  TRefPtr<TDependencyTree> third = MakeTreeOfAgents(52, "third", {ids[2], ids[1]});
  m_core->GetModel().GetDependencyTreeStore().AddDependencyTree(first.Get());
  m_core->GetModel().GetDependencyTreeStore().AddDependencyTree(second.Get());
  m_core->GetModel().GetDependencyTreeStore().AddDependencyTree(third.Get());
  m_logs.clear();

  WithTreesAndObjects([&] { m_core->GetModel().ValidateDependencyTrees(); });

  auto agentsOf = [](const TDependencyTree& tree) {
    std::vector<uint32_t> agents;
    const TRefPtr<TDependencyLevel> level = tree.GetLevel(0);
    for (int n = 0; n < level->GetNodeCount(); ++n)
      agents.push_back(level->GetNode(n)->GetAgentId());
    return agents;
  };
  EXPECT_EQ(agentsOf(*first), (std::vector<uint32_t>{ids[0], 0, ids[1], ids[0]}));
  EXPECT_EQ(agentsOf(*second), (std::vector<uint32_t>{0}));
  EXPECT_EQ(agentsOf(*third), (std::vector<uint32_t>{ids[2], 0}));
  for (uint32_t id : ids) EXPECT_TRUE(Agent(id)->IsInDependencyTree());
  EXPECT_EQ(first->GetLevel(0)->GetNode(0)->GetObjectId(), object->GetId());
  EXPECT_EQ(first->GetLevel(0)->GetNode(1)->GetObjectId(), 0u);
  EXPECT_EQ(third->GetLevel(0)->GetNode(0)->GetObjectId(), object->GetId());
  // The lost agent is not reported; each tree that gave up a duplicate is, once.
  EXPECT_EQ(m_logs, (std::vector<std::string>{
                        "-1: Removed duplicate agent in dependency tree second",
                        "-1: Removed duplicate agent in dependency tree third",
                    }));
}

TEST_F(TModelTreesTest, RemovingAnAgentTakesItOutOfItsTree) {
  std::vector<uint32_t> ids;
  TRefPtr<TTavrixObject> object = AddObject("switch", 2, ids);
  TRefPtr<TDependencyTree> tree = MakeTreeOfAgents(60, "tree", {ids[0], ids[1]});
  m_core->GetModel().GetDependencyTreeStore().AddDependencyTree(tree.Get());
  EXPECT_TRUE(m_core->GetModel().RemoveAgent(object->GetId(), ids[1]));
  EXPECT_EQ(tree->GetLevel(0)->GetNode(0)->GetAgentId(), ids[0]);
  EXPECT_EQ(tree->GetLevel(0)->GetNode(1)->GetAgentId(), 0u);
  EXPECT_EQ(tree->GetNodeCount(), 2);
}

TEST_F(TModelTreesTest, RemovingATreeMemberThatIsAReportInputClearsBoth) {
  std::vector<uint32_t> ids;
  TRefPtr<TTavrixObject> object = AddObject("router", 3, ids);
  TRefPtr<TDependencyTree> tree = MakeTreeOfAgents(61, "core", {ids[0], ids[1]});
  m_core->GetModel().GetDependencyTreeStore().AddDependencyTree(tree.Get());
  AddReportOf({ids[1], ids[2]});
  m_logs.clear();

  EXPECT_TRUE(m_core->GetModel().RemoveAgent(object->GetId(), ids[1]));
  EXPECT_EQ(object->GetAgentCount(), 2);
  EXPECT_FALSE(Agent(ids[1]));
  EXPECT_EQ(tree->GetLevel(0)->GetNode(0)->GetAgentId(), ids[0]);
  EXPECT_EQ(tree->GetLevel(0)->GetNode(1)->GetAgentId(), 0u);
  EXPECT_EQ(ReportsUsing(ids[1]), 0);
  EXPECT_EQ(ReportsUsing(ids[2]), 1);
  EXPECT_TRUE(m_logs.empty());
}

TEST_F(TModelTreesTest, RemovingAnAgentWhileTheTreesAreBusyRemovesNothingAndSaysSo) {
  std::vector<uint32_t> ids;
  TRefPtr<TTavrixObject> object = AddObject("router", 2, ids);
  TRefPtr<TDependencyTree> tree = MakeTreeOfAgents(62, "edge", {ids[0], ids[1]});
  m_core->GetModel().GetDependencyTreeStore().AddDependencyTree(tree.Get());
  AddReportOf({ids[1]});
  m_logs.clear();
  {
    THeldLock held(m_core->GetModel().GetDependencyTreeStore().GetLock());
    EXPECT_FALSE(m_core->GetModel().RemoveAgent(object->GetId(), ids[1]));
  }
  EXPECT_EQ(object->GetAgentCount(), 2);
  EXPECT_EQ(tree->GetLevel(0)->GetNode(1)->GetAgentId(), ids[1]);
  EXPECT_EQ(ReportsUsing(ids[1]), 1);
  EXPECT_EQ(m_logs, std::vector<std::string>{
                        "0: Agent " + std::to_string(ids[1]) +
                        " not removed, the dependency-trees lock was not had in time"});
}

TEST_F(TModelTreesTest, ScheduledAgentTestsLeaveTheirAgentsToTheScheduler) {
  std::vector<uint32_t> ids;
  TRefPtr<TTavrixObject> object = AddObject("server", 3, ids);
  std::vector<uint32_t> otherIds;
  TRefPtr<TTavrixObject> other = AddObject("other", 1, otherIds);
  const std::string objectId = std::to_string(object->GetId());
  m_factory.scheduledEvents = {
      {20, objectId, std::to_string(ids[0])},
      {20, " +" + objectId + "x", std::to_string(ids[1]) + " trailing"},  // read like atoi
      {19, objectId, std::to_string(ids[2])},                             // another action
      {20, objectId, std::to_string(otherIds[0])},  // the agent is not the object's
      {20, "999999", std::to_string(ids[2])},       // no such object
      {20, "99999999999999999999", "-5"},           // clamped, no such object
  };

  m_core->GetModel().ValidateScheduledTests();

  EXPECT_TRUE(Agent(ids[0])->IsManualTest());
  EXPECT_TRUE(Agent(ids[1])->IsManualTest());
  EXPECT_FALSE(Agent(ids[2])->IsManualTest());
  EXPECT_FALSE(Agent(otherIds[0])->IsManualTest());
  EXPECT_EQ(m_recorder.GetCallsStartingWith("scheduler: validate"),
            std::vector<std::string>{"scheduler: validate references"});
}

// Holds a lock for reading on another thread while the scheduled tests are checked.
void ValidateWhileHeld(TTavrixCore& core, TReadWriteLock& lock) {
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    TReadGuard guard(lock);
    ASSERT_TRUE(guard.Lock(TTavrixCore::kLockTimeoutMs));
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  core.GetModel().ValidateScheduledTests();  // waits out the lock's time-out
  release = true;
  holder.join();
}

TEST_F(TModelTreesTest, ScheduledTestsAreLeftAloneWhileALockIsBusy) {
  std::vector<uint32_t> ids;
  TRefPtr<TTavrixObject> object = AddObject("server", 1, ids);
  m_factory.scheduledEvents = {{20, std::to_string(object->GetId()), std::to_string(ids[0])}};
  ValidateWhileHeld(*m_core, m_core->GetModel().GetObjectStore().GetLock());
  EXPECT_FALSE(Agent(ids[0])->IsManualTest());
  EXPECT_TRUE(m_recorder.GetCallsStartingWith("scheduler: validate").empty());
  // Every lock was given back.
  TWriteGuard scheduler(m_core->GetSchedulerLock());
  EXPECT_TRUE(scheduler.Lock(0));
  TWriteGuard groups(m_core->GetModel().GetOperatorStore().GetOperatorGroupLock());
  EXPECT_TRUE(groups.Lock(0));
  TWriteGuard operators(m_core->GetModel().GetOperatorStore().GetOperatorLock());
  EXPECT_TRUE(operators.Lock(0));
}

// The flag is the agent's own state: a test's write-back or a page holding the agent must not
// race it, and the agent's due entry follows it.
TEST_F(TModelTreesTest, AScheduledTestsFlagWaitsForTheAgentsLock) {
  std::vector<uint32_t> ids;
  TRefPtr<TTavrixObject> object = AddObject("server", 2, ids);
  m_factory.scheduledEvents = {{20, std::to_string(object->GetId()), std::to_string(ids[0])},
                               {20, std::to_string(object->GetId()), std::to_string(ids[1])}};
  ValidateWhileHeld(*m_core, Agent(ids[0])->GetLock());
  EXPECT_FALSE(Agent(ids[0])->IsManualTest());
  EXPECT_TRUE(Agent(ids[1])->IsManualTest());
  EXPECT_EQ(m_core->GetAgentDueTimes()->Get(*Agent(ids[1])), TAgentDueTimes::kNever);

  m_core->GetModel().ValidateScheduledTests();
  EXPECT_TRUE(Agent(ids[0])->IsManualTest());
  EXPECT_EQ(m_core->GetAgentDueTimes()->Get(*Agent(ids[0])), TAgentDueTimes::kNever);
}

}  // namespace
}  // namespace ov
