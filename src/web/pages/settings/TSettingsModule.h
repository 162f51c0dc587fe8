// TSettingsModule: the settings module's data operations over the central manager's model,
// and the forwarders that hand the object, operator and report modules' lists to its pages.
// Every operation takes the manager's list locks through one TListLocks guard (action lists
// before dependency trees before objects before the scheduler), each wait within the time-out
// given at construction, copies what the page needs and keeps no state between calls. Made
// once by src/app for the manager, which owns it; the web server and the object module call
// it from their threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "actions/TScheduleRule.h"
#include "core/IPageContext.h"
#include "core/ISettingsModule.h"
#include "core/TActionListStore.h"
#include "core/TDependencyTreeStore.h"
#include "core/TListLocks.h"
#include "core/TObjectStore.h"
#include "core/TOperatorStore.h"
#include "core/TProgramSettings.h"
#include "core/TReportStore.h"
#include "web/ModuleLocks.h"
#include "web/pages/settings/TSettingsPages.h"

namespace ov {

class IAdminContext;
class TSchedule;
class TScheduler;
struct TGlobalChangeForm;
class TTaskManager;

class TSettingsModule : public TSettingsPages, public ISettingsModule {
 public:
  static constexpr const char* kLocked = kListsLockedText;
  static constexpr const char* kListDeleted = "Alarm action list has been deleted";
  static constexpr const char* kActionListDeleted = "Actionlist has been deleted";
  static constexpr const char* kActionDeleted = "Task has been deleted";
  static constexpr const char* kStoredActionDeleted = "Action has been deleted";
  static constexpr const char* kNameTaken = "Action list with this name already exists";
  static constexpr const char* kDefaultListKept = "Illegal to remove the default actionlist";
  static constexpr const char* kTreeDeleted = "Dependency tree has been deleted";
  static constexpr const char* kTreeNameTaken = "Dependency tree with this name already exists";
  static constexpr const char* kLevelDeleted = "Dependency level has been deleted";
  static constexpr const char* kNodeDeleted = "Node has been deleted";
  static constexpr const char* kParentNodeDeleted = "Parent node has been deleted";
  static constexpr const char* kScheduleDeleted = "Schedule has been deleted";
  static constexpr const char* kBlockDeleted = "Block has been deleted";
  static constexpr const char* kRuleDeleted = "Rule has been deleted";
  static constexpr const char* kMaintenanceDeleted = "Maintenance schedule has been deleted";
  static constexpr const char* kSchedulerMissing = "Scheduler is not available";
  static constexpr const char* kEventDeleted = "Event has been deleted";
  static constexpr const char* kInvalidEventType = "Invalid event type specified";

  // The manager's list-lock time-out (kLockTimeoutMs), the wait unless a test shortens it.
  static constexpr uint32_t kDefaultLockTimeoutMs = 9000;
  // `lockTimeoutMs` bounds every wait for a lock (the manager's usual 9000 ms). `scheduler` is
  // the manager's scheduler as its maker built it (null: the schedule operations fail with
  // kSchedulerMissing); it outlives the module.
  explicit TSettingsModule(IPageContext& context, uint32_t lockTimeoutMs = kDefaultLockTimeoutMs,
                           TScheduler* scheduler = nullptr);

  // The manager's clock.
  TTime GetCurrentTime() override;

  // What the administration and the small pages reach of the manager, and the manager's
  // task lists as src/app made them (the manager holds them as ITaskManager only). Null:
  // those operations fail with a "not available" text. REQUIRES: set before the web server
  // starts; both outlive the module.
  void SetAdministration(IAdminContext* admin);
  void SetTaskManager(TTaskManager* taskManager);

  // Administration: the switches (each toggles; a rebuild switches off what is on, rebuilds
  // in the calling thread and switches it on again), their states and the shutdown.
  bool SetAdminSwitches(bool toggleTests, bool toggleActions, bool rebuildStatistics,
                        bool toggleStatistics, TString& error) override;
  bool GetAdminStatus(TNameValueList& result, TString& error) override;
  bool RequestShutdown(TString& error) override;
  bool CheckForNewVersion(TVersionAnswer& answer, TString& error) override;
  bool RunCommandLine(const TString& commandLine, const TString& login,
                      TCLCmd::TResultLines& lines, TString& error) override;
  bool SelectSetupGuide(int index, bool resetSteps) override;
  bool SwitchOffSetupGuide(const TString& login) override;
  // On a reader of the log's own (logging threads never wait for it), which writes the
  // queued lines first; an own-objects operator's objects looked up in the model before.
  bool SearchLog(const TLogQuery& query, TXmlSystemLog::TEntryList& matches,
                 TString& error) override;

