// The network pages of the object module: the network tree and the agent-kind tree with their
// folding, the network's information page, its edit form and store, and the confirm-delete,
// delete and activate pages. They read and change the model only through the data
// operations; every value they put into a page is escaped as it enters its variable.
#include <iterator>
#include <optional>

#include "core/TOperator.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/TNodeStateList.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/CommandPage.h"
#include "web/pages/kit/StatusIcons.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

constexpr uint32_t kNetworkRights = TOperator::kRightNetworksRead | TOperator::kRightNetworksWrite;
constexpr const char* kNetworkList = "network.list.xsi";

void AddFlag(TTemplateLoopRow& row, const char* name, bool on) {
  if (on) row.AddValue(name, 1);
}

// The node-state set of a tree, locked for the page's run. A set whose lock is not had in
// time is dropped: the tree is shown unfolded and nothing is stored.
class TTreeStates {
 public:
  TTreeStates(THttpServer& server, const THttpRequest& request, int set)
      : m_states(server.GetSessionNodeStates(request, set)) {
    if (m_states) {
      m_guard.emplace(*m_states);
      if (!m_guard->IsHeld()) m_states = TRefPtr<TNodeStateList>();
    }
  }
  // True when the node is folded; a node shown for the first time is stored folded.
  bool IsFolded(uint32_t nodeId, uint32_t kind, int32_t ownerId) {
    if (!m_states) return false;
    uint32_t state = 0;
    if (!m_states->GetState(nodeId, state, ownerId, kind)) {
      m_states->SetState(nodeId, 0, ownerId, kind);
      return true;
    }
    return state == 0;
  }
  // True when the node is stored open; nothing is stored.
  bool IsOpen(uint32_t nodeId, uint32_t kind, int32_t ownerId) const {
    uint32_t state = 0;
    return !m_states || (m_states->GetState(nodeId, state, ownerId, kind) && state != 0);
  }

 private:
  TRefPtr<TNodeStateList> m_states;
  std::optional<TNodeStateGuard> m_guard;
};

void AddHistory(THttpServer& server, const THttpRequest& request, const TString& url,
                const TString& title) {
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(url, title);
  }
}

TString OperatorOf(THttpServer& server, const THttpRequest& request) {
  TString name;
  server.GetSessionUser(request, name);
  return name;
}

}  // namespace

