// TModel: the five model stores (objects and networks, operators and groups, action lists,
// dependency trees, reports and templates) and the operations that read or change several of
// them at once: deletes with their cascades, the repairs, the default administrator and the
// access questions. Owned by the manager (and by the page modules' fake context); every lock
// is taken from the one list-lock set it is given, in the documented order. Thread-safe as far
// as each operation's comment says which locks the caller holds.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "core/TActionListStore.h"
#include "core/TDependencyTreeStore.h"
#include "core/TListLocks.h"
#include "core/TObjectStore.h"
#include "core/TOperatorStore.h"
#include "core/TReportStore.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"

namespace ov {

class IAgentContext;
class IScheduler;
class TOperator;
class TTavrixObject;
class TTavrixPlugin;

class TModel {
 public:
  // The usual time-out of the list locks for data operations.
  static constexpr uint32_t kLockTimeoutMs = 9000;
  // The file whose keys "user" and "pass" name the first administrator.
  static constexpr const char* kFirstAdminFile = "jelm.dat";

  // `context` logs, names the root folder, the init.cfg values, the clock and the statistics
  // database, and is what an object added without a context gets; `settingsChanged` marks the
  // settings as changed (the operator store's own changes). Both outlive the model.
  TModel(TListLocks::TSet& locks, IAgentContext& context,
         TOperatorStore::TSettingsChanged settingsChanged);
  TModel(const TModel&) = delete;
  TModel& operator=(const TModel&) = delete;

  // The scheduler whose references the deletes and ValidateScheduledTests repair; null (the
  // start) for none. REQUIRES: set before any other thread uses the model.
  void SetScheduler(IScheduler* scheduler) { m_scheduler = scheduler; }

  TListLocks::TSet& GetListLocks() { return m_locks; }
  TObjectStore& GetObjectStore() { return m_objectStore; }
  const TObjectStore& GetObjectStore() const { return m_objectStore; }
  TOperatorStore& GetOperatorStore() { return m_operatorStore; }
  const TOperatorStore& GetOperatorStore() const { return m_operatorStore; }
  TActionListStore& GetActionListStore() { return m_actionListStore; }
  const TActionListStore& GetActionListStore() const { return m_actionListStore; }
  TDependencyTreeStore& GetDependencyTreeStore() { return m_dependencyTreeStore; }
  const TDependencyTreeStore& GetDependencyTreeStore() const { return m_dependencyTreeStore; }
  TReportStore& GetReportStore() { return m_reportStore; }
  const TReportStore& GetReportStore() const { return m_reportStore; }

  // The agent's owning object; null for an agent outside the model (probes, tests).
  static TRefPtr<TTavrixObject> OwningObject(const TTavrixPlugin& agent);

  // ---- Networks, objects and agents (TModel.cpp) ----
  // Deletes the object with its agents and every reference to them (caller: objects lock as
  // a writer). Logs "Object %s deleted".
  void RemoveObject(uint32_t id);
  // Deletes one agent of the object and its references: its nodes in the dependency trees and
  // its report inputs. Takes the dependency-trees, objects and reports locks (writers) and the
  // object's own lock, 9000 ms each; a lock not had is logged and removes nothing. False when
  // nothing was removed. REQUIRES: the caller holds none of the list locks.
  bool RemoveAgent(uint32_t objectId, uint32_t agentId);
  // Start-up: the stored statistics series get the gap, stop and start markers of a restart.
  // Takes the objects lock and each object's lock (readers, 9000 ms) itself.
  void MarkStatisticsRestart();

  // ---- Action lists, reports and report templates (TModel.cpp, TModelReports.cpp) ----
  // Logs "Action list %s deleted", removes the list and repairs the references to it
  // (ValidateAlarmActions). Caller: action-lists and objects locks as a writer.
  void DeleteActionList(uint32_t id);
  // Repairs after start-up and deletes: a default action list exists; objects and agents name
  // only existing lists (an object without one gets GetDefaultActionList's). Caller:
  // action-lists and objects locks as a writer; takes each object's own lock (writer, 9000 ms;
  // an object whose lock is not had is left as it is).
  void ValidateAlarmActions();
  // Removes the template, then runs ValidateReportTemplates (a default template exists again,
  // reports of a missing template get the default). Caller: reports lock as a writer.
  void DeleteReportTemplate(uint32_t id);
  // A default report template exists; reports name an existing template (the default one, or
  // the first when the default is gone); graph inputs carry their agent's object id. Caller:
  // reports lock as a writer; takes the objects lock as a reader (9000 ms) for the inputs.
  void ValidateReportTemplates();

