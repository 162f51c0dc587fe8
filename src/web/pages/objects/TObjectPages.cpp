#include "web/pages/objects/TObjectPages.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/TOperator.h"
#include "foundation/TPropertyRecord.h"
#include "platform/Clock.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/TNodeStateList.h"
#include "web/WebPageHelpers.h"

namespace ov {

bool TObjectPages::GetObjectAgentList(const TPtrArray<uint32_t>&, TNameValueList&, TString&) {
  return false;
}
bool TObjectPages::GetAgentList(TNameValueList&, uint32_t, const TString&, bool, int, bool,
                                TString&) {
  return false;
}
bool TObjectPages::GetAgentListValues(TNameValueList&, uint32_t, const TString&, bool, int,
                                      bool, const TAgentValueSet&, TString&) {
  return false;
}
bool TObjectPages::GetAgentListRows(std::unique_ptr<TAgentRows>&, uint32_t, const TString&, bool,
                                    int, bool, const TAgentValueSet&, TString&) {
  return false;
}
bool TObjectPages::GetAgentStatusList(uint32_t, TNameValueList&, const TAgentValueSet&,
                                      TString&) {
  return false;
}
bool TObjectPages::GetAgentsByType(TNameValueList&, const TString&, bool, TString&,
                                   const std::function<bool(int)>&) {
  return false;
}
bool TObjectPages::GetDependencyTreeList(TNameValueList&, int, TString&) { return false; }
bool TObjectPages::GetActionLists(TNameValueList&, int, TString&) { return false; }
bool TObjectPages::GetActionList(uint32_t, TNameValueList&, TString&) { return false; }
bool TObjectPages::GetOperatorGroup(uint32_t, TNameValueList&, TString&) { return false; }
int64_t TObjectPages::GetStartTime() { return 0; }

int64_t TObjectPages::GetCurrentTime() { return platform::Clock::Real().SystemSeconds(); }

bool TObjectPages::GetTipOfTheDay(TTip&) { return false; }
std::chrono::milliseconds TObjectPages::GetNodeStateTimeout() const {
  return TNodeStateList::kLockTimeout;
}
bool TObjectPages::IsObjectOfOperator(uint32_t, const TString&, TString&) { return false; }
int TObjectPages::GetObjectList(TNameValueList&, const TString&, bool, int, TString&, int, int) {
  return -1;
}
int TObjectPages::GetObjectRows(std::vector<TObjectListRow>&, const TString&, bool, int, TString&,
                                int, int) {
  return -1;
}
int TObjectPages::GetObject(TNameValueList&, uint32_t, TString&) { return 1; }
bool TObjectPages::GetOperatorGroupList(TNameValueList&, const TString&, bool, TString&) {
  return false;
}
int TObjectPages::StoreObject(int32_t, uint32_t, const TString&, const TString&, const TString&,
                              uint32_t, uint32_t, const TString&, bool, uint32_t, bool, uint32_t,
                              const TString&, bool, TString&) {
  return 1;
}
bool TObjectPages::DeleteObject(uint32_t, TString&) { return false; }
bool TObjectPages::ActivateObject(uint32_t, TString&) { return false; }
int TObjectPages::GetObjectName(uint32_t, TString&, TString&) { return 1; }
bool TObjectPages::GetObjectDescriptionList(TNameValueList&, TString&) { return false; }
bool TObjectPages::StoreNetwork(int32_t, const TString&, const TString&, bool, bool,
                                const TString&, const TString&, const TString&, const TString&,
                                const TString&, const TString&, const TString&, const TString&,
                                const TString&, TString&) {
  return false;
}
bool TObjectPages::GetNetworkList(TNameValueList&, int, TString&, int) { return false; }
bool TObjectPages::GetNetworkInfo(TNameValueList&, const TString&, bool, uint32_t, TString&) {
  return false;
}
bool TObjectPages::GetNetwork(TNameValueList&, uint32_t, TString&) { return false; }
bool TObjectPages::CanDeleteNetwork(uint32_t, TString&) { return false; }
bool TObjectPages::ActivateNetwork(uint32_t, TString&) { return false; }
bool TObjectPages::DeleteNetwork(uint32_t, TString&) { return false; }
bool TObjectPages::GetNetworkObjectList(TNameValueList&, const TString&, bool, int, TString&,
                                        int, const std::function<bool(uint32_t)>&) {
  return false;
}
bool TObjectPages::GetNetworksByAgentType(TNameValueList&, const TString&, bool, int, TString&,
                                          int) {
  return false;
}

bool TObjectPages::GetNetworkNocView(TNameValueList&, TNameValueList&, TNameValueList&,
                                     const TString&, bool, TString&) {
  return false;
}
bool TObjectPages::GetObjectNocView(TNameValueList&, TNameValueList&, TNameValueList&,
                                    const TString&, bool, TString&) {
  return false;
}

bool TObjectPages::ReadNocView(bool perObject, TNocView& view, const TString& operatorLogin,
                               bool ownObjectsOnly, TString& error) {
  TNameValueList kinds;
  TNameValueList rows;
  TNameValueList counters;
  const bool read =
      perObject ? GetObjectNocView(kinds, rows, counters, operatorLogin, ownObjectsOnly, error)
                : GetNetworkNocView(kinds, rows, counters, operatorLogin, ownObjectsOnly, error);
  if (read) NocViewFromLists(perObject, kinds, rows, counters, view);
  return read;
}

void TObjectPages::NocViewFromLists(bool perObject, TNameValueList& kinds, TNameValueList& rows,
                                    TNameValueList& counters, TNocView& view) {
  view.kinds = std::move(kinds);
  view.counters = std::move(counters);
  const char* nameField = perObject ? "object_name" : "network_name";
  const TPropertyRecordList& records = rows.GetRecords();
  view.rows.reserve(static_cast<size_t>(records.GetCount()));
  for (int r = 0; r < records.GetCount(); ++r) {
    const TPropertyRecord& record = records.GetAt(r);
    TNocRow& row = view.rows.emplace_back();
    row.name = record.GetText(nameField);
    row.networkDisabled = record.GetInt("network_disabled") != 0;
    // The network view has no host flag: the network's stands for both.
    row.objectDisabled = perObject ? record.GetInt("object_disabled") != 0 : row.networkDisabled;
    for (int c = 0; c < record.GetChildCount(); ++c) {
      const TRefPtr<TPropertyRecord> child = record.GetChild(c);
      TNocCell cell;
      cell.kind = child->GetInt("type_index", -1);
      cell.status = std::atoi(child->GetText("type_status").CStr());
      cell.allDeactivated = std::atoi(child->GetText("type_alldeactivated").CStr()) != 0;
      cell.hasDeactivated = std::atoi(child->GetText("type_hasdeactivated").CStr()) != 0;
      row.cells.push_back(cell);
    }
  }
}

void TObjectPages::GetLogEntryText(TPtrArray<TString>&, TPtrArray<TString>&, TPtrArray<TString>&,
                                   TPtrArray<int32_t>&, const TString&, int, int) {}
bool TObjectPages::SearchLog(const TString&, const TString&, const TString&, const TString&, bool,
                             TPtrArray<TString>&, TPtrArray<TString>&, TPtrArray<TString>&,
                             size_t&) {
  return false;
}
bool TObjectPages::ImportObjects(const TString&, TString&) { return false; }
bool TObjectPages::TestAgentNow(uint32_t, uint32_t, TString&) { return false; }
bool TObjectPages::CancelAutoscan() { return false; }
IAgentContext* TObjectPages::GetEnumerationContext() { return nullptr; }
bool TObjectPages::StartObjectAutoscan(TString&, uint32_t, const TString&, const TString&,
                                       int32_t, int32_t) {
  return false;
}
bool TObjectPages::GetAutoscanSettings(int&, TString&, TString&, TString&) { return false; }
bool TObjectPages::StartAgentAutoscan(uint32_t, TString&) { return false; }
int TObjectPages::GetAgentAutoscanStatus(uint32_t, int, TString&, TString&) { return 0; }
bool TObjectPages::StartAgentAutoscanIfIdle(uint32_t, int&, TString&, TString&, int) {
  return false;
}
bool TObjectPages::CreateDependencyTree(const TNameValueList&, uint32_t, TString&) {
  return false;
}
bool TObjectPages::GetSystemSwitches(bool&, bool&, bool&, bool&) { return true; }
bool TObjectPages::GetAgentGraphs(uint32_t, uint32_t, TPtrArray<std::vector<uint8_t>>&,
                                  TPtrArray<uint32_t>&, TNameValueList&, TString&) {
  return false;
}
bool TObjectPages::AddAgentStatisticsFields(uint32_t, uint32_t, TPropertyPageList*, TString&) {
  return false;
}
bool TObjectPages::GetAgentTypeList(TNameValueList&, int, TString&) { return true; }
int TObjectPages::GetAgent(uint32_t, uint32_t, TNameValueList&, TString&) { return 1; }
int TObjectPages::GetNewAgentProperties(uint32_t, const TString&, TNameValueList&, TString&) {
  return 1;
}
int TObjectPages::GetAgentStatisticsFields(uint32_t, uint32_t, TPropertyPageList*, TString&) {
  return 1;
}
int TObjectPages::GetNewAgentStatisticsFields(uint32_t, const TString&, TPropertyPageList*,
                                              TString&) {
  return 1;
}
bool TObjectPages::ParseAgentCommonProperties(uint32_t, uint32_t, const TPropertyRecord&,
                                              TString&) {
  return false;
}
bool TObjectPages::ParseNewAgentCommonProperties(uint32_t, const TString&,
                                                 const TPropertyRecord&, TString&) {
  return false;
}
bool TObjectPages::ParseAgentProperties(uint32_t, uint32_t, const TPropertyRecord&, TString&) {
  return false;
}
bool TObjectPages::ParseNewAgentProperties(uint32_t, const TString&, const TPropertyRecord&,
                                           TString&) {
  return false;
}
int32_t TObjectPages::CreateAgent(uint32_t, int32_t, const TString&, const TPropertyRecord&,
                                  TString&) {
  return 0;
}
bool TObjectPages::AddAgents(uint32_t, uint32_t&, const TPtrArray<TString>&, TString&) {
  return false;
}
bool TObjectPages::ActivateAgent(uint32_t, uint32_t, TString&) { return false; }
bool TObjectPages::DeleteAgent(uint32_t, uint32_t, TString&) { return false; }
bool TObjectPages::DumpAgentGraph(uint32_t, uint32_t) { return false; }
bool TObjectPages::AcknowledgeAlarm(uint32_t, uint32_t, const TString&, const TString&, uint32_t,
                                    TString&) {
  return false;
}
void TObjectPages::GetAlarmAcknowledgeInfo(uint32_t, uint32_t, const TString&, TString&) {}

bool TObjectPages::CheckAccess(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request, uint32_t bits) {
  return CheckPageAccess(server, connection, request, bits);
}

bool TObjectPages::GetRequiredId(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request, const char* name, uint32_t& id) {
  return ov::GetRequiredId(server, connection, request, name, id);
}

bool TObjectPages::CheckObjectAccess(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request, uint32_t objectId) {
  if ((server.GetSessionAccess(request) & TOperator::kRightOwnObjects) == 0) return true;
  TString login;
  TString error;
  if (server.GetSessionUser(request, login) && IsObjectOfOperator(objectId, login, error)) {
    return true;
  }
  // A foreign object gets the access message; a look-up that failed says why.
  ShowMessagePage(server, connection, request, error.IsEmpty() ? std::string_view(kNoAccess) : error.View(),
                  kHomePage);
  return false;
}

}  // namespace ov
