// TObjectModule: the object module's data operations over the central manager's model. Every
// operation takes the manager's locks in their one order (operators, operator groups, then
// the model lock, then an object's own lock, then an agent's own lock), each within the
// time-out given at construction, copies what the page needs into the caller's result list
// and keeps no state between calls. Made once by src/app for the manager, which owns it; the
// web server, the command interface and the settings module call it from their threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/IObjectModule.h"
#include "core/IPageContext.h"
#include "core/TActionListStore.h"
#include "core/TDependencyTreeStore.h"
#include "core/TListLocks.h"
#include "core/TNetwork.h"
#include "core/TObjectStore.h"
#include "core/TOperatorStore.h"
#include "core/TProgramSettings.h"
#include "core/TReportStore.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "web/ModuleLocks.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

class TOperatorGroup;
class TTavrixObject;
class TTavrixPlugin;

class TObjectModule : public TObjectPages, public IObjectModule {
 public:
  static constexpr const char* kLocked = kListsLockedText;
  static constexpr const char* kNoUserInformation = "Failed to find user information";
  static constexpr const char* kObjectDeleted = "Object has been deleted";
  static constexpr const char* kNoOperatorModule = "The operator module is not available";
  static constexpr const char* kNoSettingsModule = "The settings module is not available";

  // The manager's list-lock time-out (kLockTimeoutMs), the wait unless a test shortens it.
  static constexpr uint32_t kDefaultLockTimeoutMs = 9000;
  // `lockTimeoutMs` bounds every wait for a lock (the manager's usual 9000 ms).
  explicit TObjectModule(IPageContext& context, uint32_t lockTimeoutMs = kDefaultLockTimeoutMs);

  // The command interface's object list: the rows of the list below for the login, every
  // further argument 0, as child records of `result`.
  int GetObjectList(TPropertyRecord& result, const TString& operatorLogin,
                    TString& message) override;
  // One body for the object pages and for the settings module (filter and group flag).
  int GetObjectList(TNameValueList& result, const TString& operatorLogin, bool ownObjectsOnly,
                    int sortColumn, TString& error, int filter, int group) override;
  int GetObjectRows(std::vector<TObjectListRow>& rows, const TString& operatorLogin,
                    bool ownObjectsOnly, int sortColumn, TString& error, int filter,
                    int group) override;
  int GetObject(TNameValueList& result, uint32_t objectId, TString& error) override;
  bool GetOperatorGroupList(TNameValueList& result, const TString& operatorLogin,
                            bool ownObjectsOnly, TString& error) override;
  int StoreObject(int32_t objectId, uint32_t groupId, const TString& name,
                  const TString& destination, const TString& description, uint32_t alarmListId,
                  uint32_t restartListId, const TString& macAddress, bool active,
                  uint32_t networkId, bool isTemplate, uint32_t copyFromId,
                  const TString& operatorLogin, bool ownObjectsOnly, TString& error) override;
  bool DeleteObject(uint32_t objectId, TString& error) override;
  bool ActivateObject(uint32_t objectId, TString& error) override;
  int GetObjectName(uint32_t objectId, TString& name, TString& error) override;
  bool GetObjectDescriptionList(TNameValueList& result, TString& error) override;

  // The operator groups that contain the named operator, in list order, each with a
  // reference. False with "Failed to find user information" when the operator is unknown or
  // the operators' or groups' lock is not had.
  bool GetOperatorGroupsOfUser(const TString& operatorLogin,
                               TPtrArray<TRefPtr<TOperatorGroup>>& groups, TString& error);

