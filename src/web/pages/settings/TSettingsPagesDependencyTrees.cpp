// The pages of the dependency trees: the list, the tree form with its checks and store, the
// confirmation and deletion of a tree, the tree view, and the node pages reached from it (add
// a node or a child, choose and give an agent, fold and unfold, delete a node). Every read or
// change goes through the module's data operations; the dispatcher has checked the
// dependency-tree right before any of these runs.
#include <algorithm>
#include <string>
#include <vector>

#include "core/TDependencyLevel.h"
#include "core/TDependencyNode.h"
#include "core/TDependencyTree.h"
#include "core/TOperator.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/HttpStatus.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/CommandPage.h"
#include "web/pages/kit/StatusIcons.h"
#include "web/pages/settings/TSettingsPages.h"

namespace ov {

namespace {

constexpr const char* kTreesPage = "settings.depgroup2.xsi";
constexpr const char* kTreeView = "settings.deptree_edit.xsi?treeid=%d";
constexpr const char* kFormTemplate = "settings_deptree_prop.xsi";
constexpr const char* kIndent = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
// Names longer than this are cut on the tree's rows (the tooltip keeps them whole).
constexpr size_t kShownNameLength = 30;
constexpr int kMinTestTime = 60;

// The agents a tree tests, each once.
class TIdList {
 public:
  void AddUnique(uint32_t id) {
    if (!Contains(id)) m_ids.push_back(id);
  }
  bool Contains(uint32_t id) const {
    return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
  }

 private:
  std::vector<uint32_t> m_ids;
};

// A numbered pair of a view record ("name_index"): its text, or its number (0 when absent).
int RecordInt(const TPropertyRecord& record, const char* name, int index) {
  return record.GetInt(TString::Formatted("%s_%d", name, index).CStr());
}
TString RecordText(const TPropertyRecord& record, const char* name, int index) {
  return record.GetText(TString::Formatted("%s_%d", name, index).CStr());
}

// Both parameters, or a 400 answer and false.
bool GetTwoIds(THttpServer& server, THttpConnection& connection, THttpRequest& request,
               const char* first, uint32_t& firstId, const char* second, uint32_t& secondId) {
  if (request.FindParam(first, 0) == nullptr || request.FindParam(second, 0) == nullptr) {
    server.SendStatus(connection, http::kBadRequest);
    return false;
  }
  firstId = static_cast<uint32_t>(request.GetParamInt(first));
  secondId = static_cast<uint32_t>(request.GetParamInt(second));
  return true;
}

TString TreeView(uint32_t treeId) {
  return TString::Formatted(kTreeView, static_cast<int>(treeId));
}

// Hides or shows a node's children, then back to the tree's view.
void SwitchDependencyNode(TSettingsPages& pages, THttpServer& server, THttpConnection& connection,
                          THttpRequest& request, bool show) {
  uint32_t treeId = 0;
  uint32_t nodeId = 0;
  if (!GetTwoIds(server, connection, request, "treeid", treeId, "nodeid", nodeId)) return;
  RunCommand(server, connection, request, kHomePage, TreeView(treeId).View(),
             [&](TString& error) { return pages.SetNodeHidden(treeId, nodeId, show, error); });
}

void Render(THttpServer& server, THttpConnection& connection, THttpRequest& request,
            TTemplateParams& variables, const char* templateName) {
  server.RenderPage(connection, request, variables, templateName, nullptr, nullptr);
}

// The first `count` characters of a UTF-8 text (a character is never split).
TString CutCharacters(const TString& text, size_t count) {
  const std::string_view view = text.View();
  size_t characters = 0;
  for (size_t i = 0; i < view.size(); ++i) {
    if ((static_cast<unsigned char>(view[i]) & 0xC0) == 0x80) continue;
    if (characters == count) return TString(view.substr(0, i));
    ++characters;
  }
  return text;
}

// The request's nexturl and lasturl for a confirmation page, each only when present; an
// address of another site becomes the home page.
void AddReturnLinks(const THttpRequest& request, TTemplateParams& variables) {
  TString text;
  if (request.GetParamText("nexturl", text)) {
    variables.AddValue("nexturl", IsLocalUrl(text.View()) ? text.View() : kHomePage);
  }
  if (request.GetParamText("lasturl", text)) {
    variables.AddValue("lasturl", IsLocalUrl(text.View()) ? text.View() : kHomePage);
  }
}

}  // namespace

// ---- The trees ----

void TSettingsPages::DependencyTrees(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request) {
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(kTreesPage, "Dependency tree list");
  }
  TNameValueList trees;
  TString error;
  if (!GetDependencyTreeList(trees, request.GetParamInt("sort"), error)) {
    ShowMessagePage(server, connection, request, error.View(), kTreesPage);
    return;
  }
  TTemplateParams variables;
  TTemplateVariable* loop = variables.AddLoop("l1");
  for (int i = 0; i < trees.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& tree = trees.GetRecords().GetAt(i);
    TTemplateLoopRow* row = loop->AddRow();
    row->AddValue("ACCESS_DEPENDENCY", 1);
    row->AddValue("treename", tree.GetText("name").View());
    row->AddValue("treeid", tree.GetText("id").View());
    row->AddValue("treedescription", tree.GetText("description").View());
  }
  Render(server, connection, request, variables, "settings_deptree.xsi");
}