void TObjectPages::NetworkListPage(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request, const TString& operatorName,
                                   bool quickLogin) {
  const uint32_t rights =
      quickLogin ? server.GetOperatorAccess(operatorName) : server.GetSessionAccess(request);
  if ((rights & kNetworkRights) == 0) {
    ShowMessagePage(server, connection, request, kNoAccess, kHomePage);
    return;
  }
  const TString login = quickLogin ? operatorName : OperatorOf(server, request);
  TTemplateParams variables;
  AddFlag(variables, "SYS.NOLINKS", quickLogin);
  const bool networkWrite = (rights & TOperator::kRightNetworksWrite) != 0;
  AddFlag(variables, "ACCESS_NETWORK_WRITE", networkWrite);
  // The states are locked before the data is read: only open nodes' children are read.
  TTreeStates states(server, request, 2);
  TNameValueList result;
  TString error;
  if (!GetNetworkObjectList(result, login, (rights & TOperator::kRightOwnObjects) != 0, 0, error,
                            0, [&](uint32_t nodeId) { return states.IsOpen(nodeId, 0, -1); })) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  const bool objectRead =
      (rights & (TOperator::kRightObjectsRead | TOperator::kRightObjectsWrite)) != 0;
  const bool agentRead =
      (rights & (TOperator::kRightAgentsRead | TOperator::kRightAgentsWrite)) != 0;
  {
    TTemplateVariable* networks = variables.AddLoop("l1");
    for (int n = 0; n < result.GetRecords().GetCount(); ++n) {
      const TPropertyRecord& network = result.GetRecords().GetAt(n);
      const int networkId = network.GetInt("network_id");
      const bool networkOff = network.GetInt("network_active") == 0;
      TTemplateLoopRow& row = *networks->AddRow();
      AddFlag(row, "SYS.NOLINKS", quickLogin);
      AddFlag(row, "network_empty", network.GetInt("objects_count") == 0);
      row.AddValue("network_node_name", network.GetText("network_name").View());
      row.AddValue("nodeid", networkId);
      AddFlag(row, "NETWORK_DISABLED", networkOff);
      AddFlag(row, "ACCESS_NETWORK_WRITE", networkWrite);
      if (!networkOff) {
        TString title, link, icon;
        GetNetworkStatusIcon(network.GetInt("network_status"), false, networkId, title, link, icon);
        row.AddValue("networkstatus", icon.View());
        row.AddValue("networkstatus_title", title.View());
      }
      if (states.IsFolded(static_cast<uint32_t>(networkId), 0, -1)) {
        row.AddValue("node_hidden", 1);
        continue;
      }
      TTemplateVariable* lines = row.AddLoop("l2");
      for (int o = 0; o < network.GetChildCount(); ++o) {
        const TRefPtr<TPropertyRecord> object = network.GetChild(o);
        const int objectId = object->GetInt("object_id");
        const bool maintenance = object->GetInt("object_maintenance") != 0;
        const bool objectOff = object->GetInt("object_active") == 0;
        TTemplateLoopRow& objectRow = *lines->AddRow();
        AddFlag(objectRow, "SYS.NOLINKS", quickLogin);
        AddFlag(objectRow, "object_empty", object->GetInt("agents_count") == 0);
        AddFlag(objectRow, "ACCESS_OBJECT_READ", objectRead);
        AddFlag(objectRow, "OBJECT_MAINTENANCE", maintenance);
        if (!maintenance) {
          TString title, link, icon;
          GetObjectStatusIcon(object->GetInt("object_status"),
                              object->FindNth("everything_deactivated", 0) != nullptr, objectOff,
                              networkOff, objectId, networkId, title, link, icon);
          objectRow.AddValue("OBJECT_STATUS_HREF", link.View());
          objectRow.AddValue("object_status_title", title.View());
          objectRow.AddValue("objectstatus", icon.View());
        }
        objectRow.AddValue("node_is_object", 1);
        objectRow.AddValue("object_name", object->GetText("object_name").View());
        objectRow.AddValue("objectid", objectId);
        if (states.IsFolded(static_cast<uint32_t>(objectId), 0, -1)) {
          objectRow.AddValue("object_hidden", 1);
          continue;
        }
        for (int a = 0; a < object->GetChildCount(); ++a) {
          const TRefPtr<TPropertyRecord> agent = object->GetChild(a);
          const int agentId = agent->GetInt("agent_id");
          TTemplateLoopRow& agentRow = *lines->AddRow();
          AddFlag(agentRow, "SYS.NOLINKS", quickLogin);
          AddFlag(agentRow, "agent_showheader", a == 0);
          AddFlag(agentRow, "agent_parentmaintenance", maintenance);
          if (!maintenance) {
            TString title, link, icon;
            GetAgentStatusIcon(agent->GetInt("agent_status"), agent->GetInt("agent_active") == 0,
                               objectOff, networkOff, agentId, objectId, networkId, title, link,
                               icon);
            agentRow.AddValue("STATUS_HREF", link.View());
            agentRow.AddValue("agent_status_title", title.View());
            agentRow.AddValue("agentstatus", icon.View());
          }
          AddFlag(agentRow, "ACCESS_AGENT_READ", agentRead);
          agentRow.AddValue("agent_type", agent->GetText("agent_typename").View());
          agentRow.AddValue("agentid", agentId);
          agentRow.AddValue("objectid", objectId);
          agentRow.AddValue("node_is_agent", 1);
          agentRow.AddValue("agent_name", agent->GetText("agent_name").View());
          agentRow.AddValue("agent_alarmcount", agent->GetText("agent_alarmcount").View());
          agentRow.AddValue("agent_uptime", agent->GetText("agent_uptime").View());
          agentRow.AddValue("agent_nexttest", maintenance
                                                  ? std::string_view("Maintenance")
                                                  : agent->GetText("agent_nextupdate").View());
          agentRow.AddValue("SYMBOL", agent->GetText("agent_icon").View());
        }
      }
    }
  }
  if (!quickLogin) AddHistory(server, request, kNetworkList, "Network list");
  server.RenderPage(connection, request, variables, "network_list.xsi", nullptr, nullptr);
}

