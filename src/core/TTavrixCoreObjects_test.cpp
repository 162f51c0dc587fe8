// The manager's operations on objects and agents that reach other lists too (removals, the
// restart markers, agent messages, the shutdown), on the object store it owns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "model/TReport.h"
#include "testing/ModelRecords.h"
#include "testing/TBlockFile.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "testing/TScriptedTestPlugin.h"

namespace ov {
namespace {

using Calls = std::vector<std::string>;

// The manager's own clock source: time() reads a coarser clock that can still show the last
// second for a few milliseconds after the manager's has moved on.
int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class TTavrixCoreObjectsTest : public ::testing::Test {
 protected:
  TTavrixCore& Core() { return m_model.Core(); }

  // A new object in the manager's list with agents of the given names (new ids).
  TRefPtr<TTavrixObject> AddObject(const char* name, std::initializer_list<const char*> agents,
                                   uint32_t group = 0) {
    TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetName(name);
    object->SetDestination(TString(name) + ".example");
    object->SetOperatorGroupId(group);
    {
      TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
      EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
      EXPECT_TRUE(Core().GetModel().GetObjectStore().AddNewObject(object.Get()));
    }
    for (const char* agentName : agents) {
      TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
      agent->SetName(agentName);
      EXPECT_TRUE(Core().GetModel().GetObjectStore().TestObject(object.Get(), agent.Get()));
    }
    return object;
  }

  void RemoveObject(uint32_t id) {
    TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().RemoveObject(id);
  }

  bool RemoveAgent(uint32_t objectId, uint32_t agentId) {
    return Core().GetModel().RemoveAgent(objectId, agentId);
  }

  TRefPtr<TTavrixPlugin> FindPlugin(uint32_t agentId) {
    TReadGuard objects(Core().GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    return Core().GetModel().GetObjectStore().FindPlugin(agentId);
  }

  // A report with one graph whose inputs show the agents.
  void AddReportOf(std::initializer_list<uint32_t> agentIds) {
    TRefPtr<TReport> report = MakeReportOfAgents(agentIds);
    TWriteGuard reports(Core().GetModel().GetReportStore().GetLock());
    ASSERT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().GetReportStore().AddReport(report, true);
  }

  // The number of reports with a graph input of the agent.
  int ReportsUsing(uint32_t agentId) {
    TReadGuard reports(Core().GetModel().GetReportStore().GetLock());
    EXPECT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
    TPtrArray<TRefPtr<TReport>> found;
    Core().GetModel().GetReportStore().GetReportsUsingAgent(agentId, found);
    return found.GetCount();
  }

  Calls SchedulerCalls() { return m_model.Recorder().GetCallsStartingWith("scheduler: remove"); }

  TModelTestCore m_model;
};

TEST_F(TTavrixCoreObjectsTest, FoundObjectOutlivesItsRemoval) {
  const uint32_t id = AddObject("gone", {"ping"})->GetId();
  const TRefPtr<TTavrixObject> found = Core().GetModel().GetObjectStore().FindObjectByName("gone");
  ASSERT_TRUE(found);
  RemoveObject(id);
  EXPECT_EQ(found->GetName(), "gone");
  EXPECT_EQ(found->GetRefCount(), 1);
  EXPECT_EQ(Core().GetModel().GetObjectStore().FindObjectByName("gone"), nullptr);
}

TEST_F(TTavrixCoreObjectsTest, TestObjectAddsTheAgentWithANewIdAndAStaggeredFirstTest) {
  const TRefPtr<TTavrixObject> object = AddObject("host", {});
  const TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
  agent->SetId(5);
  const uint32_t before = GetIdCounter().GetCurrent();
  const int64_t now = Now();
  m_model.Recorder().Clear();
  ASSERT_TRUE(Core().GetModel().GetObjectStore().TestObject(object.Get(), agent.Get()));
  EXPECT_GT(agent->GetId(), before);
  EXPECT_EQ(agent->GetOwner(), object.Get());
  ASSERT_EQ(object->GetAgentCount(), 1);
  EXPECT_EQ(object->GetAgent(0), agent.Get());
  EXPECT_GE(agent->GetLastTestTime(), now);
  EXPECT_LE(agent->GetLastTestTime(), Now() + 19);
  // The statistics are attached once, under the new id.
  const std::string prefix = "series " + std::to_string(agent->GetId()) + "/2: store";
  EXPECT_EQ(m_model.Recorder().GetCallsStartingWith(prefix).size(), 1u);
}

TEST_F(TTavrixCoreObjectsTest, RemoveObjectTakesItsAgentsAndTellsTheScheduler) {
  const TRefPtr<TTavrixObject> keep = AddObject("keep", {"k1"});
  const TRefPtr<TTavrixObject> gone = AddObject("gone <1>", {"g1", "g2"});
  const uint32_t agentId = gone->GetAgent(0)->GetId();
  const uint32_t otherId = gone->GetAgent(1)->GetId();
  const uint32_t keptId = keep->GetAgent(0)->GetId();
  AddReportOf({agentId, keptId, otherId, agentId});
  m_model.ClearMessages();
  m_model.Recorder().Clear();

  RemoveObject(123456789);
  EXPECT_TRUE(m_model.Messages().empty());
  EXPECT_TRUE(SchedulerCalls().empty());

  RemoveObject(gone->GetId());
  EXPECT_EQ(m_model.Messages(), std::vector<std::string>{"Object gone <1> deleted"});
  EXPECT_EQ(SchedulerCalls(), Calls{"scheduler: remove deleted objects"});
  EXPECT_EQ(gone->GetAgentCount(), 0);
  EXPECT_EQ(FindPlugin(agentId), nullptr);
  EXPECT_EQ(gone->GetRefCount(), 1);
  // The report graphs no longer show the object's agents; the others stay.
  EXPECT_EQ(ReportsUsing(agentId), 0);
  EXPECT_EQ(ReportsUsing(otherId), 0);
  EXPECT_EQ(ReportsUsing(keptId), 1);
  TReadGuard objects(Core().GetModel().GetObjectStore().GetLock());
  ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetObjectCount(), 1);
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetObject(0), keep.Get());
}

TEST_F(TTavrixCoreObjectsTest, RemoveObjectWhileItsLockIsHeldStillTakesItOffTheList) {
  const TRefPtr<TTavrixObject> gone = AddObject("stuck", {"s1", "s2"});
  AddReportOf({gone->GetAgent(0)->GetId()});
  m_model.Recorder().Clear();
  {
    THeldLock held(gone->GetLock());
    RemoveObject(gone->GetId());
  }
  EXPECT_EQ(gone->GetAgentCount(), 2);  // the agents stay on the object and in the reports
  EXPECT_EQ(ReportsUsing(gone->GetAgent(0)->GetId()), 1);
  EXPECT_EQ(SchedulerCalls(), Calls{"scheduler: remove deleted objects"});
  TReadGuard objects(Core().GetModel().GetObjectStore().GetLock());
  ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetObjectCount(), 0);
}