void TSettingsPages::NewDependencyTree(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  TTemplateParams variables;
  variables.AddValue("newgroup", "1");
  variables.AddValue("lasturl", GetLocalLastUrl(request, kTreesPage).View());
  variables.AddValue("active_checked", "checked");
  variables.AddValue("testtime", "60");
  variables.AddValue("alarmgencount", "5");
  Render(server, connection, request, variables, kFormTemplate);
}

void TSettingsPages::DependencyTreeProperties(THttpServer& server, THttpConnection& connection,
                                              THttpRequest& request) {
  uint32_t treeId = 0;
  if (!GetRequiredId(server, connection, request, "treeid", treeId)) return;
  TNameValueList tree;
  TString error;
  if (!GetDependencyTree(treeId, tree, error)) {
    ShowMessagePage(server, connection, request, error.View(), kTreesPage);
    return;
  }
  TTemplateParams variables;
  variables.AddValue("alarmgencount", tree.GetText("alarmgencount").View());
  variables.AddValue("testtime", tree.GetText("testtime").View());
  variables.AddValue("lasturl", GetLocalLastUrl(request, kTreesPage).View());
  variables.AddValue("name", tree.GetText("name").View());
  variables.AddValue("comment", tree.GetText("description").View());
  variables.AddValue("treeid", static_cast<int>(treeId));
  const auto checked = [&](const char* pair, const char* variable) {
    if (TNameValue("n", tree.GetText(pair)).GetInt() != 0) {
      variables.AddValue(variable, "checked");
    }
  };
  checked("ignore_deactivated", "ignore_checked");
  checked("active", "active_checked");
  checked("usetreeag", "treeag_checked");
  Render(server, connection, request, variables, kFormTemplate);
}

