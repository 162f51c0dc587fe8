#include "web/pages/objects/TObjectPages.h"

#include <chrono>

#include "core/TOperator.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/TNodeStateList.h"
#include "web/WebPageHelpers.h"

namespace ov {

namespace {

constexpr const char* kAgentLink = "agent.info.xsi?objectid=%d&agentid=%d";
constexpr const char* kObjectLink = "object.info.xsi?objectid=%d";
constexpr const char* kNetworkLink = "network.info.xsi?networkid=%d";
constexpr const char* kGrey = "sym_grey.gif";

// Title and icon of status 1 to 3; any other status leaves both alone.
void SetStatusIcon(int status, TString& title, TString& icon) {
  switch (status) {
    case 1:
      title = "Status: Ok";
      icon = "sym_on.gif";
      break;
    case 2:
      title = "Status: Failed";
      icon = "sym_yellow.gif";
      break;
    case 3:
      title = "Status: Alarm";
      icon = "sym_off.gif";
      break;
    default:
      break;
  }
}

void SetGrey(const char* text, TString& title, TString& icon) {
  title = text;
  icon = kGrey;
}

}  // namespace

bool TObjectPages::GetObjectAgentList(const TPtrArray<uint32_t>&, TNameValueList&, TString&) {
  return false;
}
bool TObjectPages::GetAgentList(TNameValueList&, uint32_t, const TString&, bool, int, bool,
                                TString&) {
  return false;
}
bool TObjectPages::GetAgentStatusList(uint32_t, TNameValueList&, int, TString&) { return false; }
bool TObjectPages::GetAgentsByType(TNameValueList&, const TString&, bool, TString&) {
  return false;
}
bool TObjectPages::GetDependencyTreeList(TNameValueList&, int, TString&) { return false; }
bool TObjectPages::GetActionLists(TNameValueList&, int, TString&) { return false; }
bool TObjectPages::GetActionList(uint32_t, TNameValueList&, TString&) { return false; }
bool TObjectPages::GetOperatorGroup(uint32_t, TNameValueList&, TString&) { return false; }
int64_t TObjectPages::GetStartTime() { return 0; }

int64_t TObjectPages::GetCurrentTime() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool TObjectPages::GetTipOfTheDay(TTip&) { return false; }
std::chrono::milliseconds TObjectPages::GetNodeStateTimeout() const {
  return TNodeStateList::kLockTimeout;
}
bool TObjectPages::IsObjectOfOperator(uint32_t, const TString&, TString&) { return false; }
int TObjectPages::GetObjectList(TNameValueList&, const TString&, bool, int, TString&, int, int) {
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
                                        int) {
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

void TObjectPages::GetLogEntryText(TPtrArray<TString>&, TPtrArray<TString>&, TPtrArray<TString>&,
                                   TPtrArray<int32_t>&, const TString&, int, int) {}
bool TObjectPages::ImportObjects(const TString&, TString&) { return false; }
bool TObjectPages::TestAgentNow(uint32_t, uint32_t, TString&) { return false; }
bool TObjectPages::CancelAutoscan() { return false; }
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

void TObjectPages::GetAgentStatusIcon(int status, bool agentDeactivated, bool objectDeactivated,
                                      bool networkDeactivated, int32_t agentId, int32_t objectId,
                                      int32_t networkId, TString& title, TString& link,
                                      TString& icon) {
  if (agentDeactivated) {
    SetGrey("This agent is deactivated", title, icon);
    link = TString::Formatted(kAgentLink, objectId, agentId);
    return;
  }
  if (objectDeactivated) {
    SetGrey("This agent's object is deactivated", title, icon);
    link = TString::Formatted(kObjectLink, objectId);
    return;
  }
  if (networkDeactivated) {
    SetGrey("This agent's network is deactivated", title, icon);
    link = TString::Formatted(kNetworkLink, networkId);
    return;
  }
  link = TString::Formatted(kAgentLink, objectId, agentId);
  SetStatusIcon(status, title, icon);
}

void TObjectPages::GetObjectStatusIcon(int status, bool allAgentsDeactivated,
                                       bool objectDeactivated, bool networkDeactivated,
                                       int32_t objectId, int32_t networkId, TString& title,
                                       TString& link, TString& icon) {
  if (objectDeactivated) {
    SetGrey("This object is deactivated", title, icon);
    link = TString::Formatted(kObjectLink, objectId);
    return;
  }
  if (networkDeactivated) {
    SetGrey("This object's network is deactivated", title, icon);
    link = TString::Formatted(kNetworkLink, networkId);
    return;
  }
  link = TString::Formatted(kObjectLink, objectId);
  if (allAgentsDeactivated) {
    SetGrey("All agents in this object are deactivated", title, icon);
    return;
  }
  SetStatusIcon(status, title, icon);
}

void TObjectPages::GetNetworkStatusIcon(int status, bool networkDeactivated, int32_t networkId,
                                        TString& title, TString& link, TString& icon) {
  link = TString::Formatted(kNetworkLink, networkId);
  if (networkDeactivated) {
    SetGrey("This network is deactivated", title, icon);
    return;
  }
  SetStatusIcon(status, title, icon);
}

void TObjectPages::GetAgentTypeStatusIcon(int status, bool allAgentsDeactivated, TString& title,
                                          TString& icon) {
  if (allAgentsDeactivated) {
    SetGrey("All agents of this type are deactivated", title, icon);
    return;
  }
  SetStatusIcon(status, title, icon);
}

const char* TObjectPages::GetNocCellStatusIcon(int status, bool hasDeactivated,
                                               bool allDeactivated, bool objectDeactivated,
                                               bool networkDeactivated) {
  if (allDeactivated) return kGrey;
  if (hasDeactivated) {
    // Switched-off agents beside Ok ones say nothing; beside a failure or an alarm the
    // problem shows, whatever the host and network flags say.
    if (status == 1) return kGrey;
  } else if (objectDeactivated || networkDeactivated) {
    return kGrey;
  }
  switch (status) {
    case 1:
      return "sym_on.gif";
    case 2:
      return "sym_yellow.gif";
    case 3:
      return "sym_off.gif";
    default:
      return "";
  }
}

}  // namespace ov