TEST_F(TTavrixCoreObjectsTest, RemoveAgentTakesOneAgent) {
  const TRefPtr<TTavrixObject> object = AddObject("host", {"a", "b", "c"});
  const uint32_t b = object->GetAgent(1)->GetId();
  const uint32_t c = object->GetAgent(2)->GetId();
  AddReportOf({b, c});
  RemoveAgent(object->GetId() + 1000, b);
  RemoveAgent(object->GetId(), 0);
  EXPECT_EQ(object->GetAgentCount(), 3);
  RemoveAgent(object->GetId(), b);
  ASSERT_EQ(object->GetAgentCount(), 2);
  EXPECT_EQ(object->GetAgent(0)->GetName(), "a");
  EXPECT_EQ(object->GetAgent(1)->GetName(), "c");
  EXPECT_EQ(FindPlugin(b), nullptr);
  EXPECT_EQ(ReportsUsing(b), 0);
  EXPECT_EQ(ReportsUsing(c), 1);
}

TEST_F(TTavrixCoreObjectsTest, RemoveAgentWhileTheObjectLockIsHeldChangesNothing) {
  const TRefPtr<TTavrixObject> object = AddObject("host", {"a", "b"});
  const uint32_t a = object->GetAgent(0)->GetId();
  AddReportOf({a});
  {
    THeldLock held(object->GetLock());
    RemoveAgent(object->GetId(), a);
  }
  EXPECT_EQ(object->GetAgentCount(), 2);
  EXPECT_EQ(ReportsUsing(a), 1);
}

