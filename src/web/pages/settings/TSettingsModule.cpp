#include "web/ModuleLocks.h"
#include "web/pages/settings/TSettingsModule.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/IHttpServer.h"
#include "core/IObjectModule.h"
#include "core/IOperatorModule.h"
#include "core/IReportModule.h"
#include "core/IScheduler.h"
#include "core/ITipList.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "foundation/TIdCounter.h"
#include "foundation/TPropertyRecord.h"
#include "web/PageUtil.h"
#include "web/TSortRow.h"

namespace ov {

namespace {

// The pair a list of names is sorted by: -1 none (empty), 1 "description", else "name".
const char* SortColumnOf(int sortColumn) {
  if (sortColumn == -1) return "";
  return sortColumn == 1 ? "description" : "name";
}

// The recipients of a message action: "operator group", "operator on duty" and the extra
// recipients, each only when it applies, joined by "," without blanks.
TString Recipients(bool toGroup, bool toOperatorOnDuty, const TString& extra) {
  TString text;
  const auto append = [&text](const TString& item) {
    if (!text.IsEmpty()) text += ",";
    text += item;
  };
  if (toGroup) append("operator group");
  if (toOperatorOnDuty) append("operator on duty");
  if (!extra.IsEmpty()) append(extra);
  return text;
}

// The short text the list view shows beside an action's kind; at most 80 characters and
// "...".
TString DescribeAction(const TAlarmAction& action) {
  constexpr size_t kMaxLength = 80;
  const bool onDuty = action.GetToOperatorOnDuty() != 0;
  const auto hostOr = [](const TString& host, const char* fallback) {
    return host.IsEmpty() ? TString(fallback) : host;
  };
  TString text;
  switch (action.GetType()) {
    case TAlarmAction::kSendMail:
      text = action.GetShortMessage() != 0 ? " (short) to " : " to ";
      text += Recipients(action.GetMailToGroup() != 0, onDuty, action.GetExtraRecipients());
      break;
    case TAlarmAction::kSendSms:
      text = " to ";
      text += Recipients(action.GetSmsToGroup() != 0, onDuty, action.GetExtraRecipients());
      break;
    case TAlarmAction::kPageGate:
      text = action.GetShortMessage() != 0 ? " (short) to " : " to ";
      text += Recipients(action.GetPageGateToGroup() != 0, onDuty, action.GetPageGateRecipient());
      break;
    case TAlarmAction::kNetSend:
      text = " to ";
      text += action.GetUser();
      if (!action.GetHost().IsEmpty()) text += " at host " + action.GetHost();
      break;
    case TAlarmAction::kWindowsCommand:
    case TAlarmAction::kRemoteCommand:
      text = " " + action.GetExecute();
      break;
    case TAlarmAction::kClearEventLog:
      text = " (" + action.GetLogName() + ") " + " on " +
             hostOr(action.GetHost(), " agent host machine");
      break;
    case TAlarmAction::kStopService:
    case TAlarmAction::kStartService:
    case TAlarmAction::kPauseService:
    case TAlarmAction::kContinueService:
    case TAlarmAction::kRestartService:
      text = " " + action.GetServiceName() + " on " +
             hostOr(action.GetServiceHost(), "agent host machine");
      break;
    case TAlarmAction::kWakeOnLan:
      text = action.GetMac().IsEmpty() ? TString(" to MAC specified in agent host object")
                                       : " to MAC " + action.GetMac();
      break;
    case TAlarmAction::kSnmpSet:
      text = " on " + hostOr(action.GetHost(), "agent host machine");
      text += TString::Formatted(", OID: %s", action.GetSnmpOid().CStr());
      text += TString::Formatted(", Community: %s", action.GetSnmpCommunity().CStr());
      break;
    default:
      break;
  }
  if (text.View().size() > kMaxLength) {
    text = TString(text.View().substr(0, kMaxLength)) + "...";
  }
  return text;
}

// The position cell: the position in bold and, when the list has a reset at `reset`, the
// positions the action comes round to again in italics; "--" behind the reset, which the
// alarm count never reaches.
TString PositionText(uint32_t position, const TAlarmAction* resetAction) {
  const int p = static_cast<int>(position);
  if (resetAction == nullptr) return TString::Formatted("<b>%d</b>", p);
  const uint32_t reset = resetAction->GetPosition();
  if (position > reset) return TString("--");
  const int r = static_cast<int>(reset);
  const TString again = TString::Formatted("(%d,%d,%d...)", p + r, p + 2 * r, p + 3 * r);
  return TString::Formatted("<b>%d</b> <i>%s</i>", p, again.CStr());
}

// The manager's module for a forwarder, or null with that module's "not available" text.
template <typename Module>
Module* Target(Module* module, TString& error) {
  if (module == nullptr) error = Module::kNotAvailable;
  return module;
}

}  // namespace

TSettingsModule::TSettingsModule(IPageContext& context, uint32_t lockTimeoutMs,
                                 TScheduler* scheduler)
    : m_context(context), m_lockTimeoutMs(lockTimeoutMs), m_scheduler(scheduler) {}

TTime TSettingsModule::GetCurrentTime() {
  return TTime(
      static_cast<int64_t>(std::chrono::system_clock::to_time_t(m_context.GetClock().SystemNow())));
}

bool TSettingsModule::GetActionLists(TNameValueList& result, int sortColumn, TString& error) {
  std::vector<TPropertyRecord> records;
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kRead}});
    if (!LockOrFail(locks, m_lockTimeoutMs, error)) return false;
    const uint32_t defaultId = m_context.GetModel().GetActionListStore().GetDefaultActionListId();
    for (int i = 0; i < m_context.GetModel().GetActionListStore().GetActionListCount(); ++i) {
      const TAlarmActionList* list = m_context.GetModel().GetActionListStore().GetActionList(i);
      if (list == nullptr) continue;
      TPropertyRecord record;
      record.AddValue("name", list->GetName());
      record.AddValue("default", list->GetId() == defaultId ? 1 : 0);
      record.AddValue("description", list->GetDescription());
      record.AddValue("id", static_cast<int>(list->GetId()));
      records.push_back(std::move(record));
    }
  }
  AddRecordsSorted(records, SortColumnOf(sortColumn), result);
  return true;
}