  bool GetObjectAgentList(const TPtrArray<uint32_t>& agentIds, TNameValueList& result,
                          TString& error) override;
  // The maintenance windows' object names: a record (objectname, objectid) per id that names
  // an object, in the order of the ids.
  bool GetObjectNamesById(const TPtrArray<uint32_t>& ids, TPropertyRecordList& names,
                          TString& error) override;
  bool GetAgentList(TNameValueList& result, uint32_t statusMask, const TString& operatorLogin,
                    bool ownObjectsOnly, int sortColumn, bool group, TString& error) override;
  bool GetAgentListValues(TNameValueList& result, uint32_t statusMask,
                          const TString& operatorLogin, bool ownObjectsOnly, int sortColumn,
                          bool group, const TAgentValueSet& values, TString& error) override;
  bool GetAgentListRows(std::unique_ptr<TAgentRows>& rows, uint32_t statusMask,
                        const TString& operatorLogin, bool ownObjectsOnly, int sortColumn,
                        bool group, const TAgentValueSet& values, TString& error) override;
  bool GetAgentStatusList(uint32_t objectId, TNameValueList& result,
                          const TAgentValueSet& values, TString& error) override;
  bool GetAgentsByType(TNameValueList& result, const TString& operatorLogin,
                       bool ownObjectsOnly, TString& error,
                       const std::function<bool(int)>& showAgents = {}) override;
  bool GetDependencyTreeList(TNameValueList& result, int mode, TString& error) override;
  bool GetActionLists(TNameValueList& result, int mode, TString& error) override;
  bool GetActionList(uint32_t listId, TNameValueList& result, TString& error) override;
  bool GetOperatorGroup(uint32_t groupId, TNameValueList& result, TString& error) override;
  int64_t GetStartTime() override;
  int64_t GetCurrentTime() override;
  bool GetTipOfTheDay(TTip& tip) override;
  std::chrono::milliseconds GetNodeStateTimeout() const override {
    return std::chrono::milliseconds(m_lockTimeoutMs);
  }
  bool IsObjectOfOperator(uint32_t objectId, const TString& operatorLogin,
                          TString& error) override;

  static constexpr const char* kNetworkDeleted = "Network has been deleted";
  static constexpr const char* kLastNetwork = "Illegal to remove the last network";
  static constexpr const char* kDefaultNetwork = "Illegal to remove the default network";
  bool StoreNetwork(int32_t networkId, const TString& name, const TString& description,
                    bool active, bool makeDefault, const TString& customerName,
                    const TString& address1, const TString& address2, const TString& phone,
                    const TString& fax, const TString& contact, const TString& contactEmail,
                    const TString& contactCell, const TString& additional,
                    TString& error) override;
  bool GetNetworkList(TNameValueList& result, int unused, TString& error, int mode) override;
  bool GetNetworkInfo(TNameValueList& result, const TString& operatorLogin, bool ownObjectsOnly,
                      uint32_t networkId, TString& error) override;
  bool GetNetwork(TNameValueList& result, uint32_t networkId, TString& error) override;
  bool CanDeleteNetwork(uint32_t networkId, TString& error) override;
  bool ActivateNetwork(uint32_t networkId, TString& error) override;
  bool DeleteNetwork(uint32_t networkId, TString& error) override;
  bool GetNetworkObjectList(TNameValueList& result, const TString& operatorLogin,
                            bool ownObjectsOnly, int unused1, TString& error, int unused2,
                            const std::function<bool(uint32_t)>& isOpen = {}) override;
  bool GetNetworksByAgentType(TNameValueList& result, const TString& operatorLogin,
                              bool ownObjectsOnly, int unused1, TString& error,
                              int unused2) override;

  bool GetNetworkNocView(TNameValueList& kinds, TNameValueList& rows, TNameValueList& counters,
                         const TString& operatorLogin, bool ownObjectsOnly,
                         TString& error) override;
  bool GetObjectNocView(TNameValueList& kinds, TNameValueList& rows, TNameValueList& counters,
                        const TString& operatorLogin, bool ownObjectsOnly,
                        TString& error) override;
  bool ReadNocView(bool perObject, TNocView& view, const TString& operatorLogin,
                   bool ownObjectsOnly, TString& error) override;