void TObjectPages::NetworkNodeShowHidePage(THttpServer& server, THttpConnection& connection,
                                           THttpRequest& request, bool hide, int stateSet,
                                           uint32_t rights, std::string_view returnUrl) {
  if (!CheckAccess(server, connection, request, rights)) return;
  uint32_t nodeId = 0;
  if (!GetRequiredId(server, connection, request, "nodeid", nodeId)) return;
  const uint32_t kind = static_cast<uint32_t>(request.GetParamInt("flags", 0));
  const int32_t owner = request.GetParamInt("parent", -1);
  const TNameValue* all = request.FindParam("all", 0);
  const uint32_t state = hide ? 0 : 1;
  if (TRefPtr<TNodeStateList> states = server.GetSessionNodeStates(request, stateSet)) {
    const TNodeStateGuard guard(*states);
    if (guard.IsHeld()) {
      uint32_t current = 0;
      if (all != nullptr && all->GetValue() == "true") {
        states->SetAllStates(state);
      } else if (states->GetState(nodeId, current, owner, kind)) {
        states->SetState(nodeId, state, owner, kind);
      } else {
        // A node the session has never shown starts folded, whatever was asked.
        states->SetState(nodeId, 0, owner, kind);
      }
    }
  }
  SendRedirect(server, connection, returnUrl);
}