bool TSettingsModule::GetActionList(uint32_t listId, TNameValueList& result, TString& error) {
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kRead}});
  const TAlarmActionList* list = LockAndFind(
      locks, [&] { return m_context.GetModel().GetActionListStore().FindActionList(listId); },
      kListDeleted, error);
  if (list == nullptr) return false;
  result.AddPair("id", static_cast<int>(list->GetId()));
  result.AddPair("name", list->GetName());
  result.AddPair("description", list->GetDescription());
  result.AddPair(
      "default",
      list->GetId() == m_context.GetModel().GetActionListStore().GetDefaultActionListId() ? 1 : 0);
  return true;
}

bool TSettingsModule::GetActionListView(uint32_t listId, TNameValueList& result, TString& error) {
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kRead}});
  const TAlarmActionList* list = LockAndFind(
      locks, [&] { return m_context.GetModel().GetActionListStore().FindActionList(listId); },
      kListDeleted, error);
  if (list == nullptr) return false;
  // The first reset in list order brings the alarm count back to the start.
  const TAlarmAction* resetAction = list->FindActionByType(TAlarmAction::kListReset);
  for (int i = 0; i < list->GetActionCount(); ++i) {
    const TAlarmAction* action = list->GetActionAt(i);
    if (action == nullptr) continue;
    TPropertyRecord row;
    row.AddValue("pos", static_cast<int>(action->GetPosition()));
    row.AddValue("pos_string", PositionText(action->GetPosition(), resetAction));
    row.AddValue("id", static_cast<int>(action->GetId()));
    row.AddValue("etype", static_cast<int>(action->GetType()));
    row.AddValue("type", ActionTypeName(action->GetType()));
    row.AddValue("description", DescribeAction(*action));
    row.AddValue("mailgroup", action->GetMailToGroup());
    row.AddValue("netmsggroup", action->GetNetFlag());
    row.AddValue("smstogroup", action->GetSmsToGroup());
    row.AddValue("restartservice", action->GetServiceFlag());
    row.AddValue("exec", action->GetExecute());
    row.AddValue("execparam", action->GetExecuteParameters());
    row.AddValue("extrarecipent", action->GetExtraRecipients());
    row.AddValue("servicename", action->GetServiceName());
    row.AddValue("servicehost", action->GetServiceHost());
    row.AddValue("shortmessage", action->GetShortMessage() != 0 ? 1 : 0);
    row.AddValue("filename", action->GetFileName());
    row.AddValue("logname", action->GetLogName());
    row.AddValue("usesendoperator", action->GetToOperatorOnDuty());
    row.AddValue("usesendgroup", action->GetPageGateToGroup());
    row.AddValue("mac", action->GetMac());
    row.AddValue("retrycount", action->GetRetryCount());
    row.AddValue("retrydelay", action->GetRetryDelay());
    result.GetRecords().AddTail(row);
  }
  return true;
}

