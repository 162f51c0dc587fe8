// TSettingsPages: the page base of the module that serves the first path word "settings":
// program settings, action lists and actions, dependency trees, task lists, global changes,
// administration, the schedule pages and the small pages. Its dispatcher finds the command
// word in one table (page method, right bits, cancel target), answers a form's cancel button
// itself, refuses a session without the row's rights and hands the request to the page. The
// pages never touch the model: every read or change goes through one of the virtual data
// operations below, which TSettingsModule overrides (the bodies here answer false and do
// nothing). No state of its own; called from many connection threads at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/TCLCmd.h"
#include "core/TXmlSystemLog.h"
#include "foundation/TNameValueList.h"
#include "foundation/TPropertyRecordList.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "foundation/TTime.h"
#include "web/TWebModule.h"
#include "web/pages/kit/PageDispatch.h"

namespace ov {

class TDependencyLevel;
class TDependencyNode;
class TDependencyTree;
class TPropertyRecord;
class TTemplateLoopRow;
class TTemplateParams;
class TTemplateVariable;

class TSettingsPages : public TWebModule {
 public:
  // A page method: it answers the request itself (page, redirect, message page or status).
  using TPageMethod = void (TSettingsPages::*)(THttpServer&, THttpConnection&, THttpRequest&);
  // A first step whose result the dispatcher reads: true means done, nothing sent yet.
  using TCheckMethod = bool (TSettingsPages::*)(THttpServer&, THttpConnection&, THttpRequest&);

  // Where the cancel button of a store form leads.
  enum class TCancel : uint8_t {
    kNone,                // no cancel test
    kLastUrl,             // the request's lasturl
    kLastUrlOrSchedules,  // lasturl, else the schedule list
    kActionListEdit,      // the edit page of the request's listid, else the action lists
    kHome,                // "index.xsi"
    kScheduleList,        // the schedule list
    kScheduleEdit,        // the editor of the request's scheduleid (not 0), else the list
    kTreeEdit,            // the editor of the request's treeid (0 when absent)
  };
  // What the dispatcher does beyond calling the page.
  enum class TFlow : uint8_t {
    kPage,        // the page method answers
    kNoReply,     // the word is known and left unanswered
    kDeleteList,  // the check method removes; on true the dispatcher redirects to lasturl
  };

  struct TCommand;
  // What one request carries to its row: the kit's call with the page base and the row.
  struct TCall : TPageCall {
    TSettingsPages& pages;
    const TCommand& command;
  };
  // One row of the command table: the kit's row (the word, compared exactly, case included;
  // the rights, any of which opens the page, 0 when the page tests none; the Cancel button
  // and the run function, both made from the fields below) and what this module adds.
  struct TCommand : TPageRow<TCall> {
    const char* pageMethod;  // the page method's name ("" for none)
    TCancel cancelTarget;
    TFlow flow;
    TPageMethod method;  // null while the page is not served: the request is unanswered
    TCheckMethod check;  // the first step of kDeleteList
  };

  TSettingsPages() = default;
  ~TSettingsPages() override = default;
  TSettingsPages(const TSettingsPages&) = delete;
  TSettingsPages& operator=(const TSettingsPages&) = delete;

  // Every request of the word "settings". An unknown module or command word, a word whose page
  // is not served and "adminreload" are left unanswered (the server answers 404).
  void Dispatch(THttpServer& server, std::string_view moduleWord, THttpConnection& connection,
                THttpRequest& request, std::string_view commandWord) override;

  // The table, in the order of comparison, and the row of a word (null when none matches).
  static const TCommand* GetCommands(int& count);
  static const TCommand* FindCommand(std::string_view word);
  // The redirect target of a cancelled store form (see TCancel); every target is local.
  static TString GetCancelTarget(TCancel cancel, const THttpRequest& request);