void TObjectPages::NetworkInfoPage(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request) {
  const uint32_t rights = server.GetSessionAccess(request);
  if ((rights & kNetworkRights) == 0) {
    ShowMessagePage(server, connection, request, kNoAccess, kHomePage);
    return;
  }
  const TString login = OperatorOf(server, request);
  uint32_t networkId = 0;
  if (!GetRequiredId(server, connection, request, "networkid", networkId)) return;
  const bool networkWrite = (rights & TOperator::kRightNetworksWrite) != 0;
  const bool objectWrite = (rights & TOperator::kRightObjectsWrite) != 0;
  const bool ownObjects = (rights & TOperator::kRightOwnObjects) != 0;
  TTemplateParams variables;
  variables.AddValue("lasturl", request.m_url);
  variables.AddValue("networkid", static_cast<int>(networkId));
  AddFlag(variables, "ACCESS_NETWORK_WRITE", networkWrite);
  AddFlag(variables, "SHOW_AUTOSCAN", objectWrite && !ownObjects);
  TNameValueList info;
  TString error;
  if (!GetNetworkInfo(info, login, ownObjects, networkId, error)) {
    ShowMessagePage(server, connection, request, error.View(), kNetworkList);
    return;
  }
  static const char* const kCustomer[][2] = {
      {"customer_name", "network_customer_name"},
      {"customer_address1", "network_customer_address1"},
      {"customer_address2", "network_customer_address2"},
      {"customer_phone", "network_customer_phone"},
      {"customer_fax", "network_customer_fax"},
      {"customer_contactname", "network_customer_contact"},
      {"customer_contactemail", "network_customer_contact_email"},
      {"customer_contactcellphone", "network_customer_contact_cell"},
      {"customer_additional", "network_customer_additional"},
  };
  for (const auto& [variable, pair] : kCustomer) {
    variables.AddValue(variable, info.GetText(pair).View());
  }
  const bool networkOff = info.GetInt("network_active") == 0;
  AddFlag(variables, "network_is_default", info.GetInt("network_default") != 0);
  variables.AddValue("activate_title", networkOff ? "Activate" : "Deactivate");
  const TString name = info.GetText("network_name");
  variables.AddValue("networkname", name.View());
  variables.AddValue("networkdescription", info.GetText("network_description").View());
  {
    TString title, link, icon;
    GetNetworkStatusIcon(info.GetInt("network_status"), networkOff, static_cast<int32_t>(networkId),
                         title, link, icon);
    variables.AddValue("networkstatus_title", title.View());
    variables.AddValue("networkstatus", icon.View());
  }
  AddFlag(variables, "ACCESS_NETWORK_WRITE", networkWrite);
  AddFlag(variables, "ACCESS_OBJECTS_WRITE", objectWrite);
  const bool objectRead =
      (rights & (TOperator::kRightObjectsRead | TOperator::kRightObjectsWrite)) != 0;
  TTemplateVariable* objects = variables.AddLoop("l1");
  for (int i = 0; i < info.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& object = info.GetRecords().GetAt(i);
    const int objectId = object.GetInt("object_id");
    const bool maintenance = object.GetInt("object_maintenance") != 0;
    TTemplateLoopRow& row = *objects->AddRow();
    row.AddValue("objectname", object.GetText("object_name").View());
    row.AddValue("objectid", object.GetText("object_id").View());
    row.AddValue("objectaddress", object.GetText("object_destination").View());
    row.AddValue("objectdescription", object.GetText("object_description").View());
    row.AddValue("networkid", static_cast<int>(networkId));
    AddFlag(row, "object_maintenance", maintenance);
    if (!maintenance) {
      TString title, link, icon;
      GetObjectStatusIcon(object.GetInt("object_status"), false,
                          object.GetInt("object_active") == 0, networkOff, objectId,
                          static_cast<int32_t>(networkId), title, link, icon);
      row.AddValue("objectstatus_title", title.View());
      row.AddValue("objectstatus", icon.View());
      row.AddValue("STATUS_HREF", link.View());
    }
    AddFlag(row, "ACCESS_OBJECTS_READ", objectRead);
    AddFlag(row, "ACCESS_OBJECTS_WRITE", objectWrite);
  }
  AddHistory(server, request, TString(request.m_url),
             TString::Formatted("Network info %s", name.CStr()));
  server.RenderPage(connection, request, variables, "network_info.xsi", nullptr, nullptr);
}

