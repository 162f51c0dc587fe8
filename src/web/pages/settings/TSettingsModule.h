// TSettingsModule: the settings module's data operations over the central manager's model,
// and the forwarders that hand the object, operator and report modules' lists to its pages.
// Every operation takes the manager's list locks through one TListLocks guard (action lists
// before dependency trees before objects before the scheduler), each wait within the time-out
// given at construction, copies what the page needs and keeps no state between calls. Made
// once by src/app for the manager, which owns it; the web server and the object module call
// it from their threads.
#pragma once

#include <cstdint>

#include "core/ISettingsModule.h"
#include "core/TTavrixCore.h"
#include "web/pages/settings/TSettingsPages.h"

namespace ov {

class TSettingsModule : public TSettingsPages, public ISettingsModule {
 public:
  static constexpr const char* kLocked =
      "This function is currently locked by another user. Try again in a few moments";
  static constexpr const char* kListDeleted = "Alarm action list has been deleted";
  static constexpr const char* kActionListDeleted = "Actionlist has been deleted";

  // `lockTimeoutMs` bounds every wait for a lock (the manager's usual 9000 ms).
  explicit TSettingsModule(TTavrixCore& core, uint32_t lockTimeoutMs = TTavrixCore::kLockTimeoutMs);

  // The manager's clock.
  TTime GetCurrentTime() override;

  // Action lists: one record per list (name, default, description, id), sorted by
  // description for column 1, kept in the manager's order for -1, else sorted by name.
  bool GetActionLists(TNameValueList& result, int sortColumn, TString& error) override;
  // The pairs id, name, description and default of one list.
  bool GetActionList(uint32_t listId, TNameValueList& result, TString& error) override;
  // Makes the list the default one and marks the settings changed.
  bool MakeDefaultActionList(uint32_t listId, TString& error) override;
  // Dependency trees: one record per tree (name, description, id), sorted as the lists.
  bool GetDependencyTreeList(TNameValueList& result, int sortColumn, TString& error) override;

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

 private:
  TTavrixCore& m_core;
  const uint32_t m_lockTimeoutMs;
};

}  // namespace ov