  // Task lists, each under the task manager's lock (a leaf; the list page takes the
  // action-list lock before it): records tasklist_name, tasklist_status and tasklist_id
  // sorted by name (column 2: by state, -1: as kept); the store of the form (id 0: a new
  // list); the pairs name, status, timelimit, flags and id; the delete (true also for a list
  // gone already). Lists show no tasks.
  bool GetTaskLists(TNameValueList& result, int sortColumn, TString& error) override;
  bool StoreTaskList(uint32_t taskListId, const TNameValueList& form, TString& error) override;
  bool GetTaskList(uint32_t taskListId, TNameValueList& result, TString& error) override;
  bool DeleteTaskList(uint32_t taskListId, TString& error) override;
  bool GetTaskListTasks(uint32_t taskListId, TNameValueList& result, TString& error) override;

  // Action lists: one record per list (name, default, description, id), sorted by
  // description for column 1, kept in the manager's order for -1, else sorted by name.
  bool GetActionLists(TNameValueList& result, int sortColumn, TString& error) override;
  // The pairs id, name, description and default of one list.
  bool GetActionList(uint32_t listId, TNameValueList& result, TString& error) override;
  // One record per action of the list, in list order: position, position text (markup),
  // kind, description and the raw fields the pages show.
  bool GetActionListView(uint32_t listId, TNameValueList& result, TString& error) override;
  // One more than the highest position in the list, 1 for an empty list; 0 with the message
  // when the list is gone or the lock is not had.
  uint32_t GetNextActionPosition(uint32_t listId, TString& error) override;
  // The 36 pairs of one action for its edit form, texts as stored (the page decides what the
  // browser may see).
  bool GetAction(uint32_t listId, uint32_t actionId, TNameValueList& result,
                 TString& error) override;
  // The per-kind stores: action id 0 makes a new action (fresh id) placed behind every action
  // of lower or equal position; another id changes that action and moves it the same way.
  // Each sets the type, the position and its kind's fields only; every other field keeps its
  // value. The values are not checked here: the store page checks them first.
  bool StoreMailAction(uint32_t listId, uint32_t actionId, uint32_t position, bool toGroup,
                       bool toOperatorOnDuty, bool shortMessage, const TString& recipient,
                       TString& error) override;
  bool StoreSmsAction(uint32_t listId, uint32_t actionId, uint32_t position, bool toGroup,
                      bool toOperatorOnDuty, const TString& recipient, TString& error) override;
  bool StoreWindowsCommandAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                 const TString& command, const TString& parameters,
                                 TString& error) override;
  // An empty password or the placeholder "******" keeps the stored one.
  bool StoreRemoteCommandAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                const TString& command, const TString& host, uint16_t port,
                                const TString& user, const TString& password, bool telnet,
                                TString& error) override;
  // REQUIRES: `formWord` is one of the five service words.
  bool StoreServiceAction(uint32_t listId, uint32_t actionId, uint32_t position,
                          const TString& formWord, const TString& serviceName,
                          const TString& serviceHost, TString& error) override;
  bool StoreListResetAction(uint32_t listId, uint32_t actionId, uint32_t position,
                            TString& error) override;
  bool StorePageGateAction(uint32_t listId, uint32_t actionId, uint32_t position,
                           const TString& recipient, bool toGroup, bool toOperatorOnDuty,
                           bool shortMessage, TString& error) override;
  bool StoreClearEventLogAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                const TString& host, const TString& logName,
                                TString& error) override;
  bool StoreNetSendAction(uint32_t listId, uint32_t actionId, uint32_t position,
                          const TString& host, const TString& user, TString& error) override;
  bool StoreWakeOnLanAction(uint32_t listId, uint32_t actionId, uint32_t position,
                            const TString& mac, uint16_t packets, uint16_t delay,
                            TString& error) override;
  // The placeholder "******" as community keeps the stored one.
  bool StoreSnmpSetAction(uint32_t listId, uint32_t actionId, uint32_t position,
                          const TString& host, const TString& community, const TString& oid,
                          const TString& value, int32_t syntax, TString& error) override;
  // An empty password or the placeholder "******" keeps the stored one.
  bool StoreHttpAction(uint32_t listId, uint32_t actionId, uint32_t position, const TString& url,
                       int32_t requestType, bool ssl, const TString& parameters,
                       const TString& user, const TString& password, uint16_t port,
                       const TString& proxy, uint16_t proxyPort, TString& error) override;
  // Creates a list for id 0 (its new id written back) or renames the list with the id; a
  // name another list has is refused (case counts), as is an id that names no list.
  bool CreateActionList(uint32_t& listId, const TString& name, const TString& description,
                        bool makeDefault, TString& error) override;
  // Makes the list the default one and marks the settings changed.
  bool MakeDefaultActionList(uint32_t listId, TString& error) override;
  // False for the default list; takes no lock (one id read).
  bool CanDeleteActionList(uint32_t listId, TString& error) override;
  // Removes the list (true also when it is gone already) under the action-list and object
  // locks; a removed default hands its mark to the first list that remains first.
  bool DeleteActionList(uint32_t listId, TString& error) override;
  // Removes the first action of the list with the id.
  bool DeleteAction(uint32_t listId, uint32_t actionId, TString& error) override;
  // Dependency trees: one record per tree (name, description, id), sorted as the lists.
  bool GetDependencyTreeList(TNameValueList& result, int sortColumn, TString& error) override;
  // Creates a tree for id 0 (five empty levels, its new id written back) or changes the tree
  // with the id; a name another tree has is refused (case counts). The numbers are read as
  // their leading digits.
  bool StoreDependencyTree(uint32_t& treeId, const TString& name, const TString& description,
                           const TString& testTime, const TString& alarmGeneration, bool active,
                           bool ignoreDeactivated, bool useTreeAlarmGeneration,
                           TString& error) override;
  // The pairs id, name, description, active, testtime, alarmgencount, ignore_deactivated and
  // usetreeag of one tree.
  bool GetDependencyTree(uint32_t treeId, TNameValueList& result, TString& error) override;
  // The tree flattened: curlevel and curnode, then one child record per level with the
  // numbered pairs of its nodes and of their agents, objects and networks, and nodecount.
  bool GetDependencyTreeView(uint32_t treeId, TPropertyRecord& result, TString& error) override;
  // Node id 0: a new node on the level (its id written back), testing the agent unless the
  // tree has it already. Else the node with the id gets the agent. An agent that some tree
  // tests already changes nothing. The in-tree flags follow the nodes that really change.
  bool AddDependencyNode(uint32_t treeId, int level, uint32_t parentId, uint32_t& nodeId,
                         uint32_t agentId, TString& error) override;
  // An empty node on the level below the parent.
  bool AddChildNode(uint32_t treeId, uint32_t parentId, TString& error) override;
  // Folds the node's subtree away in the view (show false) or shows it; memory only.
  bool SetNodeHidden(uint32_t treeId, uint32_t nodeId, bool show, TString& error) override;
  // Removes the node with its subtree; the agents that no other tree tests lose their
  // flag. True also when the node is gone already.
  bool DeleteNode(uint32_t treeId, uint32_t nodeId, TString& error) override;
  // Removes the tree (true also when it is gone already).
  bool DeleteDependencyTree(uint32_t treeId, TString& error) override;
  // Microseconds the last tree view held the objects lock.
  int64_t GetLastViewObjectLockHold() const { return m_lastViewObjectLockHold.load(); }

  // Program settings: the pairs of the settings page (under the objects lock for reading;
  // false when it is not had), and the store of its form (fields under the objects lock for
  // writing; the syslog host looked up before, the servers switched and the log targets
  // prepared after it).
  bool GetSystemSettings(TNameValueList& result) override;
  bool StoreSystemSettings(const TString& refresh, const TString& gsmPort,
                           const TNameValueList& form, bool sysadmin, TString& error) override;

  // Schedules, blocks and rules, the scheduled events' list and the maintenance windows, each
  // under the scheduler lock alone. GetSchedule and GetBlock resolve the rules' operator names
  // before they take it; the window lists resolve the object names the same way.
  bool GetScheduleList(TNameValueList& result, int sortIndex, TString& error) override;
  bool GetEventList(TNameValueList& result, int sortIndex, TString& error) override;
  bool GetSchedule(uint32_t scheduleId, TNameValueList& result, TString& error) override;
  bool StoreSchedule(const TNameValueList& form, TString& error) override;
  bool CheckScheduleLength(uint32_t scheduleId, const TString& startDate, const TString& stopDate,
                           TString& error) override;
  bool StoreBlock(uint32_t scheduleId, uint32_t blockId, int length, TString& error) override;
  bool StoreRule(uint32_t scheduleId, uint32_t blockId, uint32_t ruleId,
                 const TNameValueList& form, TString& error) override;
  bool DeleteBlock(uint32_t scheduleId, uint32_t blockId, TString& error) override;
  bool GetRule(uint32_t scheduleId, uint32_t blockId, uint32_t ruleId, TNameValueList& result,
               TString& error) override;
  bool GetBlock(uint32_t scheduleId, uint32_t blockId, TNameValueList& result,
                TString& error) override;
  bool DeleteRule(uint32_t scheduleId, uint32_t blockId, uint32_t ruleId, TString& error) override;
  bool CheckBlockLength(uint32_t scheduleId, uint32_t blockId, int length, TString& error) override;
  bool MoveBlock(uint32_t scheduleId, uint32_t blockId, bool towardsStart, TString& error) override;
  bool DeleteSchedule(uint32_t scheduleId, TString& error) override;
  bool CopySchedule(uint32_t scheduleId, TString& error) override;
  bool GetMaintenanceList(TNameValueList& result, int sortIndex, TString& error) override;
  bool GetMaintenance(uint32_t windowId, TNameValueList& result, TString& error) override;
  bool StoreMaintenance(const TNameValueList& form, bool repeating,
                        const TPtrArray<uint32_t>* visibleObjects, TString& error) override;
  bool DeleteMaintenance(uint32_t windowId, TString& error) override;

  // Scheduled events, under the scheduler lock alone. GetEvent: the event's template values
  // (activestring markup). StoreEvent: the form's timing and the kind's parameters into the
  // event "eventid" (a new one with a new id when none has it); false without a message when
  // "eventid" or "event_type" is missing, with one for a word that names no kind or a timing
  // field that does not read. A store or delete of a trigger event then brings the marks of
  // the agent it named before and of the one it names now into line.
  bool GetEvent(uint32_t eventId, TPropertyRecord& result, TString& error) override;
  bool StoreEvent(const TNameValueList& form, bool repeating, TString& error) override;
  bool DeleteEvent(uint32_t eventId, TString& error) override;
  // Sets the agent's scheduled-trigger mark when a trigger event names it, clears it when none
  // does. False (nothing changed) when a lock is not had in time, the object or the agent is
  // gone, or a dependency tree tests the agent.
  bool UpdateAgentTriggerMark(uint32_t objectId, uint32_t agentId) override;
  // The trigger selection's look-ups through the object module: kObjectNames one record (name,
  // id) per object, true also when the list cannot be read; kAgentNames the object's agents
  // (id, name, status, hasdependency) and the object module's answer; any other kind true.
  bool GetObjectNameList(int kind, TNameValueList& result, uint32_t objectId) override;
  // The agent's page values and "objectname"; false with the object module's message.
  bool GetObjectName(uint32_t objectId, uint32_t agentId, TNameValueList& result,
                     TString& error) override;
  // The global change: the object part (with `objects`, when the form changes an object)
  // under the operator-groups, action-lists, trees and objects locks, ValidateGroup after it;
  // then the agent part (with `agents`) under the action-lists and objects locks, each agent
  // under its object's and its own write lock (a busy one is skipped). Ids that name no
  // record are skipped for their field; with `ownObjectsOnly` only objects of the operator's
  // groups change. Marks the settings whenever it returns true, and when the agent part's
  // lock times out after the object part changed something.
  bool ApplyGlobalChange(const TNameValueList& form, bool objects, bool agents,
                         const TString& operatorLogin, bool ownObjectsOnly,
                         TString& error) override;

  // Forwarders: each hands the call on unchanged and answers what the target answers (its
  // module's "not available" text while the target is absent).
  bool GetReportList(TNameValueList& result, TString& error) override;
  bool GetOperatorList(TNameValueList& result, TString& error) override;
  bool GetGroupList(TNameValueList& result, TString& error) override;
  bool GetAgentList(TNameValueList& result, int unused, int sortColumn,
                    const TString& operatorLogin, bool ownObjectsOnly, bool further,
                    TString& error) override;
  bool GetObjectList(TNameValueList& result, const TString& operatorLogin, bool ownObjectsOnly,
                     int sortIndex, int further, TString& error) override;
  bool GetNetworkList(TNameValueList& result, int flag, TString& error) override;
  bool GetObjectDescriptionList(TNameValueList& result, TString& error) override;
  bool GetObjectNamesById(const TPtrArray<uint32_t>& ids, TPropertyRecordList& names,
                          TString& error) override;
  bool GetObjectAgentList(const TPtrArray<uint32_t>& agentIds, TNameValueList& result,
                          TString& error) override;
  bool DeleteObjectsAndAgents(const TString& objectIds, const TString& agents,
                              const TString& operatorLogin, uint32_t access, bool ownObjectsOnly,
                              TString& error) override;
  bool GetGraphInputList(TNameValueList& result, TString& error, int first, int second) override;

 protected:
  // The two parts of ApplyGlobalChange; `ownGroups` null for every object. False with the
  // lock text when the part's list locks are not had. Virtual so that a test can hold a lock
  // between them.
  virtual bool ApplyObjectChange(const TGlobalChangeForm& form,
                                 const std::vector<uint32_t>* ownGroups, TString& error);
  virtual bool ApplyAgentChange(const TGlobalChangeForm& form,
                                const std::vector<uint32_t>* ownGroups, TString& error);

 private:
  // Takes `locks` within the time-out and finds the record with `find`; null with kLocked or
  // `goneMessage` in `error`. The guard gives the locks back when its scope ends.
  template <typename Find>
  auto LockAndFind(TListLocks& locks, Find&& find, const char* goneMessage, TString& error)
      -> decltype(find()) {
    if (!locks.Lock(m_lockTimeoutMs)) {
      error = kLocked;
      return {};
    }
    auto found = find();
    if (!found) error = goneMessage;
    return found;
  }
  // The common road of the action stores: under the action-list lock taken for writing, finds
  // the list, makes or finds and places the action at `position`, then lets `set` write the
  // kind's fields; marks the settings changed after the lock is given back.
  bool StoreActionFields(uint32_t listId, uint32_t actionId, uint32_t position, TString& error,
                         const std::function<void(TAlarmAction&)>& set);
  // Removes the nodes below `parent` from level `levelIndex` down, collecting their agents.
  // REQUIRES: the trees lock and the tree's own lock held for writing.
  void DeleteNodeChildren(const TDependencyNode& parent, int levelIndex, TDependencyTree& tree,
                          std::vector<uint32_t>& agentIds);
  // The agents of the tree's nodes by id, found in one walk over the objects (each object
  // under its own lock). REQUIRES: the objects lock and the tree's own lock held.
  std::unordered_map<uint32_t, TRefPtr<TTavrixPlugin>> FindNodeAgents(const TDependencyTree& tree);
  // Clears the in-tree flag of each agent that no tree tests any more, under the agent's own
  // lock. REQUIRES: the trees and objects locks held, no tree's own lock.
  void ClearAgentFlags(const std::vector<uint32_t>& agentIds);

  // Runs `use` under the task manager's lock (taken within the time-out); false with the
  // message when there is no task manager, the lock is not had or `use` answers false.
  bool WithTaskManager(TString& error, const std::function<bool(TTaskManager&)>& use);
  // Takes the scheduler lock of `locks`; false with the message when there is no scheduler or
  // the lock is not had in time.
  bool LockScheduler(TListLocks& locks, TString& error);
  // The same, then the schedule with the id; null with the message when either fails.
  TSchedule* LockSchedule(TListLocks& locks, uint32_t scheduleId, TString& error);
  // The logins of the ids, each asked of the operator module under its own lock; false when
  // a look-up fails. REQUIRES: the scheduler lock not held.
  bool ResolveOperatorNames(const std::vector<uint32_t>& ids, TOperatorNames& names);
  // The names of the objects by id; false when the look-up fails. REQUIRES: as above.
  bool ResolveObjectNames(const std::vector<uint32_t>& ids,
                          std::unordered_map<uint32_t, TString>& names);
  // One record per window (edit: the one window with the id, its edit values), the object
  // names resolved before the scheduler lock is taken again.
  bool FillMaintenanceRecords(uint32_t windowId, bool edit, std::vector<TPropertyRecord>& records,
                              TString& error);

  // The ids of the groups that hold the operator; false with "Failed to find user
  // information" when he is not found or the lock is not had.
  bool CollectOwnGroupIds(const TString& operatorLogin, std::vector<uint32_t>& groupIds,
                          TString& error);

  IPageContext& m_context;
  const uint32_t m_lockTimeoutMs;
  TScheduler* const m_scheduler;
  IAdminContext* m_admin = nullptr;
  TTaskManager* m_taskManager = nullptr;
  std::atomic<int64_t> m_lastViewObjectLockHold{0};
};

}  // namespace ov