  void GetLogEntryText(TPtrArray<TString>& times, TPtrArray<TString>& sources,
                       TPtrArray<TString>& messages, TPtrArray<int32_t>& groupIds,
                       const TString& operatorLogin, int maximum, int kind) override;
  bool SearchLog(const TString& from, const TString& to, const TString& text,
                 const TString& operatorLogin, bool ownObjectsOnly, TPtrArray<TString>& times,
                 TPtrArray<TString>& sources, TPtrArray<TString>& messages,
                 size_t& matchCount) override;
  // Objects first (right 0x40), then agents (right 0x1000), each through the manager's own
  // removal, so no tree or report graph keeps naming what went; with `ownObjectsOnly` only
  // records of the operator's groups. Unknown ids and items are skipped.
  bool DeleteObjectsAndAgents(const TString& objectIds, const TString& agents,
                              const TString& operatorLogin, uint32_t access, bool ownObjectsOnly,
                              TString& error) override;
  bool ImportObjects(const TString& text, TString& error) override;
  static constexpr const char* kAgentDeleted = "Agent has been deleted";
  static constexpr const char* kTreeDeleted = "Dependency tree has been deleted";
  static constexpr const char* kAgentInTree = "Agent %s is already in a dependency tree";
  // A switched-off agent is never tested, so it is not asked to be: kAgentSwitchedOff.
  static constexpr const char* kAgentSwitchedOff =
      "The agent is switched off: switch it on to test it";
  bool TestAgentNow(uint32_t objectId, uint32_t agentId, TString& error) override;
  bool CancelAutoscan() override;
  IAgentContext* GetEnumerationContext() override;
  static constexpr const char* kAutoscanRunning = "Autoscan already running";
  static constexpr const char* kAgentAutoscanFailed = "Agent autoscan failed";
  bool StartObjectAutoscan(TString& error, uint32_t networkId, const TString& subnet,
                           const TString& kinds, int32_t firstHost, int32_t lastHost) override;
  bool GetAutoscanSettings(int& progress, TString& target, TString& log,
                           TString& error) override;
  bool StartAgentAutoscan(uint32_t objectId, TString& error) override;
  int GetAgentAutoscanStatus(uint32_t objectId, int unused, TString& log,
                             TString& error) override;
  bool StartAgentAutoscanIfIdle(uint32_t objectId, int& count, TString& log, TString& error,
                                int unused) override;
  bool CreateDependencyTree(const TNameValueList& form, uint32_t unused,
                            TString& error) override;
  bool GetSystemSwitches(bool& testingOff, bool& actionsOff, bool& shuttingDown,
                         bool& statisticsOff) override;
  bool GetAgentGraphs(uint32_t objectId, uint32_t agentId,
                      TPtrArray<std::vector<uint8_t>>& images, TPtrArray<uint32_t>& sizes,
                      TNameValueList& records, TString& error) override;
  bool AddAgentStatisticsFields(uint32_t objectId, uint32_t agentId, TPropertyPageList* pages,
                                TString& error) override;

  static constexpr const char* kNoClass = "Failed to create object";
  static constexpr const char* kInvalidClass = "Invalid plugin classname";
  static constexpr const char* kPluginDeleted = "Plugin has been deleted";
  bool GetAgentTypeList(TNameValueList& result, int mode, TString& error) override;
  int GetAgent(uint32_t objectId, uint32_t agentId, TNameValueList& result,
               TString& error) override;
  int GetNewAgentProperties(uint32_t objectId, const TString& className, TNameValueList& result,
                            TString& error) override;
  int GetAgentStatisticsFields(uint32_t objectId, uint32_t agentId, TPropertyPageList* pages,
                               TString& error) override;
  int GetNewAgentStatisticsFields(uint32_t objectId, const TString& className,
                                  TPropertyPageList* pages, TString& error) override;
  bool ParseAgentCommonProperties(uint32_t objectId, uint32_t agentId,
                                  const TPropertyRecord& form, TString& error) override;
  bool ParseNewAgentCommonProperties(uint32_t objectId, const TString& className,
                                     const TPropertyRecord& form, TString& error) override;
  bool ParseAgentProperties(uint32_t objectId, uint32_t agentId, const TPropertyRecord& form,
                            TString& error) override;
  bool ParseNewAgentProperties(uint32_t objectId, const TString& className,
                               const TPropertyRecord& form, TString& error) override;
  int32_t CreateAgent(uint32_t objectId, int32_t agentId, const TString& className,
                      const TPropertyRecord& form, TString& error) override;
  bool AddAgents(uint32_t objectId, uint32_t& lastAgentId, const TPtrArray<TString>& classNames,
                 TString& error) override;
  bool ActivateAgent(uint32_t objectId, uint32_t agentId, TString& error) override;
  bool DeleteAgent(uint32_t objectId, uint32_t agentId, TString& error) override;
  bool AcknowledgeAlarm(uint32_t objectId, uint32_t agentId, const TString& message,
                        const TString& operatorLogin, uint32_t channels,
                        TString& error) override;
  void GetAlarmAcknowledgeInfo(uint32_t objectId, uint32_t agentId,
                               const TString& operatorLogin, TString& message) override;

