// TObjectPages: the page base of the module that serves the first path words "object",
// "agent", "network" and "index". Its pages never touch the model: every read or change goes
// through one of the virtual data operations below, which TObjectModule overrides (the bodies
// here answer false or 0 and do nothing). Besides them it holds what every page of the module
// shares: the access and parameter checks, the own-objects check on records addressed by id,
// and the status icons. No state of its own; called from many connection threads at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/TNameValueList.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "web/TWebModule.h"
#include "web/WebPageHelpers.h"

namespace ov {

class TObjectPages : public TWebModule {
 public:
  // The operator rights the object pages test, named after the operator form's check boxes.
  static constexpr uint32_t kRightActionList = 0x4;      // chkRightActionlist
  static constexpr uint32_t kRightObjectRead = 0x20;     // chkRightObject_R
  static constexpr uint32_t kRightObjectWrite = 0x40;    // chkRightObject_W
  static constexpr uint32_t kRightOwnObjects = 0x80;     // chkRightOwnerObjects
  static constexpr uint32_t kRightNetworkRead = 0x200;   // chkRightNetwork_R
  static constexpr uint32_t kRightNetworkWrite = 0x400;  // chkRightNetwork_W
  static constexpr uint32_t kRightAgentRead = 0x800;     // chkRightAgent_R
  static constexpr uint32_t kRightAgentWrite = 0x1000;   // chkRightAgent_W
  static constexpr uint32_t kRightDependency = 0x8000;   // chkRightDependency
  static constexpr uint32_t kRightReportRead = 0x10000;  // chkRightReport_R
  static constexpr uint32_t kRightReportWrite = 0x20000; // chkRightReport_W
  static constexpr uint32_t kRightSysadmin = 0x40000;    // chkRightSysadmin

  static constexpr const char* kNoAccess = kNoAccessMessage;

  TObjectPages() = default;
  ~TObjectPages() override = default;
  TObjectPages(const TObjectPages&) = delete;
  TObjectPages& operator=(const TObjectPages&) = delete;

  // The module's dispatcher picks the page by the command word; a command this module does
  // not serve is left unanswered (the server answers 404).
  void Dispatch(THttpServer& server, std::string_view moduleWord, THttpConnection& connection,
                THttpRequest& request, std::string_view commandWord) override;
  void DispatchQuickLogin(THttpServer& server, std::string_view moduleWord,
                          THttpConnection& connection, THttpRequest& request,
                          std::string_view commandWord, const TString& operatorName) override;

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
  // The agents of one object (not those being edited), in status order.
  virtual bool GetAgentStatusList(uint32_t objectId, TNameValueList& result, int unused,
                                  TString& error);
  // The agent kinds with the agents the operator may see and a status per kind.
  virtual bool GetAgentsByType(TNameValueList& result, const TString& operatorLogin,
                               bool ownObjectsOnly, TString& error);
  // Handed on to the settings module.
  virtual bool GetDependencyTreeList(TNameValueList& result, int mode, TString& error);
  virtual bool GetActionLists(TNameValueList& result, int mode, TString& error);
  virtual bool GetActionList(uint32_t listId, TNameValueList& result, TString& error);
  // Handed on to the operator module.
  virtual bool GetOperatorGroup(uint32_t groupId, TNameValueList& result, TString& error);
  // When the manager started, in seconds since the epoch (0 here).
  virtual int64_t GetStartTime();
  // True when the object lies in one of the operator's groups; false with the reason in
  // `error` (an empty text: the object is another group's).
  virtual bool IsObjectOfOperator(uint32_t objectId, const TString& operatorLogin,
                                  TString& error);

  // ---- What every page of the module shares ----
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

  // ---- Status icons: icon, tooltip title and info link of a state ----
  // The flags are tested in the order of the arguments and the first one set decides; only
  // without one does the status (1 ok, 2 failed, 3 alarm) choose the icon and title (any
  // other status leaves them as they were). Outputs not written keep their content.
  static void GetAgentStatusIcon(int status, bool agentDeactivated, bool objectDeactivated,
                                 bool networkDeactivated, int32_t agentId, int32_t objectId,
                                 int32_t networkId, TString& title, TString& link,
                                 TString& icon);
  static void GetObjectStatusIcon(int status, bool allAgentsDeactivated, bool objectDeactivated,
                                  bool networkDeactivated, int32_t objectId, int32_t networkId,
                                  TString& title, TString& link, TString& icon);
  static void GetNetworkStatusIcon(int status, bool networkDeactivated, int32_t networkId,
                                   TString& title, TString& link, TString& icon);
  static void GetAgentTypeStatusIcon(int status, bool allAgentsDeactivated, TString& title,
                                     TString& icon);
};

}  // namespace ov