TEST_F(TTavrixCoreObjectsTest, ObjectsXmlOfAGroup) {
  const TRefPtr<TTavrixObject> one = AddObject("one", {}, 1);
  const TRefPtr<TTavrixObject> two = AddObject("two", {"ping"}, 2);
  static const struct {
    uint32_t group;
    bool one;
    bool two;
  } kCases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, false, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.group);
    TString xml;
    ASSERT_TRUE(Core().GetObjectsXml(xml, c.group));
    TString expected;
    if (c.one) expected += one->GetXml();
    if (c.two) expected += two->GetXml();
    EXPECT_EQ(xml, expected);
  }
}

TEST_F(TTavrixCoreObjectsTest, StatisticsRestartMarksTheStoredSeries) {
  // Agents as the start-up loads them: statistics bound, no value stored yet.
  const TRefPtr<TTavrixObject> source = MakeRef<TTavrixObject>(&m_model.Core());
  // Its agents hold it by reference; emptied at the end as the manager would.
  struct TEmptied {
    TTavrixObject* object;
    ~TEmptied() { object->RemoveAllAgents(); }
  } emptied{source.Get()};
  source->SetId(GetIdCounter().NextId());
  for (const char* name : {"old", "new"}) {
    TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
    agent->SetContext(&m_model.Core());
    agent->SetName(name);
    agent->SetId(GetIdCounter().NextId());
    agent->FindStatisticsParameter(IStatisticsDatabase::kStatusType)
        ->SetFlags(TStatisticsParameter::kStored | TStatisticsParameter::kDisplayed);
    agent->FindStatisticsParameter(IStatisticsDatabase::kTestTimeType)
        ->SetFlags(TStatisticsParameter::kStored);
    source->AddAgent(agent.Get());
  }
  const std::string path = m_model.Root().File("object.kvd");
  WriteBlockFile(path, [&](TDataFile& file) { source->SaveSettings(file); });
  const TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>(&m_model.Core());
  {
    TDataFile file;
    ASSERT_TRUE(OpenBlockFile(file, path, TTavrixObject::kTag));
    object->LoadSettings(file);
  }
  ASSERT_EQ(object->GetAgentCount(), 2);
  TTavrixPlugin* old = object->GetAgent(0);
  TTavrixPlugin* fresh = object->GetAgent(1);
  old->GetStatusCollection()->StoreValue(1000, 1.0f);
  old->GetTestTimeCollection()->StoreValue(500, 0.2f);
  {
    TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().GetObjectStore().AddLoadedObject(object.Get());
  }
  m_model.Recorder().Clear();
  const int64_t before = Now();
  Core().GetModel().MarkStatisticsRestart();
  const int64_t after = Now();

  const std::string o = "series " + std::to_string(old->GetId());
  const std::string f = "series " + std::to_string(fresh->GetId());
  const Calls calls = m_model.Recorder().GetCallsStartingWith("series ");
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0], o + "/3: store 501 -10000");
  EXPECT_EQ(calls[1], o + "/2: store 1001 -10000");
  EXPECT_EQ(calls[2], o + "/2: store 1001 -30000");
  // The start and "now" times lie within the call; the fresh agent has no value (T = 0): no
  // gap and no stop marker, but the start marker and 1.
  for (int i : {3, 4, 5, 6}) {
    const std::string& call = calls[static_cast<size_t>(i)];
    const std::string& prefix = i < 5 ? o : f;
    ASSERT_EQ(call.compare(0, prefix.size() + 9, prefix + "/2: store"), 0) << call;
    const int64_t time = std::stoll(call.substr(prefix.size() + 10));
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
    EXPECT_NE(call.find(i % 2 == 1 ? " -20000" : " 1"), std::string::npos) << call;
  }
}

TEST_F(TTavrixCoreObjectsTest, AgentMessageNamesTheObjectsNetwork) {
  const TRefPtr<TTavrixObject> object = AddObject("router", {"snmp"});
  const TRefPtr<TNetwork> network = MakeRef<TNetwork>();
  network->SetName("Branch office");
  {
    TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().GetObjectStore().AddNetwork(network.Get());
  }
  object->SetNetworkId(network->GetId());
  object->SetOperatorGroupId(6);
  Core().LogAgentMessage(object.Get(), object->GetAgent(0), "Agent ok");
  const auto& entries = Core().GetSystemLog().GetLog().GetXmlLog().GetRecentEntries();
  ASSERT_GT(entries.GetCount(), 0);
  const TLogEntry& entry = *entries[entries.GetCount() - 1];
  EXPECT_EQ(entry.m_message, "Agent ok");
  EXPECT_EQ(entry.m_networkName, "Branch office");
  EXPECT_EQ(entry.m_objectName, "router");
  EXPECT_EQ(entry.m_objectAddress, "router.example");
  EXPECT_EQ(entry.m_agentName, "snmp");
  EXPECT_EQ(entry.m_agentId, static_cast<int32_t>(object->GetAgent(0)->GetId()));
  EXPECT_EQ(entry.m_operatorGroupId, 6);
}

