// TObjectPages: the page base of the module that serves the first path words "object",
// "agent", "network" and "index". Its pages never touch the model: every read or change goes
// through one of the virtual data operations below, which TObjectModule overrides (the bodies
// here answer false or 0 and do nothing). Besides them it holds what every page of the module
// shares: the access and parameter checks and the own-objects check on records addressed by
// id. No state of its own; called from many connection threads at once.
#pragma once

#include <chrono>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ITipList.h"
#include "core/TAgentValueSet.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TNameValueList.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "web/TWebModule.h"
#include "web/WebPageHelpers.h"

namespace ov {

class IAgentContext;
class THttpSession;
class TPropertyPageList;
class TTemplateParams;

class TObjectPages : public TWebModule {
 public:
  static constexpr const char* kNoAccess = kNoAccessMessage;

  TObjectPages() = default;
  ~TObjectPages() override = default;
  TObjectPages(const TObjectPages&) = delete;
  TObjectPages& operator=(const TObjectPages&) = delete;

  // The module's dispatcher: the module word ("object", "agent", "network", "index") and the
  // command word pick exactly one page (exact, case-sensitive words). A word it does not serve
  // is left unanswered, so the server answers 404; a page that answered nothing (a missing id
  // or form field) gets 400. Besides calling the page it answers the Cancel buttons of the
  // forms and turns the results of the store and delete pages into redirects to "lasturl".
  void Dispatch(THttpServer& server, std::string_view moduleWord, THttpConnection& connection,
                THttpRequest& request, std::string_view commandWord) override;
  // The same for the quick login of a checked operator: the list and NOC pages receive his
  // name and the quick-login flag (through Dispatch they get an empty name and false).
  void DispatchQuickLogin(THttpServer& server, std::string_view moduleWord,
                          THttpConnection& connection, THttpRequest& request,
                          std::string_view commandWord, const TString& operatorName) override;
  // The import page takes the one upload of the module.
  bool TakesUploads(std::string_view moduleWord, std::string_view commandWord) const override {
    return moduleWord == "object" && commandWord == "doimport";
  }
  // True when the command word is exactly `text`.
  static bool IsCommand(std::string_view commandWord, std::string_view text) {
    return commandWord == text;
  }

  // ---- Pages ----
  // Each page answers the request itself (a template, the message page, a redirect or a
  // status). The bodies here answer 404: a page this base does not serve does not exist. They
  // are virtual so that a test can stand in for any page behind the real dispatcher.
  // Where the dispatcher uses a result it says so: the store and delete pages answer false
  // (AgentStorePage 2) after a successful change, and the dispatcher redirects to "lasturl";
  // true (1) when they answered themselves. `error` is empty when a form is shown fresh.
  // The list and NOC pages take the quick-login operator and flag.
  virtual void ObjectListPage(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request);
  virtual void CreateDepPage(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request, const TString& error);
  virtual void CreateDependencyPage(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request);
  virtual void ObjectCancelAutoscan(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request);
  virtual void ObjectImportPage(THttpServer& server, THttpConnection& connection,
                                THttpRequest& request);
  virtual void ObjectDoImportPage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request);
  virtual void ObjectNocPage(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request, const TString& operatorName,
                             bool quickLogin);
  virtual void Enum1Page(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  virtual void Enumerate2Page(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request);
  virtual void Enumerate3Page(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request);
  virtual void ObjectEditPage(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request, const TString& error);
  virtual bool ObjectDeletePage(THttpServer& server, THttpConnection& connection,
                                THttpRequest& request);
  virtual void ObjectActivatePage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request);
  virtual void ObjectAutoscanFirst(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request);
  virtual void ObjectAutoscanStart(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request);
  virtual void ObjectAutoscanStatus(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request);
  virtual void ObjectInfoPage(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request);
  virtual void ObjectConfirmRemove(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request);
  // The check of a posted object form: false with the message when it cannot be stored.
  // Answers nothing itself (true here: the store page decides).
  virtual bool ValidateObjectForm(const THttpRequest& request, TString& message);
  virtual bool ObjectStore(THttpServer& server, THttpConnection& connection,
                           THttpRequest& request);
  virtual void ObjectAgents(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request);