void TObjectPages::NetworkByAgentPage(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  const uint32_t rights = server.GetSessionAccess(request);
  if ((rights & kNetworkRights) == 0) {
    ShowMessagePage(server, connection, request, kNoAccess, kHomePage);
    return;
  }
  const TString login = OperatorOf(server, request);
  TNameValueList result;
  TString error;
  if (!GetNetworksByAgentType(result, login, (rights & TOperator::kRightOwnObjects) != 0, 0, error,
                              0)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  const bool networkWrite = (rights & TOperator::kRightNetworksWrite) != 0;
  const bool objectRead =
      (rights & (TOperator::kRightObjectsRead | TOperator::kRightObjectsWrite)) != 0;
  const bool agentRead =
      (rights & (TOperator::kRightAgentsRead | TOperator::kRightAgentsWrite)) != 0;
  TTemplateParams variables;
  // The node states stay locked until the page is sent, as another request of the session
  // would otherwise store states this page has not shown.
  TTreeStates states(server, request, 3);
  TTemplateVariable* types = variables.AddLoop("l1");
  for (int t = 0; t < result.GetRecords().GetCount(); ++t) {
    const TPropertyRecord& type = result.GetRecords().GetAt(t);
    const int typeId = type.GetInt("type_id");
    TTemplateLoopRow& row = *types->AddRow();
    row.AddValue("agent_typename", type.GetText("type_name").View());
    row.AddValue("node_icon", type.GetText("type_icon").View());
    row.AddValue("nodeid", typeId);
    if (type.FindNth("everything_maintenance", 0) != nullptr) {
      row.AddValue("ALL_MAINTENANCE", 1);
    } else {
      TString title, icon;
      GetAgentTypeStatusIcon(type.GetInt("type_status"),
                             type.FindNth("everything_deactivated", 0) != nullptr, title, icon);
      row.AddValue("typestatus_title", title.View());
      row.AddValue("typestatus", icon.View());
    }
    if (states.IsFolded(static_cast<uint32_t>(typeId), 1, -1)) {
      row.AddValue("node_hidden", 1);
      continue;
    }
    TTemplateVariable* lines = row.AddLoop("l2");
    for (int n = 0; n < type.GetChildCount(); ++n) {
      const TRefPtr<TPropertyRecord> network = type.GetChild(n);
      const int networkId = network->GetInt("network_id");
      const bool networkOff = network->GetInt("network_active") == 0;
      TTemplateLoopRow& networkRow = *lines->AddRow();
      networkRow.AddValue("ACCESS_NETWORK_READ", 1);
      AddFlag(networkRow, "ACCESS_NETWORK_WRITE", networkWrite);
      networkRow.AddValue("node_is_network", 1);
      networkRow.AddValue("network_name", network->GetText("network_name").View());
      networkRow.AddValue("networkid", networkId);
      networkRow.AddValue("agenttype_id", typeId);
      AddFlag(networkRow, "NETWORK_DISABLED", networkOff);
      {
        TString title, link, icon;
        GetNetworkStatusIcon(network->GetInt("network_status"), networkOff, networkId, title, link,
                             icon);
        networkRow.AddValue("networkstatus_title", title.View());
        networkRow.AddValue("networkstatus", icon.View());
      }
      if (states.IsFolded(static_cast<uint32_t>(networkId), 0, typeId)) {
        networkRow.AddValue("network_hidden", 1);
        continue;
      }
      for (int a = 0; a < network->GetChildCount(); ++a) {
        const TRefPtr<TPropertyRecord> agent = network->GetChild(a);
        const int agentId = agent->GetInt("agent_id");
        const int objectId = agent->GetInt("agent_parentid");
        const bool maintenance = agent->GetInt("agent_parentmaintenance") != 0;
        TTemplateLoopRow& agentRow = *lines->AddRow();
        AddFlag(agentRow, "agent_showheader", a == 0);
        AddFlag(agentRow, "agent_parentmaintenance", maintenance);
        if (!maintenance) {
          TString title, link, icon;
          GetAgentStatusIcon(agent->GetInt("agent_status"), agent->GetInt("agent_active") == 0,
                             agent->GetInt("agent_parentactive") == 0, networkOff, agentId,
                             objectId, networkId, title, link, icon);
          agentRow.AddValue("STATUS_HREF", link.View());
          agentRow.AddValue("agent_status_title", title.View());
          agentRow.AddValue("agentstatus", icon.View());
        }
        AddFlag(agentRow, "ACCESS_AGENT_READ", agentRead);
        AddFlag(agentRow, "ACCESS_OBJECT_READ", objectRead);
        agentRow.AddValue("agent_type", agent->GetText("agent_typename").View());
        agentRow.AddValue("agentid", agentId);
        agentRow.AddValue("objectid", objectId);
        agentRow.AddValue("node_is_agent", 1);
        agentRow.AddValue("agent_name", agent->GetText("agent_name").View());
        agentRow.AddValue("agent_alarmcount", agent->GetText("agent_alarmcount").View());
        agentRow.AddValue("agent_testsdone", agent->GetText("agent_testsdone").View());
        agentRow.AddValue("agent_nexttest", maintenance
                                                ? std::string_view("Maintenance")
                                                : agent->GetText("agent_nextupdate").View());
        agentRow.AddValue("agent_parentname", agent->GetText("agent_parentname").View());
        agentRow.AddValue("agent_uptime", agent->GetText("agent_uptime").View());
      }
    }
  }
  AddHistory(server, request, "network.byagent.xsi", "Network by agent type");
  server.RenderPage(connection, request, variables, "network_typelist.xsi", nullptr, nullptr);
}

void TObjectPages::NetworkNewPage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request, const TString&) {
  if (!CheckAccess(server, connection, request, TOperator::kRightNetworksWrite)) return;
  TTemplateParams variables;
  const int networkId = request.GetParamInt("networkid", 0);
  if (networkId != 0) {
    variables.AddValue("networkid", networkId);
  } else {
    variables.AddValue("newnetwork", "1");
  }
  if (const TNameValue* last = request.FindParam("lasturl", 0)) {
    variables.AddValue("lasturl", last->GetValue().View());
  }
  variables.AddValue("network_active", "checked");
  server.RenderPage(connection, request, variables, "network_edit.xsi", nullptr, nullptr);
}