uint32_t TSettingsModule::GetNextActionPosition(uint32_t listId, TString& error) {
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kRead}});
  const TAlarmActionList* list = LockAndFind(
      locks, [&] { return m_context.GetModel().GetActionListStore().FindActionList(listId); },
      kListDeleted, error);
  if (list == nullptr) return 0;
  uint32_t highest = 0;
  for (int i = 0; i < list->GetActionCount(); ++i) {
    if (const TAlarmAction* action = list->GetActionAt(i)) {
      highest = std::max(highest, action->GetPosition());
    }
  }
  return highest + 1;
}

bool TSettingsModule::CreateActionList(uint32_t& listId, const TString& name,
                                       const TString& description, bool makeDefault,
                                       TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kWrite}});
    if (!LockOrFail(locks, m_lockTimeoutMs, error)) return false;
    for (int i = 0; i < m_context.GetModel().GetActionListStore().GetActionListCount(); ++i) {
      const TAlarmActionList* other = m_context.GetModel().GetActionListStore().GetActionList(i);
      if (other != nullptr && other->GetId() != listId && other->GetName() == name) {
        error = kNameTaken;
        return false;
      }
    }
    if (listId != 0) {
      // Another operator may have deleted the list after this form was opened.
      TAlarmActionList* list = m_context.GetModel().GetActionListStore().FindActionList(listId);
      if (list == nullptr) {
        error = kListDeleted;
        return false;
      }
      list->SetName(name);
      list->SetDescription(description);
    } else {
      TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
      list->SetId(GetIdCounter().NextId());
      list->SetName(name);
      list->SetDescription(description);
      m_context.GetModel().GetActionListStore().AddActionList(list);
      listId = list->GetId();
    }
    if (makeDefault) m_context.GetModel().GetActionListStore().SetDefaultActionListId(listId);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::MakeDefaultActionList(uint32_t listId, TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kWrite}});
    if (LockAndFind(
            locks, [&] { return m_context.GetModel().GetActionListStore().FindActionList(listId); },
            kActionListDeleted, error) == nullptr) {
      return false;
    }
    m_context.GetModel().GetActionListStore().SetDefaultActionListId(listId);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::CanDeleteActionList(uint32_t listId, TString& error) {
  if (listId == m_context.GetModel().GetActionListStore().GetDefaultActionListId()) {
    error = kDefaultListKept;
    return false;
  }
  return true;
}

bool TSettingsModule::DeleteActionList(uint32_t listId, TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kWrite},
                                                {TListLocks::kObjects, TListLocks::kWrite}});
    if (!LockOrFail(locks, m_lockTimeoutMs, error)) return false;
    // The default's mark goes to the list that stands in for it, so the pages show a default
    // and the confirmation page keeps guarding it.
    if (listId == m_context.GetModel().GetActionListStore().GetDefaultActionListId() &&
        m_context.GetModel().GetActionListStore().FindActionList(listId) != nullptr) {
      for (int i = 0; i < m_context.GetModel().GetActionListStore().GetActionListCount(); ++i) {
        const TAlarmActionList* other = m_context.GetModel().GetActionListStore().GetActionList(i);
        if (other != nullptr && other->GetId() != listId) {
          m_context.GetModel().GetActionListStore().SetDefaultActionListId(other->GetId());
          break;
        }
      }
    }
    m_context.GetModel().DeleteActionList(listId);
    locks.Unlock(TListLocks::kActionLists);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::DeleteAction(uint32_t listId, uint32_t actionId, TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kWrite}});
    TAlarmActionList* list = LockAndFind(
        locks, [&] { return m_context.GetModel().GetActionListStore().FindActionList(listId); },
        kActionListDeleted, error);
    if (list == nullptr) return false;
    int index = -1;
    for (int i = 0; i < list->GetActionCount() && index < 0; ++i) {
      const TAlarmAction* action = list->GetActionAt(i);
      if (action != nullptr && action->GetId() == actionId) index = i;
    }
    if (index < 0) {
      error = kActionDeleted;
      return false;
    }
    list->RemoveAction(index);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::GetDependencyTreeList(TNameValueList& result, int sortColumn,
                                            TString& error) {
  std::vector<TPropertyRecord> records;
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kDependencyTrees, TListLocks::kRead}});
    if (!LockOrFail(locks, m_lockTimeoutMs, error)) return false;
    for (int i = 0; i < m_context.GetModel().GetDependencyTreeStore().GetDependencyTreeCount();
         ++i) {
      const TRefPtr<TDependencyTree> tree =
          m_context.GetModel().GetDependencyTreeStore().GetDependencyTree(i);
      if (!tree) continue;
      TPropertyRecord record;
      record.AddValue("name", tree->GetName());
      record.AddValue("description", tree->GetDescription());
      record.AddValue("id", static_cast<int>(tree->GetId()));
      records.push_back(std::move(record));
    }
  }
  AddRecordsSorted(records, SortColumnOf(sortColumn), result);
  return true;
}