  // The pair name GetAgentList sorts by for a sort column ("name" for unknown columns), and
  // whether it compares as a number.
  static const char* GetSortColumnName(int sortColumn, bool& numeric);

  // How long the last list operation held the model lock (a figure for the benchmarks: the
  // tick, the tests and the settings save wait that long for it as writers).
  std::chrono::microseconds GetLastModelLockHold() const {
    return std::chrono::microseconds(m_lastModelLockHold.load());
  }

 private:
  // Stores, when it goes, how long the model lock has been held since it was made.
  class THoldTimer {
   public:
    explicit THoldTimer(std::atomic<int64_t>& out)
        : m_out(out), m_start(std::chrono::steady_clock::now()) {}
    ~THoldTimer() {
      m_out.store(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - m_start)
                      .count());
    }
    THoldTimer(const THoldTimer&) = delete;
    THoldTimer& operator=(const THoldTimer&) = delete;

   private:
    std::atomic<int64_t>& m_out;
    const std::chrono::steady_clock::time_point m_start;
  };

  // Takes `model` (the caller names the mode) within the time-out and finds a record with
  // `find`; `model` keeps the lock for the caller's use of it. Null with kLocked, or with
  // `deleted` when no record has the id, in `error`.
  template <typename TFind>
  auto LockAndFind(TListLocks& model, TFind find, const char* deleted, TString& error)
      -> decltype(find()) {
    if (!model.Lock(m_lockTimeoutMs)) {
      error = kLocked;
      return {};
    }
    auto record = find();
    if (!record) error = deleted;
    return record;
  }
  // The object (borrowed while `model` is held) or the network with the id.
  TTavrixObject* LockAndFindObject(TListLocks& model, uint32_t objectId, TString& error);
  TRefPtr<TNetwork> LockAndFindNetwork(TListLocks& model, uint32_t networkId, TString& error);

  // The ids of the operator's groups and the id and name of every group, copied under the
  // operators' and groups' locks. False with kNoUserInformation.
  bool CollectGroups(const TString& operatorLogin, std::vector<uint32_t>& ownIds,
                     std::vector<std::pair<uint32_t, TString>>* all, TString& error);

  // Why the network may not be removed (the caller holds the model lock); null when it may.
  const char* RefuseNetworkDelete(uint32_t networkId) const;

  // The object's agent with the id, found under the object's own lock (reader): null with
  // kObjectDeleted, kAgentDeleted or kLocked in `error`.
  TRefPtr<TTavrixPlugin> FindAgentOfObject(uint32_t objectId, uint32_t agentId, TString& error);

  // A new agent of the agent class with exactly that name, with the manager as its context;
  // null when no agent class has the name.
  TRefPtr<TTavrixPlugin> MakeAgentOfClass(const TString& className);
  // Runs `check(object, agent)` on the stored agent under the model and object locks
  // (readers); false with the failure in `error` (or what `check` gave).
  template <typename TCheck>
  bool CheckStoredAgent(uint32_t objectId, uint32_t agentId, TString& error, TCheck check);
  // Runs `check` on a scratch agent of the class (not bound to the object) under the model
  // lock; false with "Invalid plugin classname" for an unknown class.
  template <typename TCheck>
  bool CheckNewAgent(uint32_t objectId, const TString& className, TString& error,
                     TCheck check);

  // Both NOC views as lists, made from ReadNocView; `perObject` picks the object view.
  bool GetNocView(bool perObject, TNameValueList& kinds, TNameValueList& rows,
                  TNameValueList& counters, const TString& operatorLogin, bool ownObjectsOnly,
                  TString& error);

  // The objects the operator may see and their agents, each object's agents copied under its
  // lock, and the sort column's pair (TListedAgents is the module's own, in its source).
  struct TListedAgents;
  bool CollectListedAgents(const TString& operatorLogin, bool ownObjectsOnly, int sortColumn,
                           TListedAgents& listed, TString& error);

  // The ids of the operator's groups (see GetOperatorGroupsOfUser).
  bool CollectGroupIds(const TString& operatorLogin, std::vector<uint32_t>& ids,
                       TString& error);

  IPageContext& m_context;
  const uint32_t m_lockTimeoutMs;
  std::atomic<int64_t> m_lastModelLockHold{0};  // microseconds
};

}  // namespace ov