void TSettingsPages::StoreDependencyTree(THttpServer& server, THttpConnection& connection,
                                         THttpRequest& request) {
  TString name;
  TString description;
  TString testTime;
  TString alarmGeneration;
  if (!request.GetParamText("txtName", name) || !request.GetParamText("txtDescription", description) ||
      !request.GetParamText("txtTesttime", testTime) ||
      !request.GetParamText("txtAlarmgen", alarmGeneration)) {
    server.SendStatus(connection, http::kBadRequest);
    return;
  }
  const bool active = request.FindParam("chkActive", 0) != nullptr;
  const bool ignoreDeactivated = request.FindParam("chkIgnore", 0) != nullptr;
  const bool useTreeAlarmGeneration = request.FindParam("chkUseTreeAG", 0) != nullptr;
  uint32_t treeId = static_cast<uint32_t>(request.GetParamInt("treeid"));
  const TString lastUrl = GetLocalLastUrl(request, kTreesPage);
  name.Trim();
  description.Trim();
  testTime.Trim();
  alarmGeneration.Trim();

  // Every check runs; the last one that fails gives the message.
  const auto number = [](const TString& text) { return TNameValue("n", text).GetInt(); };
  TString error;
  if (name.IsEmpty()) error = "Name can not be empty";
  if (number(alarmGeneration) < 1) error = "Invalid alarm generation count specified";
  if (number(testTime) < kMinTestTime) error = "Minimum test time for the tree is 60 seconds";
  if (!testTime.IsNumeric()) error = "Invalid test time specified";
  if (!alarmGeneration.IsNumeric()) error = "Invalid alarm generation count specified";
  if (alarmGeneration.IsEmpty()) error = "Alarm generation count is missing";
  if (testTime.IsEmpty()) error = "Test time is missing";

  if (error.IsEmpty() &&
      StoreDependencyTree(treeId, name, description, testTime, alarmGeneration, active,
                          ignoreDeactivated, useTreeAlarmGeneration, error)) {
    SendRedirect(server, connection, lastUrl.View());
    return;
  }
  // The form again with what was posted and the message.
  TTemplateParams variables;
  variables.AddValue("testtime", testTime.View());
  variables.AddValue("alarmgencount", alarmGeneration.View());
  variables.AddValue("lasturl", lastUrl.View());
  variables.AddValue("treeid", request.GetParamInt("treeid"));
  variables.AddValue("name", name.View());
  variables.AddValue("comment", description.View());
  variables.AddValue("error", "1");
  variables.AddValue("settings_error", error.View());
  if (active) variables.AddValue("active_checked", "checked");
  if (ignoreDeactivated) variables.AddValue("ignore_checked", "checked");
  if (useTreeAlarmGeneration) variables.AddValue("treeag_checked", "checked");
  Render(server, connection, request, variables, kFormTemplate);
}

void TSettingsPages::ConfirmDeleteDependencyTree(THttpServer& server, THttpConnection& connection,
                                                 THttpRequest& request) {
  TTemplateParams variables;
  AddReturnLinks(request, variables);
  if (request.FindParam("treeid", 0) != nullptr) {
    TNameValueList tree;
    TString error;
    if (!GetDependencyTree(static_cast<uint32_t>(request.GetParamInt("treeid")), tree, error)) {
      ShowMessagePage(server, connection, request, error.View(), "");
      return;
    }
    variables.AddValue("treename", tree.GetText("name").View());
  }
  Render(server, connection, request, variables, "settings_deptree_confirmdelete.xsi");
}

void TSettingsPages::DeleteDependencyTree(THttpServer& server, THttpConnection& connection,
                                          THttpRequest& request) {
  uint32_t treeId = 0;
  if (!GetRequiredId(server, connection, request, "treeid", treeId)) return;
  RunCommand(server, connection, request, kTreesPage, kTreesPage,
             [&](TString& error) { return DeleteDependencyTree(treeId, error); });
}

// ---- The tree view ----