TEST_F(TTavrixCoreObjectsTest, ShutdownEmptiesTheLists) {
  const TRefPtr<TTavrixObject> object = AddObject("host", {"a", "b"});
  const TRefPtr<TTavrixPlugin> agent(object->GetAgent(0));
  Core().Shutdown();
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetObjectCount(), 0);
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetNetworkCount(), 0);
  EXPECT_EQ(object->GetAgentCount(), 0);
  EXPECT_EQ(object->GetRefCount(), 2);  // the test's holder and the held agent's owner link
  EXPECT_EQ(agent->GetRefCount(), 1);
}

// Look-ups, agent removal and additions, and the XML text at once, as the web threads, the
// tick and the command port do them (run under ThreadSanitizer in CI).
TEST_F(TTavrixCoreObjectsTest, ConcurrentLookupsRemovalAndXml) {
  constexpr int kObjects = 6;
  constexpr int kAgents = 8;
  std::vector<TRefPtr<TTavrixObject>> objects;
  std::vector<uint32_t> agentIds;
  for (int i = 0; i < kObjects; ++i) {
    const std::string name = "obj" + std::to_string(i);
    objects.push_back(AddObject(name.c_str(), {}));
    for (int a = 0; a < kAgents; ++a) {
      TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
      ASSERT_TRUE(Core().GetModel().GetObjectStore().TestObject(objects.back().Get(), agent.Get()));
      agentIds.push_back(agent->GetId());
    }
  }
  std::atomic<bool> stop{false};
  std::atomic<int> found{0};
  // Completed passes of each reader; every reader makes some before the end.
  std::atomic<int> passes[4] = {0, 0, 0, 0};
  // Readers in a loop with no pause between passes can hold the objects lock without a gap for
  // longer than a removal waits for it (on a loaded machine), and the removal gives up. While
  // a change waits, the readers finish the pass they are in and start no new one, as the
  // server's threads leave gaps between their requests: the change still meets readers
  // holding the lock, and is never starved.
  std::atomic<bool> changing{false};
  const auto nextPass = [&] {
    while (changing && !stop) std::this_thread::yield();
    return !stop;
  };
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    while (nextPass()) {
      for (uint32_t id : agentIds) {
        if (FindPlugin(id)) ++found;
      }
      ++passes[0];
    }
  });
  threads.emplace_back([&] {
    while (nextPass()) {
      for (int i = 0; i < kObjects; ++i) {
        const TRefPtr<TTavrixObject> object = Core().GetModel().GetObjectStore().FindObjectByName(
            ("obj" + std::to_string(i)).c_str());
        if (object) (void)object->GetDestination();
      }
      ++passes[1];
    }
  });
  threads.emplace_back([&] {
    while (nextPass()) {
      TString xml;
      Core().GetObjectsXml(xml, 0);
      ++passes[2];
    }
  });
  threads.emplace_back([&] {
    while (nextPass()) {
      TPtrArray<TString> addresses;
      Core().GetModel().GetObjectStore().GetObjectAddresses(addresses);
      ++passes[3];
    }
  });
  // Removes every other agent, then adds new ones, while the readers run.
  for (size_t k = 0; k < agentIds.size(); k += 2) {
    changing = true;
    EXPECT_TRUE(RemoveAgent(objects[k / kAgents]->GetId(), agentIds[k])) << agentIds[k];
    changing = false;
  }
  for (int i = 0; i < kObjects; ++i) {
    changing = true;
    TReadGuard list(Core().GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(list.Lock(TTavrixCore::kLockTimeoutMs));
    TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
    EXPECT_TRUE(Core().GetModel().GetObjectStore().TestObject(objects[static_cast<size_t>(i)].Get(),
                                                              agent.Get()));
    list.Unlock();
    changing = false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (const std::atomic<int>& count : passes) {
    while (count.load() < 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();
  for (const TRefPtr<TTavrixObject>& object : objects) {
    EXPECT_EQ(object->GetAgentCount(), kAgents / 2 + 1);
  }
  EXPECT_GT(found.load(), 0);
}

}  // namespace
}  // namespace ov