  // ---- Dependency trees and scheduled tests (TModelTrees.cpp) ----
  // The trees lock and the objects lock held for writing. Clears the in-tree flag of every
  // agent of the tree (also of one that another tree holds too), logs "Dependency tree %s
  // deleted", asks the tree's thread to end and removes the tree. Nothing when no tree has
  // the id.
  void DeleteDependencyTree(uint32_t id);
  // The trees lock and the objects lock held for writing. A node whose agent no longer exists
  // gets agent id 0; every other node's agent is marked as tested by a tree and the node
  // learns its object; an agent held by several trees stays only in the first of them in
  // list order ("Removed duplicate agent in dependency tree %s" for each tree it leaves).
  void ValidateDependencyTrees();
  // Takes the scheduler, operator-groups, operators and objects locks (writers, 9000 ms each,
  // nothing when one is not had): the scheduler drops ids of records that no longer exist,
  // and the agent named by every scheduled agent-test event is left to the scheduler.
  void ValidateScheduledTests();

  // ---- Operators and operator groups (TModelOperators.cpp) ----
  // REQUIRES: the operators and the operator-groups lock held as a writer, the objects and
  // dependency-trees locks not held. Removes the operator from the list, from every group and
  // from the scheduler's schedules and events, then validates the groups.
  void DeleteOperator(uint32_t id);
  // REQUIRES: the operator-groups lock held as a writer, the objects and dependency-trees
  // locks not held. Removes the group, clears it from the scheduler's events and validates
  // the groups (a new default group and administrator when the default group went).
  void DeleteOperatorGroup(uint32_t id);
  // REQUIRES: the operator-groups lock held as a writer, the operators lock not held.
  // Creates the group "Admin" with the default administrator (login and password from
  // jelm.dat, else "Admin" and the init.cfg setting admin_password) and makes it the default
  // group. Takes the operators lock (writer, 9000 ms); nothing happens without it.
  void CreateDefaultAdministrator();
  // REQUIRES: the operator-groups and objects locks held as a writer, the dependency-trees
  // lock held, the operators lock not held (start-up). Makes sure the default group exists
  // and that every object names an existing group.
  void ValidateGroup();

  // ---- Access questions of the web server; each takes its own locks (readers, 9000 ms
  // each, one after the other: objects, operators, operator groups) and answers false when
  // one is not had. REQUIRES: the caller holds none of those locks.
  // True when a group that holds the operator with this login is the group of the agent's
  // object.
  bool UserMayAccessAgent(uint32_t agentId, const char* login);
  // True when the operator with this login and the operator with the id are members of one
  // group; false when either is missing.
  bool OperatorsShareGroup(const char* login, uint32_t operatorId);
  // Appends (referenced) every agent of every object whose group holds the operator, objects
  // in list order; an object whose own lock is not had within 9000 ms is left out. False when
  // a list lock is not had or the operator does not exist.
  bool GetAgentsOfOperator(const char* login, TPtrArray<TRefPtr<TTavrixPlugin>>& agents);
  // Adds the id of every object whose group holds the operator (an own-objects operator's
  // log lines). False when a list lock is not had or the operator does not exist.
  bool GetObjectIdsOfOperator(const char* login, std::set<int32_t>& objectIds);
  // Appends (referenced) the operator with this login, then, for every group that holds it,
  // every other member of that group (once per shared group). False when a list lock is not
  // had or the operator does not exist.
  bool GetOperatorsSharingGroups(const char* login, TPtrArray<TRefPtr<TOperator>>& operators);

 private:
  // The two steps of ValidateGroup: the default group (with the operators lock taken unless
  // the caller holds it), then every object's group and dependency-tree flags (objects lock
  // held as a writer, dependency-trees lock held).
  void EnsureDefaultOperatorGroup(bool operatorsLockHeld);
  void RepairObjectGroups();
  // After a delete: both steps, taking the objects and dependency-trees locks (9000 ms) for
  // the second.
  void ValidateGroupAfterDelete(bool operatorsLockHeld);
  void CreateDefaultAdministratorWith(bool operatorsLockHeld);
  // The id of the operator with the login, looked up under the operators' read lock; false
  // when the lock times out or no operator has that login.
  bool OperatorIdOfLogin(const char* login, uint32_t& operatorId);
  // The ids of the groups that hold the operator with the login (operators and groups read
  // locks, 9000 ms each); false on a time-out or an unknown login.
  bool GroupIdsOfLogin(const char* login, TPtrArray<uint32_t>& groupIds);
  // Calls `visit` for every object whose group holds the operator, in list order, under the
  // objects read lock; false when a list lock is not had or the operator does not exist.
  bool VisitObjectsOfOperator(const char* login,
                              const std::function<void(TTavrixObject&)>& visit);
  // Seconds since 1970 on the context's clock.
  int64_t NowSeconds() const;

  TListLocks::TSet& m_locks;
  IAgentContext& m_context;
  IScheduler* m_scheduler = nullptr;
  // In the order the manager held them (destroyed in reverse: objects first).
  TActionListStore m_actionListStore{m_locks};
  TReportStore m_reportStore{m_locks};
  TDependencyTreeStore m_dependencyTreeStore{m_locks};
  TOperatorStore m_operatorStore;
  TObjectStore m_objectStore{m_locks, m_context};
};

}  // namespace ov