void TSettingsPages::EditDependencyTree(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  const uint32_t treeId = static_cast<uint32_t>(request.GetParamInt("treeid"));
  if (treeId == 0) {
    server.SendStatus(connection, http::kBadRequest);
    return;
  }
  TNameValueList settings;
  TPropertyRecord view;
  TString error;
  if (!GetDependencyTree(treeId, settings, error) ||
      !GetDependencyTreeView(treeId, view, error)) {
    ShowMessagePage(server, connection, request, error.View(), kTreesPage);
    return;
  }
  // A display copy of its own: never in the manager's list, gone with the page.
  TRefPtr<TDependencyTree> copy = MakeRef<TDependencyTree>();
  copy->SetId(treeId);
  TTreeWalk walk{copy.Get(), treeId, 0, 0};
  {
    TString text;
    view.GetValue("curlevel", &text);
    walk.currentLevel = TNameValue("n", text).GetInt();
    view.GetValue("curnode", &text);
    walk.currentNode = TNameValue("n", text).GetInt();
  }
  for (int l = 0; l < view.GetChildCount(); ++l) {
    const TRefPtr<TPropertyRecord> record = view.GetChild(l);
    TRefPtr<TDependencyLevel> level = MakeRef<TDependencyLevel>();
    TString countText;
    record->GetValue("nodecount", &countText);
    const int count = TNameValue("n", countText).GetInt();
    for (int i = 0; i < count; ++i) {
      TRefPtr<TDependencyNode> node = MakeRef<TDependencyNode>(
          static_cast<uint32_t>(RecordInt(*record, "nodeid", i)),
          static_cast<uint32_t>(RecordInt(*record, "parentid", i)),
          static_cast<uint32_t>(RecordInt(*record, "agentid", i)));
      node->SetText1(RecordText(*record, "agentname", i));
      node->SetText2(RecordText(*record, "parentname", i));
      node->SetState(static_cast<uint32_t>(RecordInt(*record, "nodestatus", i)));
      node->SetAgentStatus(static_cast<uint32_t>(RecordInt(*record, "agentstatus", i)));
      node->SetAgentActive(RecordInt(*record, "agentactive", i) != 0);
      node->SetObjectId(static_cast<uint32_t>(RecordInt(*record, "parentobject_id", i)));
      node->SetObjectActive(RecordInt(*record, "parentobject_active", i) != 0);
      node->SetObjectInMaintenance(RecordInt(*record, "parentobject_maintenance", i) != 0);
      node->SetNetworkId(static_cast<uint32_t>(RecordInt(*record, "parentnetwork_id", i)));
      node->SetNetworkActive(RecordInt(*record, "parentnetwork_active", i) != 0);
      node->SetHasChildren(RecordInt(*record, "nodehaschildren", i) != 0);
      level->AddNode(node.Get());
    }
    copy->AddLevel(level.Get());
  }
  copy->EnsureFiveLevels();

  TTemplateParams variables;
  if (copy->GetNodeCount() > 0) {
    TTemplateVariable* loop = variables.AddLoop("l1");
    RenderDependencySubtree(*loop, 0, 0, 0, walk, copy->GetLevel(0).Get());
  } else {
    variables.AddValue("tree_empty", 1);
    variables.AddValue("curlevel", 0);
  }
  const TString name = settings.GetText("name");
  variables.AddValue("treeid", static_cast<int>(treeId));
  variables.AddValue("treename", name.View());
  variables.AddValue("comment", settings.GetText("description").View());
  variables.AddValue("tree_testtime", settings.GetText("testtime").View());
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    // The history bar escapes its names as it renders them.
    const std::string_view url =
        std::string_view(request.m_url)
            .substr(!request.m_url.empty() && request.m_url[0] == '/' ? 1 : 0);
    session->AddHistory(TString(url),
                        TString::Formatted("Dependency tree info %s", name.CStr()));
  }
  Render(server, connection, request, variables, "settings_deptree_edit2.xsi");
}

void TSettingsPages::RenderDependencySubtree(TTemplateVariable& loop, int depth, int levelIndex,
                                             uint32_t parentId, const TTreeWalk& walk,
                                             const TDependencyLevel* level) {
  if (level == nullptr) return;
  const TRefPtr<TDependencyLevel> next = walk.tree->GetNextLevel(level);
  for (int i = 0; i < level->GetNodeCount(); ++i) {
    const TRefPtr<TDependencyNode> node = level->GetNode(i);
    if (!node || node->GetParentId() != parentId) continue;
    RenderDependencyNode(*loop.AddRow(), walk, *level, *node, depth, parentId, levelIndex);
    if (next && next->FindChild(node->GetId(), 0) && node->GetState() == 0) {
      RenderDependencySubtree(loop, depth + 1, levelIndex + 1, node->GetId(), walk, next.Get());
    }
  }
}