void TObjectPages::NetworkEditPage(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request, const TString& error) {
  if (!CheckAccess(server, connection, request, TOperator::kRightNetworksWrite)) return;
  TTemplateParams variables;
  TString fallback = kHomePage;
  if (const TNameValue* last = request.FindParam("lasturl", 0)) {
    fallback = GetLocalLastUrl(request, kHomePage);
    variables.AddValue("lasturl", last->GetValue().View());
  }
  const int networkId = request.GetParamInt("networkid", 0);
  TNameValueList stored;
  if (networkId != 0) {
    variables.AddValue("networkid", networkId);
    TString loadError;
    if (!GetNetwork(stored, static_cast<uint32_t>(networkId), loadError)) {
      ShowMessagePage(server, connection, request, loadError.View(), fallback.View());
      return;
    }
  } else {
    variables.AddValue("newnetwork", "1");
  }
  if (!error.IsEmpty()) {
    variables.AddValue("error", 1);
    variables.AddValue("network_error", error.View());
  }
  // A posted field wins over the stored value, so a refused form keeps what was typed; a
  // cleared check box is not posted and shows the stored state.
  static const char* const kFields[][3] = {
      {"networkname", "txtNetworkName", "network_name"},
      {"networkdescription", "txtNetworkDescription", "network_description"},
      {"network_active", "chkActive", "network_active"},
      {"network_default", "chkDefault", "network_default"},
      {"customer_name", "txtCustomerName", "network_customer_name"},
      {"customer_address1", "txtCustomerAddress1", "network_customer_address1"},
      {"customer_address2", "txtCustomerAddress2", "network_customer_address2"},
      {"customer_phone", "txtCustomerPhone", "network_customer_phone"},
      {"customer_fax", "txtCustomerFax", "network_customer_fax"},
      {"customer_contactname", "txtCustomerContact", "network_customer_contact"},
      {"customer_contactemail", "txtCustomerContactEmail", "network_customer_contact_email"},
      {"customer_contactcellphone", "txtCustomerContactCellphone", "network_customer_contact_cell"},
      {"customer_additional", "txtCustomerAdditional", "network_customer_additional"},
  };
  for (const auto& [variable, field, pair] : kFields) {
    const TNameValue* posted = request.FindParam(field, 0);
    const bool checkBox = field[0] == 'c';
    if (checkBox) {
      // A check box's variable is the attribute itself: "checked" or nothing.
      const bool on = posted != nullptr || stored.GetInt(pair) != 0;
      variables.AddValue(variable, on ? "checked" : "");
    } else {
      variables.AddValue(
          variable, posted != nullptr ? posted->GetValue().View() : stored.GetText(pair).View());
    }
  }
  server.RenderPage(connection, request, variables, "network_edit.xsi", nullptr, nullptr);
}

bool TObjectPages::ValidateNetworkForm(THttpServer&, THttpConnection&, THttpRequest& request,
                                       TString& error) {
  const TNameValue* name = request.FindParam("txtNetworkName", 0);
  if (name == nullptr) {
    error = "Network name missing";
    return false;
  }
  TString trimmed = name->GetValue();
  trimmed.Trim();
  if (trimmed.IsEmpty()) {
    error = "Network name is missing";
    return false;
  }
  return true;
}

