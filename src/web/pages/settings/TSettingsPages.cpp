#include "web/pages/settings/TSettingsPages.h"

#include "core/TOperator.h"
#include "foundation/TPropertyRecord.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"

namespace ov {

namespace {

using TCancel = TSettingsPages::TCancel;
using TFlow = TSettingsPages::TFlow;

constexpr const char* kScheduleList = "settings.schedule_list.xsi";

// The run functions of the rows: the page's method, the delete of an action list with its
// redirect, and the cancel button's redirect to the row's target.
void RunPage(TSettingsPages::TCall& c) {
  (c.pages.*c.command.method)(c.server, c.connection, c.request);
}
void RunDeleteList(TSettingsPages::TCall& c);
void CancelToTarget(TSettingsPages::TCall& c);

// A page row, and the row of a store form with its cancel target; `page` is the page's
// method once it is served.
constexpr TSettingsPages::TCommand Page(const char* word, const char* method, uint32_t rights,
                                        TSettingsPages::TPageMethod page = nullptr,
                                        TRowEffect effect = TRowEffect::kView) {
  return {{word, TWordCase::kExact, rights, nullptr, page != nullptr ? &RunPage : nullptr,
           effect},
          method,
          TCancel::kNone,
          TFlow::kPage,
          page,
          nullptr};
}
constexpr TSettingsPages::TCommand Store(const char* word, const char* method, uint32_t rights,
                                         TCancel cancel,
                                         TSettingsPages::TPageMethod page = nullptr,
                                         TRowEffect effect = TRowEffect::kStore) {
  return {{word, TWordCase::kExact, rights, &CancelToTarget, page != nullptr ? &RunPage : nullptr,
           effect},
          method,
          cancel,
          TFlow::kPage,
          page,
          nullptr};
}

// The rows that act when a link is followed (see TRowEffect).
constexpr TRowEffect kCommand = TRowEffect::kAction;

// Every command word in the order of comparison: word, page method, rights, cancel target,
// flow, and the page's method once the page is served.
const TSettingsPages::TCommand kCommands[] = {
    Page("actionlist", "ActionLists", TOperator::kRightActionLists, &TSettingsPages::ActionLists),
    Page("admin", "Administration", TOperator::kRightSysadmin, &TSettingsPages::Administration),
    Page("admin_shutdown", "AdminShutdown", TOperator::kRightSysadmin,
         &TSettingsPages::AdminShutdown, TRowEffect::kStore),
    Page("adminform", "StoreAdminSwitches", TOperator::kRightSysadmin,
         &TSettingsPages::StoreAdminSwitches, TRowEffect::kStore),
    {{"adminreload", TWordCase::kExact, 0, nullptr, nullptr, TRowEffect::kAction},
     "",
     TCancel::kNone,
     TFlow::kNoReply,
     nullptr,
     nullptr},
    Page("credits", "Credits", 0, &TSettingsPages::Credits),
    Page("logsearch", "LogSearch", 0, &TSettingsPages::LogSearch),
    Page("actionlist_new", "NewActionList", TOperator::kRightActionLists,
         &TSettingsPages::NewActionList),
    Page("actionlist_edit", "EditActionList", TOperator::kRightActionLists,
         &TSettingsPages::EditActionList),
    Page("tasklist", "TaskLists", TOperator::kRightTaskLists, &TSettingsPages::TaskLists),
    Page("tasklist_new", "TaskListProperties", TOperator::kRightTaskLists,
         &TSettingsPages::ShowTaskListProperties),
    Page("tasklist_confirmremove", "ConfirmRemoveTaskList", TOperator::kRightTaskLists,
         &TSettingsPages::ConfirmRemoveTaskList),
    Page("tasklist_edit", "EditTaskList", TOperator::kRightTaskLists,
         &TSettingsPages::EditTaskList),
    Page("tasklist_delete", "DeleteTaskList", TOperator::kRightTaskLists,
         &TSettingsPages::DeleteTaskListPage, kCommand),
    Page("tasklist_prop", "TaskListProperties", TOperator::kRightTaskLists,
         &TSettingsPages::ShowTaskListProperties),
    Store("tasklist_store", "ValidateTaskList", TOperator::kRightTaskLists, TCancel::kLastUrl,
          &TSettingsPages::StoreTaskListForm),
    Page("wizard", "SetupGuideStep", 0, &TSettingsPages::SetupGuideStep),
    Page("wizard_close", "CloseSetupGuide", 0, &TSettingsPages::CloseSetupGuide, kCommand),
    Page("versioncheck", "VersionCheck", 0, &TSettingsPages::VersionCheck),
    Page("actionlist_settings", "ActionListProperties", TOperator::kRightActionLists,
         &TSettingsPages::ActionListProperties),
    Store("actionlist_store", "StoreActionList", TOperator::kRightActionLists, TCancel::kLastUrl,
          &TSettingsPages::StoreActionList),
    {{"deletelist", TWordCase::kExact, TOperator::kRightActionLists, nullptr, &RunDeleteList,
      TRowEffect::kAction},
     "DeleteActionList",
     TCancel::kNone,
     TFlow::kDeleteList,
     nullptr,
     &TSettingsPages::DeleteActionList},
    Page("actionlistconfirmremove", "ConfirmRemoveActionList", TOperator::kRightActionLists,
         &TSettingsPages::ConfirmRemoveActionList),
    Page("actionlist_edittask", "EditAction", TOperator::kRightActionLists,
         &TSettingsPages::EditAction),
    Page("newaction1", "ChooseActionKind", TOperator::kRightActionLists,
         &TSettingsPages::ChooseActionKind),
    Store("newaction2", "NewAction", TOperator::kRightActionLists, TCancel::kActionListEdit,
          &TSettingsPages::NewAction, TRowEffect::kView),
    Page("actionlist_makedefault", "MakeDefaultActionList", TOperator::kRightActionLists,
         &TSettingsPages::MakeDefaultActionList, kCommand),
    Store("storeaction", "StoreAction", TOperator::kRightActionLists, TCancel::kActionListEdit,
          &TSettingsPages::StoreAction),
    Page("deletetask", "DeleteAction", TOperator::kRightActionLists, &TSettingsPages::DeleteAction,
         kCommand),
    Page("tavrix", "ProgramSettings", TOperator::kRightSettings,
         &TSettingsPages::ShowProgramSettings),
    Store("tavrix_store", "StoreProgramSettings", TOperator::kRightSettings, TCancel::kHome,
          &TSettingsPages::StoreProgramSettings),
    Page("depgroup2", "DependencyTrees", TOperator::kRightDependency,
         &TSettingsPages::DependencyTrees),
    Page("deptree_new", "NewDependencyTree", TOperator::kRightDependency,
         &TSettingsPages::NewDependencyTree),
    Page("deptree_edit", "EditDependencyTree", TOperator::kRightDependency,
         &TSettingsPages::EditDependencyTree),
    Page("schedule_list", "ScheduleList", TOperator::kRightSchedules,
         &TSettingsPages::ScheduleList),
    Page("schedule_new", "NewSchedule", TOperator::kRightSchedules, &TSettingsPages::NewSchedule),
    Store("schedule_store", "StoreSchedule", TOperator::kRightSchedules,
          TCancel::kLastUrlOrSchedules, &TSettingsPages::StoreSchedule),
    Page("schedule_prop", "ScheduleProperties", TOperator::kRightSchedules,
         &TSettingsPages::ScheduleProperties),
    Page("schedule_edit", "EditSchedule", TOperator::kRightSchedules,
         &TSettingsPages::EditSchedule),
    Page("schedule_newevent", "SelectScheduleEventType", TOperator::kRightSchedules,
         &TSettingsPages::SelectScheduleEventType),
    Store("schedule_eventproperties", "ShowScheduleEventForm", TOperator::kRightSchedules,
          TCancel::kScheduleList, &TSettingsPages::ShowScheduleEventForm, TRowEffect::kView),
    // Also the trigger target's choice, which only shows the form again; nothing is stored
    // unless the form is posted.
    Store("schedule_storeevent", "StoreScheduleEvent", TOperator::kRightSchedules,
          TCancel::kScheduleList, &TSettingsPages::StoreScheduleEvent),
    Page("schedule_editevent", "EditScheduleEvent", TOperator::kRightSchedules,
         &TSettingsPages::EditScheduleEvent),
    Page("schedule_confirmremoveevent", "ConfirmRemoveScheduleEvent", TOperator::kRightSchedules,
         &TSettingsPages::ConfirmRemoveScheduleEvent),
    Page("schedule_confirmremove", "ConfirmRemoveSchedule", TOperator::kRightSchedules,
         &TSettingsPages::ConfirmRemoveSchedule),
    Page("schedule_deleteevent", "DeleteScheduleEvent", TOperator::kRightSchedules,
         &TSettingsPages::DeleteScheduleEvent, kCommand),
    Page("schedule_deleteblock", "DeleteScheduleBlock", TOperator::kRightSchedules,
         &TSettingsPages::DeleteScheduleBlock, kCommand),
    Store("schedule_storeblock", "StoreScheduleBlock", TOperator::kRightSchedules,
          TCancel::kScheduleEdit, &TSettingsPages::StoreScheduleBlock),
    // The block and rule forms only show an empty form: nothing changes until their store.
    Page("schedule_addblock", "AddScheduleBlock", TOperator::kRightSchedules,
         &TSettingsPages::AddScheduleBlock),
    Page("schedule_editblock", "EditScheduleBlock", TOperator::kRightSchedules,
         &TSettingsPages::EditScheduleBlock),
    Page("schedule_delete", "DeleteSchedule", TOperator::kRightSchedules,
         &TSettingsPages::DeleteSchedule, kCommand),
    Store("schedule_storeblockrule", "StoreScheduleRule", TOperator::kRightSchedules,
          TCancel::kScheduleEdit, &TSettingsPages::StoreScheduleRule),
    Page("schedule_moveblock", "MoveScheduleBlock", TOperator::kRightSchedules,
         &TSettingsPages::MoveScheduleBlock, kCommand),
    Page("schedule_addrule", "AddScheduleRule", TOperator::kRightSchedules,
         &TSettingsPages::AddScheduleRule),
    Page("schedule_editrule", "EditScheduleRule", TOperator::kRightSchedules,
         &TSettingsPages::EditScheduleRule),
    Page("schedule_deleterule", "DeleteScheduleRule", TOperator::kRightSchedules,
         &TSettingsPages::DeleteScheduleRule, kCommand),
    Page("schedule_copy", "CopySchedule", TOperator::kRightSchedules,
         &TSettingsPages::CopySchedule, kCommand),
    Page("maint_new", "NewMaintenance", TOperator::kRightSchedules,
         &TSettingsPages::NewMaintenance),
    Store("maint_store", "StoreMaintenance", TOperator::kRightSchedules, TCancel::kScheduleList,
          &TSettingsPages::StoreMaintenance),
    Page("maint_edit", "EditMaintenance", TOperator::kRightSchedules,
         &TSettingsPages::EditMaintenance),
    Page("maint_confirmremove", "ConfirmRemoveMaintenance", TOperator::kRightSchedules,
         &TSettingsPages::ConfirmRemoveMaintenance),
    Page("maint_delete", "DeleteMaintenance", TOperator::kRightSchedules,
         &TSettingsPages::DeleteMaintenance, kCommand),
    Page("globalchange", "GlobalChange",
         TOperator::kRightObjectsWrite | TOperator::kRightAgentsWrite,
         &TSettingsPages::ShowGlobalChange),
    Page("globalchange_del", "GlobalChangeDelete",
         TOperator::kRightObjectsWrite | TOperator::kRightAgentsWrite,
         &TSettingsPages::GlobalChangeDelete, kCommand),
    Store("globalchange_apply", "ApplyGlobalChange",
          TOperator::kRightObjectsWrite | TOperator::kRightAgentsWrite, TCancel::kHome,
          &TSettingsPages::ApplyGlobalChangeForm),
    Page("deptree_addnode", "AddDependencyTreeNode", TOperator::kRightDependency,
         &TSettingsPages::AddDependencyTreeNode, kCommand),
    Page("deptree_addchild", "AddDependencyChildNode", TOperator::kRightDependency,
         &TSettingsPages::AddDependencyChildNode, kCommand),
    Page("deptree_selectagent", "SelectDependencyAgent", TOperator::kRightDependency,
         &TSettingsPages::SelectDependencyAgent),
    Page("deptree_hidenode", "HideDependencyNode", TOperator::kRightDependency,
         &TSettingsPages::HideDependencyNode),
    Page("deptree_shownode", "ShowDependencyNode", TOperator::kRightDependency,
         &TSettingsPages::ShowDependencyNode),
    Page("deptree_confirmdelete_node", "ConfirmDeleteDependencyNode", TOperator::kRightDependency,
         &TSettingsPages::ConfirmDeleteDependencyNode),
    Page("deptree_deletenode", "DeleteDependencyNode", TOperator::kRightDependency,
         &TSettingsPages::DeleteDependencyNode, kCommand),
    Store("deptree_store", "StoreDependencyTree", TOperator::kRightDependency, TCancel::kLastUrl,
          &TSettingsPages::StoreDependencyTree),
    Store("deptree_setagent", "SetDependencyAgent", TOperator::kRightDependency, TCancel::kTreeEdit,
          &TSettingsPages::SetDependencyAgent),
    Page("deptree_settings", "DependencyTreeProperties", TOperator::kRightDependency,
         &TSettingsPages::DependencyTreeProperties),
    Page("deptree_confirmdelete", "ConfirmDeleteDependencyTree", TOperator::kRightDependency,
         &TSettingsPages::ConfirmDeleteDependencyTree),
    Page("deptree_delete", "DeleteDependencyTree", TOperator::kRightDependency,
         &TSettingsPages::DeleteDependencyTree, kCommand),
    Page("about", "About", 0, &TSettingsPages::About),
    Page("search", "Search", 0, &TSettingsPages::Search),
    Page("dosearch", "DoSearch", 0, &TSettingsPages::DoSearch),
    Page("debug", "DebugPage", TOperator::kRightSysadmin, &TSettingsPages::DebugPage),
    Page("debugcmd", "DebugCommand", TOperator::kRightSysadmin, &TSettingsPages::DebugCommand,
         kCommand),
};

const TPageTable<TSettingsPages::TCommand> kTables[] = {{"settings", kCommands}};

// The access check refuses with the one message; a page that answered nothing stays
// unanswered, and the server answers 404.
constexpr TPageRules kRules{false};

// The parameter's leading digits, 0 when it is absent or has none.
int GetIntParam(const THttpRequest& request, const char* name, bool& present) {
  const TNameValue* pair = request.FindParam(name, 0);
  present = pair != nullptr;
  return pair != nullptr ? pair->GetInt() : 0;
}

void RunDeleteList(TSettingsPages::TCall& c) {
  if (c.command.check != nullptr && (c.pages.*c.command.check)(c.server, c.connection, c.request)) {
    // The checked return address ("index.xsi" for a foreign one), else the lists.
    TString target("settings.actionlist.xsi");
    GetLastUrl(c.request, target);
    SendRedirect(c.server, c.connection, target.View());
  }
}

// A cancelled form is never stored, whatever the session may do.
void CancelToTarget(TSettingsPages::TCall& c) {
  // Every target is made of local addresses and numbers only.
  SendRedirect(c.server, c.connection,
               TSettingsPages::GetCancelTarget(c.command.cancelTarget, c.request).View());
}

}  // namespace

const TSettingsPages::TCommand* TSettingsPages::GetCommands(int& count) {
  count = static_cast<int>(sizeof(kCommands) / sizeof(kCommands[0]));
  return kCommands;
}

const TSettingsPages::TCommand* TSettingsPages::FindCommand(std::string_view word) {
  return FindPageRow<TCommand>(kTables, "settings", word);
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
  ov::DispatchPage<TCommand>(kTables, moduleWord, commandWord, kRules, [&](const TCommand& row) {
    return TCall{{server, connection, request, commandWord, false}, *this, row};
  });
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
bool TSettingsPages::StoreMaintenance(const TNameValueList&, bool, const TPtrArray<uint32_t>*,
                                      TString&) {
  return false;
}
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
bool TSettingsPages::CheckForNewVersion(TVersionAnswer&, TString&) { return false; }
bool TSettingsPages::RunCommandLine(const TString&, const TString&, TCLCmd::TResultLines&,
                                    TString&) {
  return false;
}
bool TSettingsPages::SelectSetupGuide(int, bool) { return false; }
bool TSettingsPages::SwitchOffSetupGuide(const TString&) { return false; }
bool TSettingsPages::SearchLog(const TLogQuery&, TXmlSystemLog::TEntryList&, TString&) {
  return false;
}


}  // namespace ov