void TSettingsPages::RenderDependencyNode(TTemplateLoopRow& row, const TTreeWalk& walk,
                                          const TDependencyLevel& level,
                                          const TDependencyNode& node, int depth,
                                          uint32_t parentId, int levelIndex) {
  if ((node.GetState() & 1u) != 0) row.AddValue("node_hidden", 1);
  row.AddValue("nodeid", static_cast<int>(node.GetId()));
  row.AddValue("curlevel", levelIndex);
  row.AddValue("parentid", static_cast<int>(parentId));
  row.AddValue("treeid", static_cast<int>(walk.treeId));
  std::string indent;
  for (int d = 0; d < depth; ++d) indent += kIndent;
  row.Add(TTemplateVariable::FromMarkup("loop_indent", indent));
  if (levelIndex == walk.currentLevel && level.IndexOfNode(node.GetId()) == walk.currentNode) {
    row.AddValue("is_current", 1);
  }
  if (node.HasChildren()) {
    row.AddValue("node_haschild", 1);
  } else if (depth < TDependencyTree::kPageLevels - 1) {
    row.AddValue("no_child", 1);
  }
  if (node.GetAgentId() == 0) return;
  const TString agentName = node.GetAgentName();
  const TString objectName = node.GetParentName();
  row.AddValue("has_agent", 1);
  row.AddValue("node_agentname", CutCharacters(agentName, kShownNameLength).View());
  row.AddValue("node_parentname", CutCharacters(objectName, kShownNameLength).View());
  row.AddValue("agent_title",
               TString::Formatted("%s - %s", objectName.CStr(), agentName.CStr()).View());
  row.AddValue("agentid", static_cast<int>(node.GetAgentId()));
  if (node.IsObjectInMaintenance()) {
    row.AddValue("PARENT_MAINTENANCE", 1);
    return;
  }
  TString title;
  TString link;
  TString icon;
  GetAgentStatusIcon(static_cast<int>(node.GetAgentStatus()), !node.IsAgentActive(),
                     !node.IsObjectActive(), !node.IsNetworkActive(),
                     static_cast<int32_t>(node.GetAgentId()),
                     static_cast<int32_t>(node.GetObjectId()),
                     static_cast<int32_t>(node.GetNetworkId()), title, link, icon);
  row.AddValue("OBJECT_STATUS_HREF", link.View());
  row.AddValue("agent_status_title", title.View());
  row.AddValue("agentstatus", icon.View());
}

// ---- The node pages ----

void TSettingsPages::AddDependencyTreeNode(THttpServer& server, THttpConnection& connection,
                                           THttpRequest& request) {
  uint32_t treeId = 0;
  uint32_t level = 0;
  if (!GetTwoIds(server, connection, request, "treeid", treeId, "level", level)) return;
  uint32_t nodeId = 0;
  RunCommand(server, connection, request, kTreesPage, TreeView(treeId).View(), [&](TString& error) {
    return AddDependencyNode(treeId, request.GetParamInt("level"),
                             static_cast<uint32_t>(request.GetParamInt("parent")), nodeId, 0,
                             error);
  });
}

void TSettingsPages::AddDependencyChildNode(THttpServer& server, THttpConnection& connection,
                                            THttpRequest& request) {
  uint32_t treeId = 0;
  uint32_t parentId = 0;
  if (!GetTwoIds(server, connection, request, "treeid", treeId, "parent", parentId)) return;
  RunCommand(server, connection, request, kTreesPage, TreeView(treeId).View(),
             [&](TString& error) { return AddChildNode(treeId, parentId, error); });
}

