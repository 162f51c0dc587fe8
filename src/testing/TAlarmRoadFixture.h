// Test helper: the test-road fixture with a small model for the alarm road - a network, an
// object in an operator group with one active scripted agent - and the job builders recording
// every queued job (lines as TRecordingJobBuilder writes them). Helpers add action lists,
// operators and groups and hand the agent one test outcome as the test thread does.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/TAlarmRoad.h"
#include "core/TLogEntry.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TXmlSystemLog.h"
#include "foundation/TRefPtr.h"
#include "foundation/TWriteGuard.h"
#include "model/TAlarmAction.h"
#include "model/TAlarmActionList.h"
#include "testing/TRecordingJobBuilder.h"
#include "testing/TTestRoadFixture.h"

namespace ov {

class TAlarmRoadFixture : public TTestRoadFixture {
 protected:
  struct TActionSpec {
    uint32_t position;
    uint32_t type;
    const char* execute;
  };

  TAlarmRoadFixture() : m_jobs(m_recorder) {
    m_factory.jobBuilder = &m_jobs;
    BuildModel();
  }

  // The manager's alarm road.
  TAlarmRoad& Road() { return m_core->GetAlarmRoad(); }

  // A new manager with a new model and an empty recorder.
  void ResetModel() {
    m_agent.Reset();
    m_object.Reset();
    m_network.Reset();
    MakeCore();
    m_recorder.Clear();
    m_agentMessagesSeen = 0;
    BuildModel();
  }

  // Network "Net 1" (customer "Customer"), object "host1" at 10.0.0.5 ("Main host") in group
  // groupId, and agent "agent1" on it.
  void BuildModel(uint32_t groupId = 0) {
    m_network = MakeRef<TNetwork>();
    m_network->SetName("Net 1");
    m_network->SetCustomerName("Customer");
    m_object = MakeRef<TTavrixObject>();
    m_object->SetName("host1");
    m_object->SetDestination("10.0.0.5");
    m_object->SetDescription("Main host");
    m_object->SetOperatorGroupId(groupId);
    {
      TWriteGuard objects(m_core->GetModel().GetObjectStore().GetLock());
      ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
      m_core->GetModel().GetObjectStore().AddNetwork(m_network.Get());
      m_object->SetNetworkId(m_network->GetId());
      m_core->GetModel().GetObjectStore().AddNewObject(m_object.Get());
    }
    m_agent = MakeAgent(1);
    ASSERT_TRUE(m_core->GetModel().GetObjectStore().TestObject(m_object.Get(), m_agent.Get()));
    m_agent->SetName("agent1");
  }

  // A list of the given actions, added to the manager (the first list becomes the default).
  TRefPtr<TAlarmActionList> AddList(std::vector<TActionSpec> specs) {
    TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
    list->SetId(++m_nextListId);
    list->SetName(TString::Formatted("list%u", m_nextListId));
    for (const TActionSpec& spec : specs) {
      TRefPtr<TAlarmAction> action = MakeRef<TAlarmAction>();
      action->SetPosition(spec.position);
      action->SetType(spec.type);
      action->SetExecute(spec.execute);
      list->AddAction(action);
    }
    TWriteGuard lists(m_core->GetModel().GetActionListStore().GetLock());
    EXPECT_TRUE(lists.Lock(TTavrixCore::kLockTimeoutMs));
    m_core->GetModel().GetActionListStore().AddActionList(list);
    return list;
  }

  // A list holding one action, returned for the test to fill in.
  TRefPtr<TAlarmAction> AddSingleAction(uint32_t type) {
    const TRefPtr<TAlarmActionList> list = AddList({{1, type, ""}});
    m_agent->SetAlarmListId(list->GetId());
    return TRefPtr<TAlarmAction>(list->GetActionAt(0));
  }

  // An operator; returns its id.
  uint32_t AddOperator(const char* login, const char* mail, const char* sms = "",
                       const char* pageGate = "") {
    TRefPtr<TOperator> op = MakeRef<TOperator>();
    op->SetUserName(login);
    op->SetEmail(mail);
    op->SetSmsNumbers(sms);
    op->SetPageGateId(pageGate);
    TWriteGuard operators(m_core->GetModel().GetOperatorStore().GetOperatorLock());
    EXPECT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
    EXPECT_TRUE(m_core->GetModel().GetOperatorStore().AddOperator(op.Get()));
    return op->GetId();
  }

  // A group of the operators with the manager (0: none); returns its id.
  uint32_t AddGroup(const char* name, std::initializer_list<uint32_t> operatorIds,
                    uint32_t leaderId = 0) {
    TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
    group->SetName(name);
    for (const uint32_t id : operatorIds) group->AddOperatorId(id);
    group->SetLeaderId(leaderId);
    TWriteGuard groups(m_core->GetModel().GetOperatorStore().GetOperatorGroupLock());
    EXPECT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    EXPECT_TRUE(m_core->GetModel().GetOperatorStore().AddOperatorGroup(group.Get()));
    return group->GetId();
  }

  // One test outcome as the test thread leaves it: the new status set, then the alarm road,
  // under the agent's write lock.
  void Outcome(uint32_t status) {
    TWriteGuard lock(m_agent->GetLock());
    ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    const uint32_t previous = m_agent->GetStatus();
    m_agent->SetStatus(status);
    m_core->AgentStateChanged(*m_agent, previous);
  }

  // The queued jobs and the system messages among the recorded calls, in order.
  std::vector<std::string> Jobs() const {
    static const char* const kKinds[] = {
        "mail ",        "opmail ",  "addrmail ", "sms ",     "smsnumbers ", "pagegate ",
        "pagegateids ", "command ", "remote ",   "service ", "clearlog ",   "netsend ",
        "wol ",         "ftp ",     "snmpset ",  "http ",    "log "};
    std::vector<std::string> jobs;
    for (const std::string& call : m_recorder.GetCalls()) {
      for (const char* kind : kKinds) {
        if (call.rfind(kind, 0) == 0) {
          jobs.push_back(call);
          break;
        }
      }
    }
    return jobs;
  }

  // The agent messages logged since the last ClearLog, oldest first.
  std::vector<std::string> AgentMessages() {
    TXmlSystemLog::TEntryList entries;
    m_core->GetSystemLog().GetLogEntries(entries, 0, TLogEntry::kAgentMessage);
    std::vector<std::string> messages;
    for (int i = m_agentMessagesSeen; i < entries.GetCount(); ++i) {
      messages.push_back(entries[i]->m_message.Str());
    }
    return messages;
  }
  void ClearLog() {
    TXmlSystemLog::TEntryList entries;
    m_core->GetSystemLog().GetLogEntries(entries, 0, TLogEntry::kAgentMessage);
    m_agentMessagesSeen = entries.GetCount();
    m_recorder.Clear();
  }

  TRecordingJobBuilder m_jobs;
  TRefPtr<TNetwork> m_network;
  TRefPtr<TTavrixObject> m_object;
  TRefPtr<TScriptedTestPlugin> m_agent;
  uint32_t m_nextListId = 100;
  int m_agentMessagesSeen = 0;
};

}  // namespace ov