  // ---- Pages of the action lists (the dispatcher has checked the right bit) ----
  // The lists, sorted by the "sort" parameter.
  void ActionLists(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // The empty list form, and the form filled from the list "listid".
  void NewActionList(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ActionListProperties(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request);
  // Stores the list form (trimmed name, never empty) and shows the stored list, or the form
  // again with the message.
  void StoreActionList(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // One list with its actions, their position texts and descriptions.
  void EditActionList(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void MakeDefaultActionList(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);
  // The confirmation before a list is deleted; refuses the default list.
  void ConfirmRemoveActionList(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request);
  // Deletes the list "listid"; true when it did (the dispatcher then redirects).
  bool DeleteActionList(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // Deletes the action "taskid" of the list "listid".
  void DeleteAction(THttpServer& server, THttpConnection& connection, THttpRequest& request);

  // ---- Pages of single actions (the dispatcher has checked the right bit) ----
  // The choice of a new action's kind.
  void ChooseActionKind(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // The empty form of the chosen kind at the list's next free alarm number.
  void NewAction(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // The form filled from the stored action (a stored password or community as "******").
  void EditAction(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // Checks the posted form by its kind and stores it (then back to the list view), or shows
  // it again with the last failing check's message.
  void StoreAction(THttpServer& server, THttpConnection& connection, THttpRequest& request);

  // ---- Pages of the dependency trees (the dispatcher has checked the right bit) ----
  // The trees, sorted by the "sort" parameter.
  void DependencyTrees(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // The empty tree form, and the form filled from the tree "treeid".
  void NewDependencyTree(THttpServer& server, THttpConnection& connection,
                         THttpRequest& request);
  void DependencyTreeProperties(THttpServer& server, THttpConnection& connection,
                                THttpRequest& request);
  // Checks the tree form (test time at least 60 s, alarm generation at least 1) and stores
  // it, or shows it again with the last failing check's message.
  void StoreDependencyTree(THttpServer& server, THttpConnection& connection,
                           THttpRequest& request);
  void ConfirmDeleteDependencyTree(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request);
  void DeleteDependencyTree(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request);
  // One tree as indented rows, depth first from its roots; folded subtrees left out.
  void EditDependencyTree(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request);
  // The node pages: each change returns to the tree view.
  void AddDependencyTreeNode(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);
  void AddDependencyChildNode(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request);
  // The agents no tree tests yet, under a heading per object.
  void SelectDependencyAgent(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);
  void SetDependencyAgent(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request);
  void HideDependencyNode(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request);
  void ShowDependencyNode(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request);
  void ConfirmDeleteDependencyNode(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request);
  void DeleteDependencyNode(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request);

  // What the rows of one tree view share: the display copy, its id and the node the tree's
  // thread is at.
  struct TTreeWalk {
    const TDependencyTree* tree;
    uint32_t treeId;
    int currentLevel;
    int currentNode;
  };
  // Appends the rows of the level's nodes whose parent is `parentId`, each followed by its
  // subtree unless folded.
  static void RenderDependencySubtree(TTemplateVariable& loop, int depth, int levelIndex,
                                      uint32_t parentId, const TTreeWalk& walk,
                                      const TDependencyLevel* level);
  // Fills one row of the tree view.
  static void RenderDependencyNode(TTemplateLoopRow& row, const TTreeWalk& walk,
                                   const TDependencyLevel& level, const TDependencyNode& node,
                                   int depth, uint32_t parentId, int levelIndex);

  // ---- Program settings (the dispatcher has checked the settings right) ----
  // The form, filled from the request's fields where it has them, else from the stored
  // settings; a message (a refused or failed store) is shown above it.
  void ProgramSettings(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                       const TString& message);
  // The dispatcher's row: the form without a message.
  void ShowProgramSettings(THttpServer& server, THttpConnection& connection,
                           THttpRequest& request);
  // Checks the posted form and stores it (then back to the home page), or shows it again
  // with the message of the last failing check or of the store.
  void StoreProgramSettings(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request);

  // ---- Schedule pages (the dispatcher has checked the schedules right) ----
  // Operator schedules, maintenance windows and scheduled events, each sorted by its own
  // parameter (sort, sort2, sort3).
  void ScheduleList(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void NewSchedule(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ScheduleProperties(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request);
  // Checks the schedule form (the last failing check's message shows) and stores it.
  void StoreSchedule(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // The block editor: the blocks in order with their dates and rule summaries.
  void EditSchedule(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void CopySchedule(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ConfirmRemoveSchedule(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);
  void DeleteSchedule(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void AddScheduleBlock(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void EditScheduleBlock(THttpServer& server, THttpConnection& connection,
                         THttpRequest& request);
  void StoreScheduleBlock(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request);
  void MoveScheduleBlock(THttpServer& server, THttpConnection& connection,
                         THttpRequest& request);
  void DeleteScheduleBlock(THttpServer& server, THttpConnection& connection,
                           THttpRequest& request);
  void AddScheduleRule(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void EditScheduleRule(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void StoreScheduleRule(THttpServer& server, THttpConnection& connection,
                         THttpRequest& request);
  void DeleteScheduleRule(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request);
  // The maintenance-window form (new, filled), its checks and store, confirm and delete.
  void NewMaintenance(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void EditMaintenance(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void StoreMaintenance(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ConfirmRemoveMaintenance(THttpServer& server, THttpConnection& connection,
                                THttpRequest& request);
  void DeleteMaintenance(THttpServer& server, THttpConnection& connection, THttpRequest& request);

  // ---- Scheduled events (the dispatcher has checked the schedules right) ----
  // The choice of a new event's kind, and the empty form of the chosen kind.
  void SelectScheduleEventType(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request);
  void ShowScheduleEventForm(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);
  // The form filled from the event "eventid" (a stored password never shown).
  void EditScheduleEvent(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // Checks the timing and the kind's fields and stores the event (then the schedule list), or
  // shows the form again with the last failing check's message. With "enumerate" it shows
  // the form with the trigger target's choice instead: the objects (step 0), or the agents of
  // the object "param1" that no dependency tree tests (step 1); it never stores then.
  void StoreScheduleEvent(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request);
  void ConfirmRemoveScheduleEvent(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request);
  void DeleteScheduleEvent(THttpServer& server, THttpConnection& connection,
                           THttpRequest& request);
  // ---- Global change (the dispatcher has checked objects write or agents write) ----
  // The form: objects under their networks, agents under their objects with their states,
  // every choice list; the request's choices kept and `message` shown above it.
  void GlobalChange(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                    const TString& message);
  // The dispatcher's row: the form without a message.
  void ShowGlobalChange(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // Checks the posted form: the form again with the message, the delete confirmation when a
  // delete box is on, else the change (then the object list) or its message page.
  void ApplyGlobalChangeForm(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);
  // The names of the chosen objects and agents and the delete link, which carries their ids
  // as numbers only.
  void ConfirmGlobalDelete(THttpServer& server, THttpConnection& connection,
                           THttpRequest& request);
  // Deletes the link's objects ("oid") and agents ("aid"); 400 without either.
  void GlobalChangeDelete(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request);

  // ---- Administration (the dispatcher has checked the system administrator's right) ----
  // The switches' states; the version check adds its answer (no right needed).
  void Administration(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void VersionCheck(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // Flips each switch whose box came, rebuilds when asked (the answer waits for it), then
  // back to the page.
  void StoreAdminSwitches(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request);
  // Stops the server only with both confirmations.
  void AdminShutdown(THttpServer& server, THttpConnection& connection, THttpRequest& request);

  // ---- Task lists (the dispatcher has checked the task-list right) ----
  void TaskLists(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // The form, empty or filled from the list "listid"; `error` shown above it.
  void TaskListProperties(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request, const TString& error);
  void ShowTaskListProperties(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request);
  // False with the message of the first failing check.
  bool ValidateTaskList(const THttpRequest& request, TString& error);
  // Checks the form, then stores it and goes to lasturl, or shows the form again.
  void StoreTaskListForm(THttpServer& server, THttpConnection& connection,
                         THttpRequest& request);
  void EditTaskList(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void ConfirmRemoveTaskList(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);
  void DeleteTaskListPage(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request);

  // ---- The small pages ----
  // Follows guide "s" from step "sub" (a new start clears its steps) and shows its panel;
  // "close" hides it.
  void SetupGuideStep(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // Hides the guide now and for the operator's later sessions.
  void CloseSetupGuide(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // The command line form, and a command line's result under it (system administrators).
  void DebugPage(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void DebugCommand(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // The documentation search form and its results.
  void Search(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void DoSearch(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void About(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  void Credits(THttpServer& server, THttpConnection& connection, THttpRequest& request);

  // ---- Log search (any operator; the own-objects right narrows it) ----
  void LogSearch(THttpServer& server, THttpConnection& connection, THttpRequest& request);

  // The current time, from the manager's clock in the module (the system clock here).
  virtual TTime GetCurrentTime();

  // The kinds of GetObjectNameList.
  static constexpr int kObjectNames = 2;
  static constexpr int kAgentNames = 3;

  // ---- Data operations, in their fixed order (TSettingsModule gives the bodies) ----
  // Each takes its inputs and, last, a text that receives the failure; true on success. The
  // bodies here answer false (GetNextActionPosition 1) and do nothing.
  virtual bool GetObjectNameList(int kind, TNameValueList& result, uint32_t objectId);
  virtual bool GetReportList(TNameValueList& result, TString& error);
  virtual bool GetOperatorList(TNameValueList& result, TString& error);
  virtual bool GetGroupList(TNameValueList& result, TString& error);
  // `unused` is not read; `further` is the object module's grouping flag.
  virtual bool GetAgentList(TNameValueList& result, int unused, int sortColumn,
                            const TString& operatorLogin, bool ownObjectsOnly, bool further,
                            TString& error);
  virtual bool MakeDefaultActionList(uint32_t listId, TString& error);
  virtual bool GetActionList(uint32_t listId, TNameValueList& result, TString& error);
  virtual bool GetActionLists(TNameValueList& result, int sortColumn, TString& error);
  virtual bool GetActionListView(uint32_t listId, TNameValueList& result, TString& error);
  virtual bool GetAction(uint32_t listId, uint32_t actionId, TNameValueList& result,
                         TString& error);
  virtual bool CreateActionList(uint32_t& listId, const TString& name, const TString& description,
                                bool makeDefault, TString& error);
  virtual uint32_t GetNextActionPosition(uint32_t listId, TString& error);
  virtual bool StoreMailAction(uint32_t listId, uint32_t actionId, uint32_t position, bool toGroup,
                               bool toOperatorOnDuty, bool shortMessage, const TString& recipient,
                               TString& error);
  virtual bool StoreSmsAction(uint32_t listId, uint32_t actionId, uint32_t position, bool toGroup,
                              bool toOperatorOnDuty, const TString& recipient, TString& error);
  virtual bool StoreWindowsCommandAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                         const TString& command, const TString& parameters,
                                         TString& error);
  virtual bool StoreRemoteCommandAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                        const TString& command, const TString& host, uint16_t port,
                                        const TString& user, const TString& password, bool telnet,
                                        TString& error);
  virtual bool StoreServiceAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                  const TString& formWord, const TString& serviceName,
                                  const TString& serviceHost, TString& error);
  virtual bool StoreListResetAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                    TString& error);
  virtual bool StorePageGateAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                   const TString& recipient, bool toGroup, bool toOperatorOnDuty,
                                   bool shortMessage, TString& error);
  virtual bool StoreClearEventLogAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                        const TString& host, const TString& logName,
                                        TString& error);
  virtual bool StoreNetSendAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                  const TString& host, const TString& user, TString& error);
  virtual bool StoreWakeOnLanAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                    const TString& mac, uint16_t packets, uint16_t delay,
                                    TString& error);
  virtual bool StoreSnmpSetAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                  const TString& host, const TString& community, const TString& oid,
                                  const TString& value, int32_t syntax, TString& error);
  virtual bool StoreHttpAction(uint32_t listId, uint32_t actionId, uint32_t position,
                               const TString& url, int32_t requestType, bool ssl,
                               const TString& parameters, const TString& user,
                               const TString& password, uint16_t port, const TString& proxy,
                               uint16_t proxyPort, TString& error);
  virtual bool DeleteAction(uint32_t listId, uint32_t actionId, TString& error);
  virtual bool CanDeleteActionList(uint32_t listId, TString& error);
  virtual bool DeleteActionList(uint32_t listId, TString& error);
  virtual bool StoreSystemSettings(const TString& refresh, const TString& gsmPort,
                                   const TNameValueList& form, bool sysadmin, TString& error);
  virtual bool GetSystemSettings(TNameValueList& result);
  virtual bool GetMaintenanceList(TNameValueList& result, int sortIndex, TString& error);
  virtual bool GetMaintenance(uint32_t windowId, TNameValueList& result, TString& error);
  virtual bool GetScheduleList(TNameValueList& result, int sortIndex, TString& error);
  virtual bool GetEventList(TNameValueList& result, int sortIndex, TString& error);
  virtual bool GetSchedule(uint32_t scheduleId, TNameValueList& result, TString& error);
  virtual bool GetEvent(uint32_t eventId, TPropertyRecord& result, TString& error);
  virtual bool StoreSchedule(const TNameValueList& form, TString& error);
  virtual bool StoreEvent(const TNameValueList& form, bool repeating, TString& error);
  virtual bool CheckScheduleLength(uint32_t scheduleId, const TString& startDate,
                                   const TString& stopDate, TString& error);
  virtual bool DeleteEvent(uint32_t eventId, TString& error);
  virtual bool StoreBlock(uint32_t scheduleId, uint32_t blockId, int length, TString& error);
  virtual bool StoreRule(uint32_t scheduleId, uint32_t blockId, uint32_t ruleId,
                         const TNameValueList& form, TString& error);
  virtual bool DeleteBlock(uint32_t scheduleId, uint32_t blockId, TString& error);
  virtual bool GetRule(uint32_t scheduleId, uint32_t blockId, uint32_t ruleId,
                       TNameValueList& result, TString& error);
  virtual bool GetBlock(uint32_t scheduleId, uint32_t blockId, TNameValueList& result,
                        TString& error);
  virtual bool DeleteRule(uint32_t scheduleId, uint32_t blockId, uint32_t ruleId, TString& error);
  virtual bool CheckBlockLength(uint32_t scheduleId, uint32_t blockId, int length, TString& error);
  virtual bool MoveBlock(uint32_t scheduleId, uint32_t blockId, bool towardsStart, TString& error);
  virtual bool DeleteSchedule(uint32_t scheduleId, TString& error);
  virtual bool CopySchedule(uint32_t scheduleId, TString& error);
  // True on failure, the one operation of that sense (the object module answers 0 for
  // success).
  virtual bool GetObjectList(TNameValueList& result, const TString& operatorLogin,
                             bool ownObjectsOnly, int sortIndex, int further, TString& error);
  // `visibleObjects`: with the own-objects right, the objects the operator may choose; the
  // window keeps its other objects and posted ids outside these are ignored. Null: all.
  virtual bool StoreMaintenance(const TNameValueList& form, bool repeating,
                                const TPtrArray<uint32_t>* visibleObjects, TString& error);
  virtual bool DeleteMaintenance(uint32_t windowId, TString& error);
  virtual bool ApplyGlobalChange(const TNameValueList& form, bool objects, bool agents,
                                 const TString& operatorLogin, bool ownObjectsOnly, TString& error);
  virtual bool GetDependencyTreeList(TNameValueList& result, int sortColumn, TString& error);
  virtual bool StoreDependencyTree(uint32_t& treeId, const TString& name,
                                   const TString& description, const TString& testTime,
                                   const TString& alarmGeneration, bool active,
                                   bool ignoreDeactivated, bool useTreeAlarmGeneration,
                                   TString& error);
  virtual bool GetDependencyTree(uint32_t treeId, TNameValueList& result, TString& error);
  virtual bool GetDependencyTreeView(uint32_t treeId, TPropertyRecord& result, TString& error);
  virtual bool AddDependencyNode(uint32_t treeId, int level, uint32_t parentId, uint32_t& nodeId,
                                 uint32_t agentId, TString& error);
  virtual bool AddChildNode(uint32_t treeId, uint32_t parentId, TString& error);
  virtual bool SetNodeHidden(uint32_t treeId, uint32_t nodeId, bool show, TString& error);
  virtual bool DeleteNode(uint32_t treeId, uint32_t nodeId, TString& error);
  virtual bool DeleteDependencyTree(uint32_t treeId, TString& error);
  // `flag` is handed on; the object module's filter is always 0 (all networks).
  virtual bool GetNetworkList(TNameValueList& result, int flag, TString& error);
  virtual bool GetObjectDescriptionList(TNameValueList& result, TString& error);
  virtual bool GetObjectNamesById(const TPtrArray<uint32_t>& ids, TPropertyRecordList& names,
                                  TString& error);
  virtual bool GetObjectAgentList(const TPtrArray<uint32_t>& agentIds, TNameValueList& result,
                                  TString& error);
  virtual bool DeleteObjectsAndAgents(const TString& objectIds, const TString& agents,
                                      const TString& operatorLogin, uint32_t access,
                                      bool ownObjectsOnly, TString& error);
  virtual bool GetGraphInputList(TNameValueList& result, TString& error, int first, int second);
  virtual bool GetTaskLists(TNameValueList& result, int sortColumn, TString& error);
  virtual bool StoreTaskList(uint32_t taskListId, const TNameValueList& form, TString& error);
  virtual bool GetTaskList(uint32_t taskListId, TNameValueList& result, TString& error);
  virtual bool DeleteTaskList(uint32_t taskListId, TString& error);
  virtual bool GetTaskListTasks(uint32_t taskListId, TNameValueList& result, TString& error);
  virtual bool SetAdminSwitches(bool toggleTests, bool toggleActions, bool rebuildStatistics,
                                bool toggleStatistics, TString& error);
  virtual bool GetAdminStatus(TNameValueList& result, TString& error);
  virtual bool RequestShutdown(TString& error);
  virtual bool GetObjectName(uint32_t objectId, uint32_t agentId, TNameValueList& result,
                             TString& error);
  virtual bool UpdateAgentTriggerMark(uint32_t objectId, uint32_t agentId);

  // What the version check answered: whether a newer version is offered, its texts (the
  // announcement plain, the note markup), and whether the update host could not be asked.
  struct TVersionAnswer {
    bool newer = false;
    bool failed = false;
    TString message;
    TString note;
    TString downloadLink;
    TString releaseNoteLink;
    TString updateHost;
  };
  virtual bool CheckForNewVersion(TVersionAnswer& answer, TString& error);
  // Runs the command line for the operator; its result lines are appended.
  virtual bool RunCommandLine(const TString& commandLine, const TString& login,
                              TCLCmd::TResultLines& lines, TString& error);
  // True when a setup guide has the index; `resetSteps` clears its steps first.
  virtual bool SelectSetupGuide(int index, bool resetSteps);
  // Switches the operator's own setup-guide setting off.
  virtual bool SwitchOffSetupGuide(const TString& login);
  // One log search: the text, the period ("YYYY-MM-DD HH:MM:SS"), the object and agent (0:
  // any) and, for an operator limited to his own objects, only the lines of his objects.
  struct TLogQuery {
    TString text;
    TString from;
    TString to;
    int32_t objectId = 0;
    int32_t agentId = 0;
    bool ownObjectsOnly = false;
    TString login;
  };
  // The newest matches (at most TXmlSystemLog::kMaxSearchMatches), oldest first.
  virtual bool SearchLog(const TLogQuery& query, TXmlSystemLog::TEntryList& matches,
                         TString& error);

 private:
  // The schedule the request's "scheduleid" names, for the pages that show one: false once
  // the answer is sent (400 without the id; the message page for a schedule gone or locked).
  bool ReadRequestedSchedule(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request, uint32_t& scheduleId,
                             TNameValueList& schedule);
  // The rule form's operator choice "l1", the operators of `selected` marked.
  void FillOperatorChoice(TTemplateParams& variables, const TPtrArray<TString>& selected);
  // The maintenance form's object choice "l1" (the session operator's objects, only his own
  // with the own-objects right), `selected` marked; with `visible`, the ids the operator may
  // choose when he has that right. False when the session has no operator name.
  bool FillObjectChoice(THttpServer& server, THttpRequest& request, TTemplateParams& variables,
                        const TPtrArray<TString>& selected, TPtrArray<uint32_t>* visible);
};

}  // namespace ov