bool TObjectPages::NetworkStorePage(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  if (!CheckAccess(server, connection, request, TOperator::kRightNetworksWrite)) return true;
  int32_t networkId = -1;
  if (const TNameValue* id = request.FindParam("networkid", 0)) {
    if (!id->GetValue().IsEmpty()) networkId = id->GetInt();
  }
  static const char* const kTexts[] = {"txtNetworkName",          "txtNetworkDescription",
                                       "txtCustomerName",         "txtCustomerAddress1",
                                       "txtCustomerAddress2",     "txtCustomerPhone",
                                       "txtCustomerFax",          "txtCustomerContact",
                                       "txtCustomerContactEmail", "txtCustomerContactCellphone",
                                       "txtCustomerAdditional"};
  TString texts[std::size(kTexts)];
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    const TNameValue* field = request.FindParam(kTexts[i], 0);
    // A form that lacks a field was not made by this server's form: nothing is stored.
    if (field == nullptr) return false;
    texts[i] = field->GetValue();
    texts[i].Trim();
  }
  const bool active = request.FindParam("chkActive", 0) != nullptr;
  const bool makeDefault = request.FindParam("chkDefault", 0) != nullptr;
  TString error;
  if (!StoreNetwork(networkId, texts[0], texts[1], active, makeDefault, texts[2], texts[3],
                    texts[4], texts[5], texts[6], texts[7], texts[8], texts[9], texts[10], error)) {
    ShowMessagePage(server, connection, request, error.View(), kNetworkList);
    return true;
  }
  return false;
}

void TObjectPages::NetworkConfirmRemovePage(THttpServer& server, THttpConnection& connection,
                                            THttpRequest& request) {
  if (!CheckAccess(server, connection, request, TOperator::kRightNetworksWrite)) return;
  uint32_t networkId = 0;
  if (!GetRequiredId(server, connection, request, "networkid", networkId)) return;
  TString error;
  if (!CanDeleteNetwork(networkId, error)) {
    ShowMessagePage(server, connection, request, error.View(), kNetworkList);
    return;
  }
  TNameValueList network;
  if (!GetNetwork(network, networkId, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  TTemplateParams variables;
  variables.AddValue("networkname", network.GetText("network_name").View());
  variables.AddValue("networkid", static_cast<int>(networkId));
  if (const TNameValue* next = request.FindParam("nexturl", 0)) {
    variables.AddValue("nexturl", next->GetValue().View());
  }
  if (const TNameValue* last = request.FindParam("lasturl", 0)) {
    variables.AddValue("lasturl", last->GetValue().View());
  }
  server.RenderPage(connection, request, variables, "network_confirmdelete.xsi", nullptr, nullptr);
}

void TObjectPages::NetworkDeletePage(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request) {
  if (!CheckAccess(server, connection, request, TOperator::kRightNetworksWrite)) return;
  uint32_t networkId = 0;
  if (!GetRequiredId(server, connection, request, "networkid", networkId)) return;
  TString error;
  if (!DeleteNetwork(networkId, error)) {
    ShowMessagePage(server, connection, request, error.View(), kNetworkList);
    return;
  }
  RedirectToLastUrl(server, connection, request, kNetworkList);
}

void TObjectPages::NetworkActivatePage(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  if (!CheckAccess(server, connection, request, TOperator::kRightNetworksWrite)) return;
  uint32_t networkId = 0;
  if (!GetRequiredId(server, connection, request, "networkid", networkId)) return;
  const TString info = TString::Formatted("network.info.xsi?networkid=%u", networkId);
  RunCommand(server, connection, request, info.View(), info.View(),
             [&](TString& error) { return ActivateNetwork(networkId, error); });
}

}  // namespace ov
