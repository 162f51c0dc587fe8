#include "web/pages/settings/TSettingsPages.h"

#include "foundation/TPropertyRecord.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"

namespace ov {

namespace {

using TCancel = TSettingsPages::TCancel;
using TFlow = TSettingsPages::TFlow;
constexpr uint32_t kRightActionLists = TSettingsPages::kRightActionLists;
constexpr uint32_t kRightSettings = TSettingsPages::kRightSettings;
constexpr uint32_t kRightSchedules = TSettingsPages::kRightSchedules;
constexpr uint32_t kRightObjectWrite = TSettingsPages::kRightObjectWrite;
constexpr uint32_t kRightAgentWrite = TSettingsPages::kRightAgentWrite;
constexpr uint32_t kRightDependencyTrees = TSettingsPages::kRightDependencyTrees;
constexpr uint32_t kRightSysadmin = TSettingsPages::kRightSysadmin;
constexpr uint32_t kRightTaskLists = TSettingsPages::kRightTaskLists;

constexpr const char* kScheduleList = "settings.schedule_list.xsi";

// A page row, and the row of a store form with its cancel target; `page` is the page's
// method once it is served.
constexpr TSettingsPages::TCommand Page(const char* word, const char* method, uint32_t rights,
                                        TSettingsPages::TPageMethod page = nullptr) {
  return {word, method, rights, TCancel::kNone, TFlow::kPage, page, nullptr};
}
constexpr TSettingsPages::TCommand Store(const char* word, const char* method, uint32_t rights,
                                         TCancel cancel,
                                         TSettingsPages::TPageMethod page = nullptr) {
  return {word, method, rights, cancel, TFlow::kPage, page, nullptr};
}

// Every command word in the order of comparison: word, page method, rights, cancel target,
// flow, and the page's method once the page is served.
const TSettingsPages::TCommand kCommands[] = {
    Page("actionlist", "ActionLists", kRightActionLists, &TSettingsPages::ActionLists),
    Page("admin", "Administration", kRightSysadmin),
    Page("admin_shutdown", "AdminShutdown", kRightSysadmin),
    Page("adminform", "StoreAdminSwitches", kRightSysadmin),
    {"adminreload", "", 0, TCancel::kNone, TFlow::kNoReply, nullptr, nullptr},
    Page("credits", "Credits", 0),
    Page("logsearch", "LogSearch", 0),
    Page("actionlist_new", "NewActionList", kRightActionLists, &TSettingsPages::NewActionList),
    Page("actionlist_edit", "EditActionList", kRightActionLists, &TSettingsPages::EditActionList),
    Page("tasklist", "TaskLists", kRightTaskLists),
    Page("tasklist_new", "TaskListProperties", kRightTaskLists),
    Page("tasklist_confirmremove", "ConfirmRemoveTaskList", kRightTaskLists),
    Page("tasklist_edit", "EditTaskList", kRightTaskLists),
    Page("tasklist_delete", "DeleteTaskList", kRightTaskLists),
    Page("tasklist_prop", "TaskListProperties", kRightTaskLists),
    Store("tasklist_store", "ValidateTaskList", kRightTaskLists, TCancel::kLastUrl),
    Page("wizard", "SetupGuideStep", 0),
    Page("wizard_close", "CloseSetupGuide", 0),
    Page("versioncheck", "VersionCheck", 0),
    Page("actionlist_settings", "ActionListProperties", kRightActionLists,
         &TSettingsPages::ActionListProperties),
    Store("actionlist_store", "StoreActionList", kRightActionLists, TCancel::kLastUrl,
          &TSettingsPages::StoreActionList),
    {"deletelist", "DeleteActionList", kRightActionLists, TCancel::kNone, TFlow::kDeleteList,
     nullptr, &TSettingsPages::DeleteActionList},
    Page("actionlistconfirmremove", "ConfirmRemoveActionList", kRightActionLists,
         &TSettingsPages::ConfirmRemoveActionList),
    Page("actionlist_edittask", "EditAction", kRightActionLists, &TSettingsPages::EditAction),
    Page("newaction1", "ChooseActionKind", kRightActionLists, &TSettingsPages::ChooseActionKind),
    Store("newaction2", "NewAction", kRightActionLists, TCancel::kActionListEdit,
          &TSettingsPages::NewAction),
    Page("actionlist_makedefault", "MakeDefaultActionList", kRightActionLists,
         &TSettingsPages::MakeDefaultActionList),
    Store("storeaction", "StoreAction", kRightActionLists, TCancel::kActionListEdit,
          &TSettingsPages::StoreAction),
    Page("deletetask", "DeleteAction", kRightActionLists, &TSettingsPages::DeleteAction),
    Page("tavrix", "ProgramSettings", kRightSettings, &TSettingsPages::ShowProgramSettings),
    Store("tavrix_store", "StoreProgramSettings", kRightSettings, TCancel::kHome,
          &TSettingsPages::StoreProgramSettings),
    Page("depgroup2", "DependencyTrees", kRightDependencyTrees,
         &TSettingsPages::DependencyTrees),
    Page("deptree_new", "NewDependencyTree", kRightDependencyTrees,
         &TSettingsPages::NewDependencyTree),
    Page("deptree_edit", "EditDependencyTree", kRightDependencyTrees,
         &TSettingsPages::EditDependencyTree),
    Page("schedule_list", "ScheduleList", kRightSchedules),
    Page("schedule_new", "NewSchedule", kRightSchedules),
    Store("schedule_store", "StoreSchedule", kRightSchedules, TCancel::kLastUrlOrSchedules),
    Page("schedule_prop", "ScheduleProperties", kRightSchedules),
    Page("schedule_edit", "EditSchedule", kRightSchedules),
    Page("schedule_newevent", "SelectScheduleEventType", kRightSchedules),
    Store("schedule_eventproperties", "ShowScheduleEventForm", kRightSchedules,
          TCancel::kScheduleList),
    Store("schedule_storeevent", "StoreScheduleEvent", kRightSchedules, TCancel::kScheduleList),
    Page("schedule_editevent", "EditScheduleEvent", kRightSchedules),
    Page("schedule_confirmremoveevent", "ConfirmRemoveScheduleEvent", kRightSchedules),
    Page("schedule_confirmremove", "ConfirmRemoveSchedule", kRightSchedules),
    Page("schedule_deleteevent", "DeleteScheduleEvent", kRightSchedules),
    Page("schedule_deleteblock", "DeleteScheduleBlock", kRightSchedules),
    Store("schedule_storeblock", "StoreScheduleBlock", kRightSchedules, TCancel::kScheduleEdit),
    Page("schedule_addblock", "AddScheduleBlock", kRightSchedules),
    Page("schedule_editblock", "EditScheduleBlock", kRightSchedules),
    Page("schedule_delete", "DeleteSchedule", kRightSchedules),
    Store("schedule_storeblockrule", "StoreScheduleRule", kRightSchedules, TCancel::kScheduleEdit),
    Page("schedule_moveblock", "MoveScheduleBlock", kRightSchedules),
    Page("schedule_addrule", "AddScheduleRule", kRightSchedules),
    Page("schedule_editrule", "EditScheduleRule", kRightSchedules),
    Page("schedule_deleterule", "DeleteScheduleRule", kRightSchedules),
    Page("schedule_copy", "CopySchedule", kRightSchedules),
    Page("maint_new", "NewMaintenance", kRightSchedules),
    Store("maint_store", "StoreMaintenance", kRightSchedules, TCancel::kScheduleList),
    Page("maint_edit", "EditMaintenance", kRightSchedules),
    Page("maint_confirmremove", "ConfirmRemoveMaintenance", kRightSchedules),
    Page("maint_delete", "DeleteMaintenance", kRightSchedules),
    Page("globalchange", "GlobalChange", kRightObjectWrite | kRightAgentWrite),
    Page("globalchange_del", "GlobalChangeDelete", kRightObjectWrite | kRightAgentWrite),
    Store("globalchange_apply", "ApplyGlobalChange", kRightObjectWrite | kRightAgentWrite,
          TCancel::kHome),
    Page("deptree_addnode", "AddDependencyTreeNode", kRightDependencyTrees,
         &TSettingsPages::AddDependencyTreeNode),
    Page("deptree_addchild", "AddDependencyChildNode", kRightDependencyTrees,
         &TSettingsPages::AddDependencyChildNode),
    Page("deptree_selectagent", "SelectDependencyAgent", kRightDependencyTrees,
         &TSettingsPages::SelectDependencyAgent),
    Page("deptree_hidenode", "HideDependencyNode", kRightDependencyTrees,
         &TSettingsPages::HideDependencyNode),
    Page("deptree_shownode", "ShowDependencyNode", kRightDependencyTrees,
         &TSettingsPages::ShowDependencyNode),
    Page("deptree_confirmdelete_node", "ConfirmDeleteDependencyNode", kRightDependencyTrees,
         &TSettingsPages::ConfirmDeleteDependencyNode),
    Page("deptree_deletenode", "DeleteDependencyNode", kRightDependencyTrees,
         &TSettingsPages::DeleteDependencyNode),
    Store("deptree_store", "StoreDependencyTree", kRightDependencyTrees, TCancel::kLastUrl,
          &TSettingsPages::StoreDependencyTree),
    Store("deptree_setagent", "SetDependencyAgent", kRightDependencyTrees, TCancel::kTreeEdit,
          &TSettingsPages::SetDependencyAgent),
    Page("deptree_settings", "DependencyTreeProperties", kRightDependencyTrees,
         &TSettingsPages::DependencyTreeProperties),
    Page("deptree_confirmdelete", "ConfirmDeleteDependencyTree", kRightDependencyTrees,
         &TSettingsPages::ConfirmDeleteDependencyTree),
    Page("deptree_delete", "DeleteDependencyTree", kRightDependencyTrees,
         &TSettingsPages::DeleteDependencyTree),
    Page("about", "About", 0),
    Page("search", "Search", 0),
    Page("dosearch", "DoSearch", 0),
    Page("debug", "DebugPage", kRightSysadmin),
    Page("debugcmd", "DebugCommand", kRightSysadmin),
};

// The parameter's leading digits, 0 when it is absent or has none.
int GetIntParam(const THttpRequest& request, const char* name, bool& present) {
  const TNameValue* pair = request.FindParam(name, 0);
  present = pair != nullptr;
  return pair != nullptr ? pair->GetInt() : 0;
}

// "302 Moved" to a target made of local addresses and numbers only.
void Redirect(THttpServer& server, THttpConnection& connection, const TString& target) {
  const std::string location = target.Str();
  server.SendPage(connection, "", nullptr, &location, 0);
}

}  // namespace

const TSettingsPages::TCommand* TSettingsPages::GetCommands(int& count) {
  count = static_cast<int>(sizeof(kCommands) / sizeof(kCommands[0]));
  return kCommands;
}

const TSettingsPages::TCommand* TSettingsPages::FindCommand(std::string_view word) {
  for (const TCommand& command : kCommands) {
    if (word == command.word) return &command;
  }
  return nullptr;
}

TString TSettingsPages::GetCancelTarget(TCancel cancel, const THttpRequest& request) {
  bool present = false;
  switch (cancel) {
    case TCancel::kLastUrl:
      return GetLocalLastUrl(request, kHomePage);
    case TCancel::kLastUrlOrSchedules:
      return GetLocalLastUrl(request, kScheduleList);
    case TCancel::kActionListEdit: {
      const int id = GetIntParam(request, "listid", present);
      return present ? TString::Formatted("settings.actionlist_edit.xsi?listid=%d", id)
                     : TString("settings.actionlist.xsi");
    }
    case TCancel::kScheduleList:
      return TString(kScheduleList);
    case TCancel::kScheduleEdit: {
      const int id = GetIntParam(request, "scheduleid", present);
      return id != 0 ? TString::Formatted("settings.schedule_edit.xsi?scheduleid=%d", id)
                     : TString(kScheduleList);
    }
    case TCancel::kTreeEdit:
      return TString::Formatted("settings.deptree_edit.xsi?treeid=%d",
                                GetIntParam(request, "treeid", present));
    case TCancel::kHome:
    case TCancel::kNone:
      break;
  }
  return TString(kHomePage);
}

void TSettingsPages::Dispatch(THttpServer& server, std::string_view moduleWord,
                              THttpConnection& connection, THttpRequest& request,
                              std::string_view commandWord) {
  if (moduleWord != "settings") return;
  const TCommand* command = FindCommand(commandWord);
  if (command == nullptr || command->flow == TFlow::kNoReply) return;
  // A cancelled form is never stored, whatever the session may do.
  if (command->cancel != TCancel::kNone && request.FindParamContaining("btnCancel", 0) != nullptr) {
    Redirect(server, connection, GetCancelTarget(command->cancel, request));
    return;
  }
  if (command->rights != 0 && !CheckPageAccess(server, connection, request, command->rights)) {
    return;
  }
  if (command->flow == TFlow::kDeleteList) {
    if (command->check != nullptr && (this->*command->check)(server, connection, request)) {
      // The checked return address ("index.xsi" for a foreign one), else the lists.
      TString target("settings.actionlist.xsi");
      GetLastUrl(request, target);
      Redirect(server, connection, target);
    }
    return;
  }
  if (command->method != nullptr) (this->*command->method)(server, connection, request);
}

TTime TSettingsPages::GetCurrentTime() { return TTime(); }

bool TSettingsPages::GetObjectNameList(int, TNameValueList&, uint32_t) { return false; }
bool TSettingsPages::GetReportList(TNameValueList&, TString&) { return false; }
bool TSettingsPages::GetOperatorList(TNameValueList&, TString&) { return false; }
bool TSettingsPages::GetGroupList(TNameValueList&, TString&) { return false; }
bool TSettingsPages::GetAgentList(TNameValueList&, int, int, const TString&, bool, bool, TString&) {
  return false;
}
bool TSettingsPages::MakeDefaultActionList(uint32_t, TString&) { return false; }
bool TSettingsPages::GetActionList(uint32_t, TNameValueList&, TString&) { return false; }
bool TSettingsPages::GetActionLists(TNameValueList&, int, TString&) { return false; }
bool TSettingsPages::GetActionListView(uint32_t, TNameValueList&, TString&) { return false; }
bool TSettingsPages::GetAction(uint32_t, uint32_t, TNameValueList&, TString&) { return false; }
bool TSettingsPages::CreateActionList(uint32_t&, const TString&, const TString&, bool, TString&) {
  return false;
}
uint32_t TSettingsPages::GetNextActionPosition(uint32_t, TString&) { return 1; }
bool TSettingsPages::StoreMailAction(uint32_t, uint32_t, uint32_t, bool, bool, bool, const TString&,
                                     TString&) {
  return false;
}
bool TSettingsPages::StoreSmsAction(uint32_t, uint32_t, uint32_t, bool, bool, const TString&,
                                    TString&) {
  return false;
}
bool TSettingsPages::StoreWindowsCommandAction(uint32_t, uint32_t, uint32_t, const TString&,
                                               const TString&, TString&) {
  return false;
}
bool TSettingsPages::StoreRemoteCommandAction(uint32_t, uint32_t, uint32_t, const TString&,
                                              const TString&, uint16_t, const TString&,
                                              const TString&, bool, TString&) {
  return false;
}
bool TSettingsPages::StoreServiceAction(uint32_t, uint32_t, uint32_t, const TString&,
                                        const TString&, const TString&, TString&) {
  return false;
}
bool TSettingsPages::StoreListResetAction(uint32_t, uint32_t, uint32_t, TString&) { return false; }
bool TSettingsPages::StorePageGateAction(uint32_t, uint32_t, uint32_t, const TString&, bool, bool,
                                         bool, TString&) {
  return false;
}
bool TSettingsPages::StoreClearEventLogAction(uint32_t, uint32_t, uint32_t, const TString&,
                                              const TString&, TString&) {
  return false;
}
bool TSettingsPages::StoreNetSendAction(uint32_t, uint32_t, uint32_t, const TString&,
                                        const TString&, TString&) {
  return false;
}
bool TSettingsPages::StoreWakeOnLanAction(uint32_t, uint32_t, uint32_t, const TString&, uint16_t,
                                          uint16_t, TString&) {
  return false;
}
bool TSettingsPages::StoreSnmpSetAction(uint32_t, uint32_t, uint32_t, const TString&,
                                        const TString&, const TString&, const TString&, int32_t,
                                        TString&) {
  return false;
}
bool TSettingsPages::StoreHttpAction(uint32_t, uint32_t, uint32_t, const TString&, int32_t, bool,
                                     const TString&, const TString&, const TString&, uint16_t,
                                     const TString&, uint16_t, TString&) {
  return false;
}
bool TSettingsPages::DeleteAction(uint32_t, uint32_t, TString&) { return false; }
bool TSettingsPages::CanDeleteActionList(uint32_t, TString&) { return false; }
bool TSettingsPages::DeleteActionList(uint32_t, TString&) { return false; }
bool TSettingsPages::StoreSystemSettings(const TString&, const TString&, const TNameValueList&,
                                         bool, TString&) {
  return false;
}
bool TSettingsPages::GetSystemSettings(TNameValueList&) { return false; }
bool TSettingsPages::GetMaintenanceList(TNameValueList&, int, TString&) { return false; }
bool TSettingsPages::GetMaintenance(uint32_t, TNameValueList&, TString&) { return false; }
bool TSettingsPages::GetScheduleList(TNameValueList&, int, TString&) { return false; }
bool TSettingsPages::GetEventList(TNameValueList&, int, TString&) { return false; }
bool TSettingsPages::GetSchedule(uint32_t, TNameValueList&, TString&) { return false; }
bool TSettingsPages::GetEvent(uint32_t, TPropertyRecord&, TString&) { return false; }
bool TSettingsPages::StoreSchedule(const TNameValueList&, TString&) { return false; }
bool TSettingsPages::StoreEvent(const TNameValueList&, bool, TString&) { return false; }
bool TSettingsPages::CheckScheduleLength(uint32_t, const TString&, const TString&, TString&) {
  return false;
}
bool TSettingsPages::DeleteEvent(uint32_t, TString&) { return false; }
bool TSettingsPages::StoreBlock(uint32_t, uint32_t, int, TString&) { return false; }
bool TSettingsPages::StoreRule(uint32_t, uint32_t, uint32_t, const TNameValueList&, TString&) {
  return false;
}
bool TSettingsPages::DeleteBlock(uint32_t, uint32_t, TString&) { return false; }
bool TSettingsPages::GetRule(uint32_t, uint32_t, uint32_t, TNameValueList&, TString&) {
  return false;
}
bool TSettingsPages::GetBlock(uint32_t, uint32_t, TNameValueList&, TString&) { return false; }
bool TSettingsPages::DeleteRule(uint32_t, uint32_t, uint32_t, TString&) { return false; }
bool TSettingsPages::CheckBlockLength(uint32_t, uint32_t, int, TString&) { return false; }
bool TSettingsPages::MoveBlock(uint32_t, uint32_t, bool, TString&) { return false; }
bool TSettingsPages::DeleteSchedule(uint32_t, TString&) { return false; }
bool TSettingsPages::CopySchedule(uint32_t, TString&) { return false; }
bool TSettingsPages::GetObjectList(TNameValueList&, const TString&, bool, int, int, TString&) {
  return false;
}
bool TSettingsPages::StoreMaintenance(const TNameValueList&, bool, TString&) { return false; }
bool TSettingsPages::DeleteMaintenance(uint32_t, TString&) { return false; }
bool TSettingsPages::ApplyGlobalChange(const TNameValueList&, bool, bool, const TString&, bool,
                                       TString&) {
  return false;
}
bool TSettingsPages::GetDependencyTreeList(TNameValueList&, int, TString&) { return false; }
bool TSettingsPages::StoreDependencyTree(uint32_t&, const TString&, const TString&, const TString&,
                                         const TString&, bool, bool, bool, TString&) {
  return false;
}
bool TSettingsPages::GetDependencyTree(uint32_t, TNameValueList&, TString&) { return false; }
bool TSettingsPages::GetDependencyTreeView(uint32_t, TPropertyRecord&, TString&) { return false; }
bool TSettingsPages::AddDependencyNode(uint32_t, int, uint32_t, uint32_t&, uint32_t, TString&) {
  return false;
}
bool TSettingsPages::AddChildNode(uint32_t, uint32_t, TString&) { return false; }
bool TSettingsPages::SetNodeHidden(uint32_t, uint32_t, bool, TString&) { return false; }
bool TSettingsPages::DeleteNode(uint32_t, uint32_t, TString&) { return false; }
bool TSettingsPages::DeleteDependencyTree(uint32_t, TString&) { return false; }
bool TSettingsPages::GetNetworkList(TNameValueList&, int, TString&) { return false; }
bool TSettingsPages::GetObjectDescriptionList(TNameValueList&, TString&) { return false; }
bool TSettingsPages::GetObjectNamesById(const TPtrArray<uint32_t>&, TPropertyRecordList&,
                                        TString&) {
  return false;
}
bool TSettingsPages::GetObjectAgentList(const TPtrArray<uint32_t>&, TNameValueList&, TString&) {
  return false;
}
bool TSettingsPages::DeleteObjectsAndAgents(const TString&, const TString&, const TString&,
                                            uint32_t, bool, TString&) {
  return false;
}
bool TSettingsPages::GetGraphInputList(TNameValueList&, TString&, int, int) { return false; }
bool TSettingsPages::GetTaskLists(TNameValueList&, int, TString&) { return false; }
bool TSettingsPages::StoreTaskList(uint32_t, const TNameValueList&, TString&) { return false; }
bool TSettingsPages::GetTaskList(uint32_t, TNameValueList&, TString&) { return false; }
bool TSettingsPages::DeleteTaskList(uint32_t, TString&) { return false; }
bool TSettingsPages::GetTaskListTasks(uint32_t, TNameValueList&, TString&) { return false; }
bool TSettingsPages::SetAdminSwitches(bool, bool, bool, bool, TString&) { return false; }
bool TSettingsPages::GetAdminStatus(TNameValueList&, TString&) { return false; }
bool TSettingsPages::RequestShutdown(TString&) { return false; }
bool TSettingsPages::GetObjectName(uint32_t, uint32_t, TNameValueList&, TString&) { return false; }
bool TSettingsPages::UpdateAgentTriggerMark(uint32_t, uint32_t) { return false; }

}  // namespace ov