void TSettingsPages::SelectDependencyAgent(THttpServer& server, THttpConnection& connection,
                                           THttpRequest& request) {
  uint32_t treeId = 0;
  uint32_t nodeId = 0;
  if (!GetTwoIds(server, connection, request, "treeid", treeId, "nodeid", nodeId)) return;
  TTemplateParams variables;
  variables.AddValue("treeid", static_cast<int>(treeId));
  variables.AddValue("nodeid", static_cast<int>(nodeId));
  TString login;
  if (!server.GetSessionUser(request, login)) {
    ShowMessagePage(server, connection, request, "Failed to find current user session",
                    kHomePage);
    return;
  }
  TPropertyRecord view;
  TString error;
  if (!GetDependencyTreeView(treeId, view, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  TIdList treeAgents;
  for (int l = 0; l < view.GetChildCount(); ++l) {
    const TRefPtr<TPropertyRecord> level = view.GetChild(l);
    TString countText;
    level->GetValue("nodecount", &countText);
    const int count = TNameValue("n", countText).GetInt();
    for (int i = 0; i < count; ++i) {
      const int agentId = RecordInt(*level, "agentid", i);
      if (agentId != 0) treeAgents.AddUnique(static_cast<uint32_t>(agentId));
    }
  }
  const bool ownObjects = (server.GetSessionAccess(request) & TOperator::kRightOwnObjects) != 0;
  TNameValueList agents;
  if (!GetAgentList(agents, 0, 1, login, ownObjects, false, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  TTemplateVariable* loop = variables.AddLoop("lAgents");
  const auto addRow = [loop](std::string_view id, std::string_view name) {
    TTemplateLoopRow* row = loop->AddRow();
    row->AddValue("agentid", id);
    row->AddValue("agentname", name);
  };
  TString lastObject;
  bool first = true;
  for (int i = 0; i < agents.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& agent = agents.GetRecords().GetAt(i);
    const TString objectName = agent.GetText("objectname");
    if (first || objectName != lastObject) {
      if (!first) addRow("0:0", "");
      addRow("0:0", TString::Formatted("### %s ###", objectName.CStr()).View());
      lastObject = objectName;
      first = false;
    }
    const TString idText = agent.GetText("id");
    const uint32_t agentId = static_cast<uint32_t>(TNameValue("n", idText).GetInt());
    if (treeAgents.Contains(agentId) ||
        TNameValue("n", agent.GetText("hasdependency")).GetInt() != 0) {
      continue;
    }
    addRow(TString::Formatted("%s:%s", agent.GetText("objectid").CStr(), idText.CStr())
               .View(),
           agent.GetText("name").View());
  }
  Render(server, connection, request, variables, "settings_deptree_addagents.xsi");
}

void TSettingsPages::SetDependencyAgent(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  uint32_t treeId = 0;
  uint32_t nodeId = 0;
  TString choice;
  if (!GetTwoIds(server, connection, request, "treeid", treeId, "nodeid", nodeId)) return;
  if (!request.GetParamText("lstAgents", choice)) {
    server.SendStatus(connection, http::kBadRequest);
    return;
  }
  // "object:agent"; the heading and separator rows send "0:0" and change nothing.
  const size_t colon = choice.View().find(':');
  const uint32_t agentId =
      colon == std::string_view::npos
          ? 0
          : static_cast<uint32_t>(
                TNameValue("n", TString(choice.View().substr(colon + 1))).GetInt());
  if (agentId == 0) {
    SendRedirect(server, connection, TreeView(treeId).View());
    return;
  }
  TString error;
  // An operator limited to the own objects gives no agent of another group's object, whatever
  // the form sent.
  if ((server.GetSessionAccess(request) & TOperator::kRightOwnObjects) != 0) {
    TString login;
    TNameValueList agents;
    bool own = false;
    if (server.GetSessionUser(request, login) &&
        GetAgentList(agents, 0, -1, login, true, false, error)) {
      for (int i = 0; i < agents.GetRecords().GetCount() && !own; ++i) {
        own = TNameValue("n", agents.GetRecords().GetAt(i).GetText("id")).GetInt() ==
              static_cast<int>(agentId);
      }
    }
    if (!own) {
      ShowMessagePage(server, connection, request, kNoAccessMessage, kHomePage);
      return;
    }
  }
  const bool done = AddDependencyNode(treeId, 0, 0, nodeId, agentId, error);
  AnswerCommand(server, connection, request, done, error, kHomePage, TreeView(treeId).View());
}

void TSettingsPages::HideDependencyNode(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  SwitchDependencyNode(*this, server, connection, request, false);
}

void TSettingsPages::ShowDependencyNode(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  SwitchDependencyNode(*this, server, connection, request, true);
}

void TSettingsPages::ConfirmDeleteDependencyNode(THttpServer& server, THttpConnection& connection,
                                                 THttpRequest& request) {
  uint32_t treeId = 0;
  uint32_t nodeId = 0;
  if (!GetTwoIds(server, connection, request, "treeid", treeId, "nodeid", nodeId)) return;
  TTemplateParams variables;
  AddReturnLinks(request, variables);
  variables.AddValue("treeid", static_cast<int>(treeId));
  variables.AddValue("nodeid", static_cast<int>(nodeId));
  Render(server, connection, request, variables, "settings_deptree_confirmdelete_node.xsi");
}

void TSettingsPages::DeleteDependencyNode(THttpServer& server, THttpConnection& connection,
                                          THttpRequest& request) {
  uint32_t treeId = 0;
  uint32_t nodeId = 0;
  if (!GetTwoIds(server, connection, request, "treeid", treeId, "nodeid", nodeId)) return;
  RunCommand(server, connection, request, TreeView(treeId).View(), TreeView(treeId).View(),
             [&](TString& error) { return DeleteNode(treeId, nodeId, error); });
}

}  // namespace ov