bool TSettingsModule::GetReportList(TNameValueList& result, TString& error) {
  IReportModule* reports = Target(m_context.GetReportModule(), error);
  return reports != nullptr && reports->GetReportList(result, 0, error);
}

bool TSettingsModule::GetOperatorList(TNameValueList& result, TString& error) {
  IOperatorModule* operators = Target(m_context.GetOperatorModule(), error);
  return operators != nullptr && operators->GetOperatorList(result, 0, error);
}

bool TSettingsModule::GetGroupList(TNameValueList& result, TString& error) {
  IOperatorModule* operators = Target(m_context.GetOperatorModule(), error);
  return operators != nullptr && operators->GetGroupList(result, 0, error);
}

bool TSettingsModule::GetAgentList(TNameValueList& result, int, int sortColumn,
                                   const TString& operatorLogin, bool ownObjectsOnly, bool further,
                                   TString& error) {
  IObjectModule* objects = Target(m_context.GetObjectModule(), error);
  return objects != nullptr && objects->GetAgentList(result, 0, operatorLogin, ownObjectsOnly,
                                                     sortColumn, further, error);
}

bool TSettingsModule::GetObjectList(TNameValueList& result, const TString& operatorLogin,
                                    bool ownObjectsOnly, int sortIndex, int further,
                                    TString& error) {
  IObjectModule* objects = Target(m_context.GetObjectModule(), error);
  // True for a failure: the object module answers 0 for success.
  return objects == nullptr || objects->GetObjectList(result, operatorLogin, ownObjectsOnly,
                                                      sortIndex, error, 0, further) != 0;
}

bool TSettingsModule::GetNetworkList(TNameValueList& result, int flag, TString& error) {
  IObjectModule* objects = Target(m_context.GetObjectModule(), error);
  return objects != nullptr && objects->GetNetworkList(result, flag, error, 0);
}

bool TSettingsModule::GetObjectDescriptionList(TNameValueList& result, TString& error) {
  IObjectModule* objects = Target(m_context.GetObjectModule(), error);
  return objects != nullptr && objects->GetObjectDescriptionList(result, error);
}

bool TSettingsModule::GetObjectNamesById(const TPtrArray<uint32_t>& ids, TPropertyRecordList& names,
                                         TString& error) {
  IObjectModule* objects = Target(m_context.GetObjectModule(), error);
  return objects != nullptr && objects->GetObjectNamesById(ids, names, error);
}

bool TSettingsModule::GetObjectAgentList(const TPtrArray<uint32_t>& agentIds,
                                         TNameValueList& result, TString& error) {
  IObjectModule* objects = Target(m_context.GetObjectModule(), error);
  return objects != nullptr && objects->GetObjectAgentList(agentIds, result, error);
}

bool TSettingsModule::DeleteObjectsAndAgents(const TString& objectIds, const TString& agents,
                                             const TString& operatorLogin, uint32_t access,
                                             bool ownObjectsOnly, TString& error) {
  IObjectModule* objects = Target(m_context.GetObjectModule(), error);
  return objects != nullptr && objects->DeleteObjectsAndAgents(objectIds, agents, operatorLogin,
                                                               access, ownObjectsOnly, error);
}

bool TSettingsModule::GetGraphInputList(TNameValueList& result, TString& error, int first,
                                        int second) {
  IReportModule* reports = Target(m_context.GetReportModule(), error);
  return reports != nullptr && reports->GetGraphInputList(result, error, first, second);
}

}  // namespace ov
