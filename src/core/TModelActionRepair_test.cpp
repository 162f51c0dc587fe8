// The repairs of action-list and report-template references held by objects, agents and
// report inputs.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "foundation/TIdCounter.h"
#include "foundation/TWriteGuard.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TTestModel.h"

namespace ov {
namespace {

class TModelActionRepairTest : public ::testing::Test {
 protected:
  TModel& Model() { return m_model.Get(); }

  TRefPtr<TAlarmActionList> AddList(const char* name) {
    TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
    list->SetId(GetIdCounter().NextId());
    list->SetName(name);
    Model().GetActionListStore().AddActionList(list);
    return list;
  }

  // An object with one agent per given pair of alarm and restart list ids.
  TRefPtr<TTavrixObject> AddObject(uint32_t alarmList, uint32_t restartList,
                                   std::vector<std::pair<uint32_t, uint32_t>> agents) {
    TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetActionListId(alarmList);
    object->SetRestartListId(restartList);
    EXPECT_TRUE(Model().GetObjectStore().AddNewObject(object.Get()));
    for (const auto& [alarm, restart] : agents) {
      TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
      agent->SetAlarmListId(alarm);
      agent->SetRestartListId(restart);
      EXPECT_TRUE(Model().GetObjectStore().TestObject(object.Get(), agent.Get()));
    }
    return object;
  }

  TTestModel m_model;
};

TEST_F(TModelActionRepairTest, ObjectsAndAgentsNameOnlyExistingLists) {
  TRefPtr<TAlarmActionList> first = AddList("first");
  TRefPtr<TAlarmActionList> second = AddList("second");
  const uint32_t gone = GetIdCounter().NextId();
  TRefPtr<TTavrixObject> none = AddObject(0, 0, {{0, 0}});
  TRefPtr<TTavrixObject> stale = AddObject(gone, gone, {{gone, gone}, {second->GetId(), gone}});
  TRefPtr<TTavrixObject> fine =
      AddObject(second->GetId(), first->GetId(), {{first->GetId(), second->GetId()}});
  {
    TWriteGuard lists(Model().GetActionListStore().GetLock());
    TWriteGuard objects(Model().GetObjectStore().GetLock());
    ASSERT_TRUE(lists.Lock(TModel::kLockTimeoutMs));
    ASSERT_TRUE(objects.Lock(TModel::kLockTimeoutMs));
    Model().ValidateAlarmActions();
  }
  EXPECT_EQ(none->GetActionListId(), first->GetId());
  EXPECT_EQ(none->GetRestartListId(), 0u);
  EXPECT_EQ(none->GetAgent(0)->GetAlarmListId(), 0u);
  EXPECT_EQ(stale->GetActionListId(), first->GetId());
  EXPECT_EQ(stale->GetRestartListId(), 0u);
  EXPECT_EQ(stale->GetAgent(0)->GetAlarmListId(), 0u);
  EXPECT_EQ(stale->GetAgent(0)->GetRestartListId(), 0u);
  EXPECT_EQ(stale->GetAgent(1)->GetAlarmListId(), second->GetId());
  EXPECT_EQ(stale->GetAgent(1)->GetRestartListId(), 0u);
  EXPECT_EQ(fine->GetActionListId(), second->GetId());
  EXPECT_EQ(fine->GetRestartListId(), first->GetId());
  EXPECT_EQ(fine->GetAgent(0)->GetAlarmListId(), first->GetId());
  EXPECT_EQ(fine->GetAgent(0)->GetRestartListId(), second->GetId());
}

// An object whose own lock is held elsewhere still gets its own ids repaired; its agents are
// left for the next repair.
TEST_F(TModelActionRepairTest, AgentsOfALockedObjectAreLeftAlone) {
  TRefPtr<TAlarmActionList> first = AddList("first");
  const uint32_t gone = GetIdCounter().NextId();
  TRefPtr<TTavrixObject> object = AddObject(gone, 0, {{gone, 0}});
  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    TWriteGuard own(object->GetLock());
    ASSERT_TRUE(own.Lock(TModel::kLockTimeoutMs));
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  Model().ValidateAlarmActions();
  release.set_value();
  holder.join();
  EXPECT_EQ(object->GetActionListId(), first->GetId());
  EXPECT_EQ(object->GetAgent(0)->GetAlarmListId(), gone);
}

TEST_F(TModelActionRepairTest, DeletingAListMovesItsObjectsToTheDefault) {
  TRefPtr<TAlarmActionList> first = AddList("first");
  TRefPtr<TAlarmActionList> second = AddList("second");
  TRefPtr<TTavrixObject> object =
      AddObject(second->GetId(), second->GetId(), {{second->GetId(), first->GetId()}});
  Model().DeleteActionList(second->GetId());
  EXPECT_EQ(m_model.CountMessage("Action list second deleted"), 1);
  EXPECT_EQ(object->GetActionListId(), first->GetId());
  EXPECT_EQ(object->GetRestartListId(), 0u);
  EXPECT_EQ(object->GetAgent(0)->GetAlarmListId(), 0u);
  EXPECT_EQ(object->GetAgent(0)->GetRestartListId(), first->GetId());
  // The default list itself gone while another remains: the remaining one stands in.
  TRefPtr<TAlarmActionList> third = AddList("third");
  object->SetActionListId(first->GetId());
  Model().DeleteActionList(first->GetId());
  EXPECT_EQ(object->GetActionListId(), third->GetId());
}

TEST_F(TModelActionRepairTest, ReportInputsFollowTheirAgentsObject) {
  TRefPtr<TTavrixObject> object = AddObject(0, 0, {{0, 0}});
  const uint32_t agentId = object->GetAgent(0)->GetId();
  TRefPtr<TReport> report = MakeRef<TReport>();
  TRefPtr<TReportGraph> graph(new TReportGraph());
  TRefPtr<TReportInput> known = MakeRef<TReportInput>();
  known->SetAgentId(agentId);
  known->SetObjectId(12345);
  TRefPtr<TReportInput> unknown = MakeRef<TReportInput>();
  unknown->SetAgentId(agentId + 1000);
  unknown->SetObjectId(54321);
  graph->AddInput(known);
  graph->AddInput(unknown);
  report->AddItem(graph);
  Model().GetReportStore().AddReport(report, true);
  {
    TWriteGuard reports(Model().GetReportStore().GetLock());
    ASSERT_TRUE(reports.Lock(TModel::kLockTimeoutMs));
    Model().ValidateReportTemplates();
  }
  EXPECT_EQ(known->GetObjectId(), object->GetId());
  EXPECT_EQ(unknown->GetObjectId(), 54321u);
  EXPECT_EQ(report->GetTemplateId(), Model().GetReportStore().GetDefaultReportTemplateId());
}

}  // namespace
}  // namespace ov