  virtual void AgentList(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                         const TString& operatorName, bool quickLogin);
  virtual void AgentUptimeList(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request, const TString& operatorName,
                               bool quickLogin);
  virtual void AgentActivatePage(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request);
  virtual void AgentDumpGraphPage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request);
  virtual void AgentTestNowPage(THttpServer& server, THttpConnection& connection,
                                THttpRequest& request);
  virtual void AgentMiniList(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);
  virtual void AgentTypeList(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request, const TString& operatorName,
                             bool quickLogin);
  virtual void SetAgentTypeNodeState(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request, bool hide);
  virtual void AgentNewPage(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request);
  virtual void AddAgentsPage(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);
  virtual void AgentAckPage(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request);
  virtual void AgentAlarmAckPage(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request);
  virtual void AgentInfoPage(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);
  virtual void AgentConfirmRemove(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request);
  virtual bool AgentDelete(THttpServer& server, THttpConnection& connection,
                           THttpRequest& request);
  virtual void AgentEditPage(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);
  virtual void AgentAutoscanFirst(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request);
  virtual void AgentAutoscanStart(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request);
  virtual void AgentAutoscanStatus(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request);
  // 2 after a successful store, 1 after answering itself, 0 after showing the form again.
  virtual int AgentStorePage(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);

  // The home page "index.xsi": uptime, agents in alarm or failed state, what is switched off,
  // the operator's ten newest log lines, the tip of the day and the administrator's switches.
  // Each section is read on its own; one whose data operation fails is left out.
  virtual void IndexHome(THttpServer& server, THttpConnection& connection, THttpRequest& request);
  // Adds "l1" (the agents in alarm or failed state the operator may see, switched-off ones
  // too) and, with rows, "AGENTS_IN_ALARMSTATE"; false (nothing added) when the query fails.
  bool AddAlarmAgentList(TTemplateLoopRow& variables, const TString& operatorLogin,
                         bool ownObjectsOnly);
  // What the home page and the log search start with: the session's login and own-objects
  // flag, and "$USERNAME"; the session, or null after sending the login page without one.
  static TRefPtr<THttpSession> ReadHomeSession(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request, TString& login, bool& ownObjectsOnly,
                              TTemplateParams& variables);
  virtual void IndexLogSearch(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request);
  // The period of the log search's option, from `now` (seconds since 1970) in local time, as
  // "YYYY-MM-DD HH:MM:SS": 1 and 5 today, 2 this week (Monday to Sunday), 3 this month, 4 this
  // year, each from 00:00:00 to 23:59:59; any other option the zero date (30 December 1899)
  // for both ends, in which nothing lies.
  static void LogSearchPeriod(int option, int64_t now, TString& from, TString& to);

  virtual void NetworkListPage(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request, const TString& operatorName,
                               bool quickLogin);
  virtual void NetworkNocPage(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request, const TString& operatorName,
                              bool quickLogin);
  virtual void NetworkInfoPage(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request);
  virtual void NetworkByAgentPage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request);
  virtual void NetworkConfirmRemovePage(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request);
  // Opens or folds a node of the session's node-state set `stateSet` for a session with one
  // of `rights`, then returns to `returnUrl`.
  virtual void NetworkNodeShowHidePage(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request, bool hide, int stateSet,
                                       uint32_t rights, std::string_view returnUrl);
  virtual void NetworkActivatePage(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request);
  virtual void NetworkDeletePage(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request);
  virtual void NetworkNewPage(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request, const TString& error);
  virtual void NetworkEditPage(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request, const TString& error);
  // The check of a posted network form, as ValidateObjectForm.
  virtual bool ValidateNetworkForm(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request, TString& error);
  virtual bool NetworkStorePage(THttpServer& server, THttpConnection& connection,
                                THttpRequest& request);

  // The kind-specific part of the agent form: the loop lSpecific, one row per property page
  // (specific_header, BIG_SEPARATOR), each with lSpecificProp, one row per control or per
  // compact group (specHeader, specDescription, specInput or USE_DUALCOLUMN with specSpecial).
  // Every value is escaped; the controls enter as markup. With a request, text and
  // multi-line controls show the posted text, check boxes the posted tick or the stored one;
  // a password control never shows what was posted.
  // Fields that offer the enumeration window carry its link (off: none, for a build whose
  // window is not served; a link must never lead to a page that answers 404).
  static constexpr bool kEnumerationWindowServed = true;
  static void AddAgentPropertyForm(TTemplateLoopRow& variables, const TPropertyPageList& pages,
                                   uint32_t objectId, int32_t agentId,
                                   const THttpRequest* request,
                                   bool enumerationLinks = kEnumerationWindowServed);
  // ---- Data operations (TObjectModule gives the bodies) ----
  // Every operation leaves its failure as text in `error` and leaves it alone on success.
  // Object and agent names of the agents with these ids: one row per agent found (object_id,
  // object_name, agent_id, agent_name), object by object in list order.
  virtual bool GetObjectAgentList(const TPtrArray<uint32_t>& agentIds, TNameValueList& result,
                                  TString& error);
  // Every agent the operator may see with its template values; `statusMask` 0 lists all,
  // else 0x1 alarm, 0x4 failed, 0x2 switched off. `sortColumn` -1 keeps the model's order.
  virtual bool GetAgentList(TNameValueList& result, uint32_t statusMask,
                            const TString& operatorLogin, bool ownObjectsOnly, int sortColumn,
                            bool group, TString& error);
  // The same with only the agent values a page reads (and the sort column): a list row reads
  // a dozen of the agent's sixty values.
  virtual bool GetAgentListValues(TNameValueList& result, uint32_t statusMask,
                                  const TString& operatorLogin, bool ownObjectsOnly,
                                  int sortColumn, bool group, const TAgentValueSet& values,
                                  TString& error);
  // The agents of GetAgentListValues, listed and in its order, for a page that makes its rows
  // while it renders: each agent is kept as a handle only, and FillRow reads its values (those
  // asked for) under its own lock when its row is made, so a list of 10,000 agents holds one
  // row's values at a time instead of all of them.
  class TAgentRows {
   public:
    virtual ~TAgentRows() = default;
    virtual int GetCount() const = 0;
    // Appends the pairs of row `index` (0 <= index < GetCount()) to `record`, as
    // GetAgentListValues gives them; an agent held elsewhere past the time-out lacks the
    // values only the agent gives.
    virtual void FillRow(int index, TPropertyRecord& record) const = 0;
    // Row `index` as typed values instead of named pairs, for the agent list page, which
    // writes them straight into its rows; `row` is kept from one row to the next.
    struct TListRow {
      // False for an agent held elsewhere past the time-out: `agent` is then empty and the
      // row shows what FillRow gives without the agent's own values.
      bool agentRead = false;
      TTavrixPlugin::TListValues agent;
      std::string_view objectName;  // the host's name, kept by the rows
      int objectId = 0;
      int objectNetworkId = 0;
      bool objectNetworkActive = false;
      bool objectMaintenance = false;
      bool objectActive = false;
    };
    virtual void FillListRow(int index, TListRow& row) const = 0;
  };
  virtual bool GetAgentListRows(std::unique_ptr<TAgentRows>& rows, uint32_t statusMask,
                                const TString& operatorLogin, bool ownObjectsOnly,
                                int sortColumn, bool group, const TAgentValueSet& values,
                                TString& error);
  // The agents of one object (not those being edited), in status order, with the agent
  // values a page reads (and the name and status the order needs).
  virtual bool GetAgentStatusList(uint32_t objectId, TNameValueList& result,
                                  const TAgentValueSet& values, TString& error);
  // The agent kinds with the agents the operator may see and a status per kind. A kind whose
  // type id `showAgents` refuses (a folded node) gets no agent rows, only its summary
  // ("agents_worst", "agents_alldeactivated"); without the function every kind lists them.
  virtual bool GetAgentsByType(TNameValueList& result, const TString& operatorLogin,
                               bool ownObjectsOnly, TString& error,
                               const std::function<bool(int)>& showAgents = {});
  // Handed on to the settings module.
  virtual bool GetDependencyTreeList(TNameValueList& result, int mode, TString& error);
  virtual bool GetActionLists(TNameValueList& result, int mode, TString& error);
  virtual bool GetActionList(uint32_t listId, TNameValueList& result, TString& error);
  // Handed on to the operator module.
  virtual bool GetOperatorGroup(uint32_t groupId, TNameValueList& result, TString& error);
  // When the manager started, in seconds since the epoch (0 here).
  virtual int64_t GetStartTime();
  // The manager's time now, in seconds since the epoch (the system's here).
  virtual int64_t GetCurrentTime();
  // A tip of the day from the manager's list; false without one (always here).
  virtual bool GetTipOfTheDay(TTip& tip);
  // How long a page waits for a session's node-state list (the module's lock time-out).
  virtual std::chrono::milliseconds GetNodeStateTimeout() const;
  // True when the object lies in one of the operator's groups; false with the reason in
  // `error` (an empty text: the object is another group's).
  virtual bool IsObjectOfOperator(uint32_t objectId, const TString& operatorLogin,
                                  TString& error);

  // Objects. One record per object the operator may see (objectname, maintenance,
  // objecttarget, alarmgroup, objectdescription, objectid, actionlist, restartactionlist,
  // active, networkid, groupname while that group exists, objectstatus from the active agents,
  // networkname, networkactive). `sortColumn` -1 keeps the model's order; 0 objectname,
  // 1 objecttarget, 2 alarmgroup, 3 networkname (others objectname), alarm first with `group`.
  // `filter` 1 lists the switched-off objects only, 2 the templates only. 0 on success, -1
  // on failure ("Failed to find user information" for a login that names nobody).
  virtual int GetObjectList(TNameValueList& result, const TString& operatorLogin,
                            bool ownObjectsOnly, int sortColumn, TString& error, int filter,
                            int group);
  // One object of GetObjectList as plain values: its record's pairs, with `hasGroupName`
  // telling whether its group exists (the record then has "groupname").
  struct TObjectListRow {
    TString name;
    TString target;
    TString description;
    TString networkName;
    TString groupName;
    uint32_t id = 0;
    uint32_t groupId = 0;
    uint32_t alarmListId = 0;
    uint32_t restartListId = 0;
    uint32_t networkId = 0;
    int status = 1;
    bool maintenance = false;
    bool active = false;
    bool networkActive = false;
    bool hasGroupName = false;
  };
  // The objects of GetObjectList (same arguments, same rows in the same order) as plain rows:
  // the list page reads its values without name look-ups in records or numbers made texts
  // and read back.
  virtual int GetObjectRows(std::vector<TObjectListRow>& rows, const TString& operatorLogin,
                            bool ownObjectsOnly, int sortColumn, TString& error, int filter,
                            int group);
  // The object's values as pairs and, as records (report_name, report_description,
  // report_id), the reports that chart it; 0 on success, 1 on failure.
  virtual int GetObject(TNameValueList& result, uint32_t objectId, TString& error);
  // One record per operator group (groupname, groupid, isdefault); with `ownObjectsOnly`
  // only the groups that contain the operator.
  virtual bool GetOperatorGroupList(TNameValueList& result, const TString& operatorLogin,
                                    bool ownObjectsOnly, TString& error);
  // Creates (id -1; empty, or copied from the object `copyFromId` names) or changes an
  // object; an empty MAC address is looked up for the destination. With `ownObjectsOnly`
  // only a group of the operator, and only a template of such a group, are accepted. 0 on
  // success, 1 on failure.
  virtual int StoreObject(int32_t objectId, uint32_t groupId, const TString& name,
                          const TString& destination, const TString& description,
                          uint32_t alarmListId, uint32_t restartListId,
                          const TString& macAddress, bool active, uint32_t networkId,
                          bool isTemplate, uint32_t copyFromId, const TString& operatorLogin,
                          bool ownObjectsOnly, TString& error);
  // Removes the object with its agents (an unknown id changes nothing).
  virtual bool DeleteObject(uint32_t objectId, TString& error);
  // Switches the object off (its charts get a gap) or on again.
  virtual bool ActivateObject(uint32_t objectId, TString& error);
  virtual int GetObjectName(uint32_t objectId, TString& name, TString& error);
  // One record per object (objectname, objectdescription, objectid), templates included.
  virtual bool GetObjectDescriptionList(TNameValueList& result, TString& error);

  // Networks. The value set of one network (GetNetwork, GetNetworkInfo) holds network_name,
  // network_description, network_id, network_default, network_active and the nine
  // network_customer_* texts. Every sorted level puts alarm (3) first, then failed (2), then
  // the rest, each by name ignoring case.
  // Creates (id -1) or changes a network; `makeDefault` makes it the default network.
  virtual bool StoreNetwork(int32_t networkId, const TString& name, const TString& description,
                            bool active, bool makeDefault, const TString& customerName,
                            const TString& address1, const TString& address2,
                            const TString& phone, const TString& fax, const TString& contact,
                            const TString& contactEmail, const TString& contactCell,
                            const TString& additional, TString& error);
  // One record per network (network_id, network_name, network_description, network_active,
  // network_default) in list order; mode 1 lists only the switched-off ones.
  virtual bool GetNetworkList(TNameValueList& result, int unused, TString& error, int mode);
  // The network's value set and network_status as pairs, its objects (those of the
  // operator's groups with `ownObjectsOnly`) as records; every agent counts for a status.
  virtual bool GetNetworkInfo(TNameValueList& result, const TString& operatorLogin,
                              bool ownObjectsOnly, uint32_t networkId, TString& error);
  virtual bool GetNetwork(TNameValueList& result, uint32_t networkId, TString& error);
  // False with the reason when the network is unknown, the last one or the default one.
  virtual bool CanDeleteNetwork(uint32_t networkId, TString& error);
  // Switches the network off (its objects' charts get a gap) or on again.
  virtual bool ActivateNetwork(uint32_t networkId, TString& error);
  // Removes the network (refused as CanDeleteNetwork refuses); its objects move to the
  // default network.
  virtual bool DeleteNetwork(uint32_t networkId, TString& error);
  // The tree networks > objects > agents; only active agents count for a status. A network or
  // object whose id `isOpen` refuses (a folded node) gets no child rows, only its summary
  // ("objects_count", "agents_count" and the status); without the function all are open.
  virtual bool GetNetworkObjectList(TNameValueList& result, const TString& operatorLogin,
                                    bool ownObjectsOnly, int unused1, TString& error,
                                    int unused2,
                                    const std::function<bool(uint32_t)>& isOpen = {});
  // The tree agent kinds > networks > agents; only active agents count for a status.
  virtual bool GetNetworksByAgentType(TNameValueList& result, const TString& operatorLogin,
                                      bool ownObjectsOnly, int unused1, TString& error,
                                      int unused2);

  // The NOC views, one row per network or per host. `kinds` gets a record per agent kind
  // (shortname, texticon) in registry order; `counters` the pairs noc_activeop,
  // noc_scheduledop, noc_deactobj, noc_deactnet, noc_deactag and noc_status (the worst row
  // status, 1 without rows); `rows` a record per row (network_name, network_disabled,
  // network_status; or object_name, object_disabled, network_disabled, object_status) with a
  // child per kind (type_name, type_status, type_alldeactivated, type_hasdeactivated), alarm
  // rows first, then failed ones, each by name ignoring case. Every agent counts, switched
  // off or not. A failure may leave the counters that were already added.
  virtual bool GetNetworkNocView(TNameValueList& kinds, TNameValueList& rows,
                                 TNameValueList& counters, const TString& operatorLogin,
                                 bool ownObjectsOnly, TString& error);
  virtual bool GetObjectNocView(TNameValueList& kinds, TNameValueList& rows,
                                TNameValueList& counters, const TString& operatorLogin,
                                bool ownObjectsOnly, TString& error);

  // The NOC view in the form the page walks: the kinds and counters as above, and per row
  // only its name, its flags and a cell for each kind the row has (in column order), in the
  // rows' order above. At 50,000 hosts a record with a child per cell was most of the
  // page's memory and time.
  struct TNocCell {
    int kind = 0;  // the column: an index into the kinds
    int status = 0;
    bool allDeactivated = false;
    bool hasDeactivated = false;
  };
  struct TNocRow {
    TString name;
    bool objectDisabled = false;  // the network view: the network's flag
    bool networkDisabled = false;
    std::vector<TNocCell> cells;
  };
  struct TNocView {
    TNameValueList kinds;
    TNameValueList counters;
    std::vector<TNocRow> rows;
  };
  // The object view (`perObject`) or the network view. Here: read through GetObjectNocView
  // or GetNetworkNocView (NocViewFromLists); the object module builds it directly.
  virtual bool ReadNocView(bool perObject, TNocView& view, const TString& operatorLogin,
                           bool ownObjectsOnly, TString& error);
  // Moves the lists' view into `view`: a child's column is its type_index pair (the page
  // shows a cell of type_status 0 empty).
  static void NocViewFromLists(bool perObject, TNameValueList& kinds, TNameValueList& rows,
                               TNameValueList& counters, TNocView& view);

  // Log texts, mass delete, import, trees, test now and the other operations.
  // Appends, newest first and at most `maximum`, the recent system-log entries of `kind` (0
  // every kind, 1 system, 2 agent) the named operator may see, one item per entry to each
  // list in step: "year-mm-dd hh:mm:ss", "network - object - agent", the message and its
  // operator-group id. The lists are left as they were when the operator is unknown or a lock
  // is not had.
  virtual void GetLogEntryText(TPtrArray<TString>& times, TPtrArray<TString>& sources,
                               TPtrArray<TString>& messages, TPtrArray<int32_t>& groupIds,
                               const TString& operatorLogin, int maximum, int kind);
  // The system log's lines of the period ("YYYY-MM-DD HH:MM:SS", to the hour) whose message
  // holds `text` (case counts), as GetLogEntryText gives them but oldest first: the lines
  // still queued are written first, and only the newest 1,000 matches are kept (`matchCount`
  // counts them all). With `ownObjectsOnly` only the lines of the operator's groups' hosts.
  // False when the log or the operator's hosts could not be read (false here).
  virtual bool SearchLog(const TString& from, const TString& to, const TString& text,
                         const TString& operatorLogin, bool ownObjectsOnly,
                         TPtrArray<TString>& times, TPtrArray<TString>& sources,
                         TPtrArray<TString>& messages, size_t& matchCount);
  // The manager's import of a text of host lines; `error` receives its report sentence
  // whatever the outcome. False when no object was added.
  virtual bool ImportObjects(const TString& text, TString& error);
  // Makes the agent due at the next tick.
  virtual bool TestAgentNow(uint32_t objectId, uint32_t agentId, TString& error);
  // Asks a running network scan to stop; false when none runs.
  virtual bool CancelAutoscan();
  // The scans. The starts take the objects lock for writing around the test of the running
  // flag and the start, so two starts at once give one scan and one "Autoscan already
  // running". The network scan of subnet + first ... subnet + last for the kinds (class
  // names joined by ","); new hosts go into the network.
  virtual bool StartObjectAutoscan(TString& error, uint32_t networkId, const TString& subnet,
                                   const TString& kinds, int32_t firstHost, int32_t lastHost);
  // Progress (whole percent, the fraction dropped), target and log of the network scan;
  // true while it runs. False with the lock text when the lock is not had.
  virtual bool GetAutoscanSettings(int& progress, TString& target, TString& log,
                                   TString& error);
  // The agent scan of one object.
  virtual bool StartAgentAutoscan(uint32_t objectId, TString& error);
  // 1 while the object's scan runs, 0 once it ended or on failure (then with the text);
  // the object's scan log in `log`.
  virtual int GetAgentAutoscanStatus(uint32_t objectId, int unused, TString& log,
                                     TString& error);
  // Starts the object's scan unless one runs (`count` 0 either way) and copies its log.
  virtual bool StartAgentAutoscanIfIdle(uint32_t objectId, int& count, TString& log,
                                        TString& error, int unused);
  // What the enumeration window reaches a host through (Telnet sessions, the
  // performance-data reader) and logs its failures to; null here.
  virtual IAgentContext* GetEnumerationContext();
  // A tree (a new one named txtTreeName when lstTree is 0) gets lstAgents of the host
  // objectid on its first level and every lstChilds on its second, under it. Every agent is
  // checked before anything changes: one not on the host, or already in a tree, refuses the
  // whole form. False without a text when one of the four fields is absent.
  virtual bool CreateDependencyTree(const TNameValueList& form, uint32_t unused,
                                    TString& error);
  // Sets (never clears) each flag whose switch is on; always true.
  virtual bool GetSystemSwitches(bool& testingOff, bool& actionsOff, bool& shuttingDown,
                                 bool& statisticsOff);
  // The agent's statistics charts (747 x 120): per chart its PNG (empty when drawing failed),
  // its size and a record (graph_description, graph_area, graph_unit, graph_min, graph_max,
  // graph_footer, graph_recordtype), in step. False without a text for a missing object or
  // agent.
  virtual bool GetAgentGraphs(uint32_t objectId, uint32_t agentId,
                              TPtrArray<std::vector<uint8_t>>& images, TPtrArray<uint32_t>& sizes,
                              TNameValueList& records, TString& error);
  // The "Statistics" page of the agent's settings form.
  virtual bool AddAgentStatisticsFields(uint32_t objectId, uint32_t agentId,
                                        TPropertyPageList* pages, TString& error);

  // Agents. A posted agent form reaches the checks as a record of the request's parameters;
  // the checks never change the model (store false), CreateAgent alone stores a form.
  // One record (shortname, classname, description, icon) per agent kind in registration
  // order; mode 1 only the kinds the auto-scan tries. Always true.
  virtual bool GetAgentTypeList(TNameValueList& result, int mode, TString& error);
  // The agent's template values plus objectmaintenance, as one record; 0 on success, 1 on
  // failure.
  virtual int GetAgent(uint32_t objectId, uint32_t agentId, TNameValueList& result,
                       TString& error);
  // The template values of a new agent of the class (objectmaintenance 0); 0 or 1.
  virtual int GetNewAgentProperties(uint32_t objectId, const TString& className,
                                    TNameValueList& result, TString& error);
  // The kind's form pages and the "Statistics" page; 0 or 1 (-1: the model lock timed out,
  // new agents only).
  virtual int GetAgentStatisticsFields(uint32_t objectId, uint32_t agentId,
                                       TPropertyPageList* pages, TString& error);
  virtual int GetNewAgentStatisticsFields(uint32_t objectId, const TString& className,
                                          TPropertyPageList* pages, TString& error);
  virtual bool ParseAgentCommonProperties(uint32_t objectId, uint32_t agentId,
                                          const TPropertyRecord& form, TString& error);
  virtual bool ParseNewAgentCommonProperties(uint32_t objectId, const TString& className,
                                             const TPropertyRecord& form, TString& error);
  virtual bool ParseAgentProperties(uint32_t objectId, uint32_t agentId,
                                    const TPropertyRecord& form, TString& error);
  virtual bool ParseNewAgentProperties(uint32_t objectId, const TString& className,
                                       const TPropertyRecord& form, TString& error);
  // Stores the form into a new agent (`agentId` -1) or a stored one: the agent's id, 0 when
  // nothing was stored, -1 on a lock time-out.
  virtual int32_t CreateAgent(uint32_t objectId, int32_t agentId, const TString& className,
                              const TPropertyRecord& form, TString& error);
  // One switched-off agent per class name (a name given twice: two), added in the classes'
  // registration order; `lastAgentId` receives the id of the one added last.
  virtual bool AddAgents(uint32_t objectId, uint32_t& lastAgentId,
                         const TPtrArray<TString>& classNames, TString& error);
  // Switches the agent off (its charts get a gap) or on again.
  virtual bool ActivateAgent(uint32_t objectId, uint32_t agentId, TString& error);
  // Removes the agent from its object, its dependency trees and the report graphs.
  virtual bool DeleteAgent(uint32_t objectId, uint32_t agentId, TString& error);
  // Hands one chart of an agent on for a dump; nothing is dumped here (false).
  virtual bool DumpAgentGraph(uint32_t agentId, uint32_t graphId);

  // Alarm acknowledgement. Ends the agent's alarm (off, Ok, clean alarm state), logs it and
  // notifies the object's group over the channel bits (1 mail, 2 SMS, 4 PageGate).
  virtual bool AcknowledgeAlarm(uint32_t objectId, uint32_t agentId, const TString& message,
                                const TString& operatorLogin, uint32_t channels,
                                TString& error);
  // The default acknowledgement text for the agent; `message` is left alone when the object
  // or agent cannot be had.
  virtual void GetAlarmAcknowledgeInfo(uint32_t objectId, uint32_t agentId,
                                       const TString& operatorLogin, TString& message);

  // ---- The scan pages' checks ----
  // A class-C subnet: three numbers of 1 to 3 digits, each at most 255, joined by "." (a
  // trailing "." allowed; the last number may carry more leading zeros), blanks around
  // ignored. `prefix` gets "a.b.c." in plain decimal.
  static bool ParseCSubnet(std::string_view text, TString& prefix);
  static bool IsValidCSubnet(std::string_view text);
  // A host range "first-last": two numbers at most 255 (the first of 1 to 3 digits), blanks
  // around ignored. The first is not required to be at most the last.
  static bool ParseIPRange(std::string_view text, int& first, int& last);
  static bool IsValidIPRange(std::string_view text);

  // ---- What every page of the module shares ----
  // The largest import text, in characters.
  static constexpr size_t kMaxImportSize = 1048576;
  enum class TUpload { kText, kNoContent, kTooBig };
  // The file of an upload form: the first part of the multipart body whose boundary the
  // Content-Type value (null when the request has none) names, after the part's headers, up
  // to its first zero byte, blanks and line ends trimmed. kText with the text in `text`.
  static TUpload ExtractUploadedText(const TString* contentType, std::string_view body,
                                     std::string& text);

  // True when the request's session has at least one of `bits`; otherwise shows the message
  // page with kNoAccess (fallback "index.xsi") and answers false.
  static bool CheckAccess(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request, uint32_t bits);
  // The parameter's leading digits; a request without it is answered 400 and false returned.
  static bool GetRequiredId(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request, const char* name, uint32_t& id);
  // Own objects only: with rights bit 0x80 the object's group must contain the session's
  // operator; otherwise (or when that cannot be told) the message page is shown and false
  // answered. Every page that takes an object id calls it before it reads the object.
  bool CheckObjectAccess(THttpServer& server, THttpConnection& connection,
                         THttpRequest& request, uint32_t objectId);
  // What a command on one object's agents checks first: the session holds one of `rights`
  // (otherwise the message page with `refusal`), the request names the object and, where
  // `agentId` is given, the agent (otherwise 400), and the operator may see the object. False
  // once the request has been answered.
  bool ReadAgentCommand(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                        uint32_t rights, const char* refusal, uint32_t& objectId,
                        uint32_t* agentId);
  // The network scan form's grid "l1" of the kinds the scan tries, two a row, each ticked
  // (with `postedOnly`, only those the request's chkAgentInclude names). False after showing
  // the message page when the kinds cannot be read.
  bool AddScanKinds(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                    TTemplateParams& variables, bool postedOnly);
  // The agent scan pages' "objectid": "Internal error" without it, then the own-objects check.
  // False once the request has been answered.
  bool ReadScanObject(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                      uint32_t& objectId);
  // True when GetAgentTypeList lists the class name: a kind the pages may name in a link or
  // hand to the data operations.
  bool IsAgentKind(const TString& className);

 private:
  // The agent page's charts: each drawn chart stored as "/usr/<operator>/graph<n>.png" in the
  // user area and described by a row of lStat. REQUIRES: the operator's name is a safe
  // folder name.
  void AddCharts(THttpServer& server, const THttpSession& session, uint32_t objectId,
                 uint32_t agentId, TTemplateParams& variables);
  // The one dispatch behind both entries; `operatorName` and `quickLogin` reach the pages
  // marked quick.
  void DispatchPage(THttpServer& server, std::string_view moduleWord,
                    THttpConnection& connection, THttpRequest& request,
                    std::string_view commandWord, const TString& operatorName, bool quickLogin);
  // Both NOC view pages; `perObject` picks the host view.
  class TCellRows;
  void RenderNocPage(bool perObject, THttpServer& server, THttpConnection& connection,
                     THttpRequest& request, const TString& operatorName, bool quickLogin);
};

}  // namespace ov
