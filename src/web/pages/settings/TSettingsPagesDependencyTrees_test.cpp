// The dependency-tree pages through a real web server (the page-capture helper) over the real
// core model and the real object module's agent list: the tree view's rows, indents, marks and
// status icons, the tree form's checks, the agent choice with its headings, the own-objects
// limit, and the refusal of every page without the dependency-tree right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TDependencyTree.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TReadGuard.h"
#include "foundation/TTemplateVariable.h"
#include "foundation/TWriteGuard.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "web/pages/objects/TObjectModule.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {
namespace {

constexpr const char* kNbsp5 = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
constexpr uint32_t kAllButOwn = 0xFFFFF & ~0x80u;

// The settings module with the object module's real agent list (the model's own object module
// is a recording fake).
class TModuleWithAgents : public TSettingsModule {
 public:
  explicit TModuleWithAgents(TTavrixCore& core)
      : TSettingsModule(core.GetPageContext(), 50), m_objects(core.GetPageContext(), 50) {}
  bool GetAgentList(TNameValueList& result, int, int sortColumn, const TString& login,
                    bool ownObjectsOnly, bool further, TString& error) override {
    return m_objects.GetAgentList(result, 0, login, ownObjectsOnly, sortColumn, further, error);
  }

 private:
  TObjectModule m_objects;
};

class TDependencyTreePagesTest : public ::testing::Test {
 protected:
  TDependencyTreePagesTest() : m_module(m_model.Core()) {
    m_capture.SetSettingsModule(&m_module);
    m_capture.AddOperator("admin", "pw", kAllButOwn);
    m_admin = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_admin.empty());
    TRefPtr<TNetwork> network = MakeRef<TNetwork>();
    network->SetName("lan");
    {
      TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
      EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
      EXPECT_TRUE(Core().GetModel().GetObjectStore().AddNetwork(network.Get()));
    }
    m_network = network;
  }

  TTavrixCore& Core() { return m_model.Core(); }
  TPageCapture::TPage Get(const std::string& url) { return m_capture.Get(url, m_admin); }
  TPageCapture::TPage Post(const std::string& url, const std::string& body) {
    return m_capture.Post(url, body, m_admin);
  }
  TRefPtr<TTavrixObject> AddObject(const char* name, std::initializer_list<const char*> agents) {
    TRefPtr<TTavrixObject> object = m_model.AddObject(name, agents);
    object->SetNetworkId(m_network->GetId());
    return object;
  }
  uint32_t NewTree(const char* name) {
    uint32_t id = 0;
    TString error;
    EXPECT_TRUE(m_module.StoreDependencyTree(id, name, "d", "60", "5", true, false, false, error));
    return id;
  }
  uint32_t AddNode(uint32_t treeId, int level, uint32_t parentId, uint32_t agentId) {
    uint32_t nodeId = 0;
    TString error;
    EXPECT_TRUE(m_module.AddDependencyNode(treeId, level, parentId, nodeId, agentId, error))
        << error.Str();
    return nodeId;
  }
  // A child below the parent with the agent (0: none); its id.
  uint32_t AddChild(uint32_t treeId, uint32_t parentId, uint32_t agentId) {
    TString error;
    EXPECT_TRUE(m_module.AddChildNode(treeId, parentId, error));
    TRefPtr<TDependencyTree> tree;
    {
      TReadGuard trees(Core().GetModel().GetDependencyTreeStore().GetLock());
      EXPECT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
      tree = Core().GetModel().GetDependencyTreeStore().FindDependencyTree(treeId);
    }
    int levelIndex = -1;
    tree->FindNode(parentId, &levelIndex);
    const TRefPtr<TDependencyLevel> below = tree->GetLevel(levelIndex + 1);
    uint32_t nodeId = below->GetNode(below->GetNodeCount() - 1)->GetId();
    if (agentId != 0) {
      EXPECT_TRUE(m_module.AddDependencyNode(treeId, 0, 0, nodeId, agentId, error));
    }
    return nodeId;
  }
  static std::vector<std::string> Loop(const TPageCapture::TPage& page, const char* name,
                                       const char* loopName = "l1") {
    std::vector<std::string> values;
    const TTemplateVariable* loop = page.variables.Find(loopName);
    if (loop == nullptr) return values;
    for (int i = 0; i < loop->GetRowCount(); ++i) {
      const TTemplateVariable* value = loop->GetRow(i).Find(name);
      values.push_back(value != nullptr ? value->GetValue().Str() : "-");
    }
    return values;
  }
  TPageCapture::TPage View(uint32_t treeId) {
    const TPageCapture::TPage page = Get("settings.deptree_edit.xsi?treeid=" +
                                         std::to_string(treeId));
    EXPECT_EQ(page.templateName, "settings_deptree_edit2.xsi") << page.message;
    return page;
  }

  TModelTestCore m_model;
  TModuleWithAgents m_module;
  TPageCapture m_capture;
  std::string m_admin;
  TRefPtr<TNetwork> m_network;
};

TEST_F(TDependencyTreePagesTest, ViewRowsIndentsAndMarks) {
  TRefPtr<TTavrixObject> host = AddObject("host", {"root", "child", "grandchild"});
  const uint32_t treeId = NewTree("T");
  const TPageCapture::TPage empty = View(treeId);
  EXPECT_EQ(empty.Variable("tree_empty"), "1");
  EXPECT_FALSE(empty.Has("l1"));

  const uint32_t root = AddNode(treeId, 0, 0, host->GetAgent(0)->GetId());
  const uint32_t child = AddChild(treeId, root, host->GetAgent(1)->GetId());
  const uint32_t grandchild = AddChild(treeId, child, host->GetAgent(2)->GetId());
  // Not reachable from a root: a parent that names no node, a lower node with parent 0.
  AddNode(treeId, 1, 777777, 0);
  AddNode(treeId, 2, 0, 0);

  TPageCapture::TPage page = View(treeId);
  EXPECT_EQ(Loop(page, "nodeid"), (std::vector<std::string>{std::to_string(root),
                                                             std::to_string(child),
                                                             std::to_string(grandchild)}));
  EXPECT_EQ(Loop(page, "loop_indent"),
            (std::vector<std::string>{"", kNbsp5, std::string(kNbsp5) + kNbsp5}));
  EXPECT_EQ(Loop(page, "curlevel"), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(Loop(page, "is_current"), (std::vector<std::string>{"1", "-", "-"}));
  EXPECT_EQ(Loop(page, "node_haschild"), (std::vector<std::string>{"1", "1", "-"}));
  EXPECT_EQ(Loop(page, "no_child"), (std::vector<std::string>{"-", "-", "1"}));
  EXPECT_EQ(Loop(page, "node_agentname"),
            (std::vector<std::string>{"root", "child", "grandchild"}));
  EXPECT_EQ(page.Variable("treename"), "T");
  EXPECT_EQ(page.Variable("tree_testtime"), "60");

  // Folding the child leaves its row, marked, and drops the grandchild.
  ASSERT_EQ(Get("settings.deptree_hidenode.xsi?treeid=" + std::to_string(treeId) +
                "&nodeid=" + std::to_string(child))
                .location,
            "settings.deptree_edit.xsi?treeid=" + std::to_string(treeId));
  page = View(treeId);
  EXPECT_EQ(Loop(page, "nodeid"),
            (std::vector<std::string>{std::to_string(root), std::to_string(child)}));
  EXPECT_EQ(Loop(page, "node_hidden"), (std::vector<std::string>{"-", "1"}));
  EXPECT_EQ(Loop(page, "node_haschild"), (std::vector<std::string>{"1", "1"}));
  Get("settings.deptree_shownode.xsi?treeid=" + std::to_string(treeId) +
      "&nodeid=" + std::to_string(child));
  EXPECT_EQ(Loop(View(treeId), "nodeid").size(), 3u);

  // A chain down to the last level: its last node has neither child mark.
  uint32_t node = grandchild;
  node = AddChild(treeId, node, 0);
  node = AddChild(treeId, node, 0);
  page = View(treeId);
  ASSERT_EQ(Loop(page, "nodeid").size(), 5u);
  EXPECT_EQ(Loop(page, "nodeid")[4], std::to_string(node));
  EXPECT_EQ(Loop(page, "node_haschild")[4], "-");
  EXPECT_EQ(Loop(page, "no_child")[4], "-");
  EXPECT_EQ(Loop(page, "has_agent")[4], "-");
  EXPECT_EQ(Loop(page, "no_child")[3], "-");
  EXPECT_EQ(Loop(page, "node_haschild")[3], "1");
}

TEST_F(TDependencyTreePagesTest, ViewNamesAndStatusIcons) {
  const std::string longName(31, 'n');
  TRefPtr<TTavrixObject> host = AddObject("host", {longName.c_str(), "ok"});
  TRefPtr<TTavrixObject> maintained = AddObject("maintained", {"m"});
  TRefPtr<TTavrixObject> off = AddObject("off", {"agent off", "object off", "network off"});
  maintained->SetInMaintenance(true);
  host->GetAgent(1)->SetStatus(TTavrixPlugin::kStatusFailed);
  const uint32_t treeId = NewTree("T");
  AddNode(treeId, 0, 0, host->GetAgent(0)->GetId());
  AddNode(treeId, 0, 0, host->GetAgent(1)->GetId());
  AddNode(treeId, 0, 0, maintained->GetAgent(0)->GetId());

  TPageCapture::TPage page = View(treeId);
  EXPECT_EQ(Loop(page, "node_agentname")[0], std::string(30, 'n'));
  EXPECT_EQ(Loop(page, "agent_title")[0], "host - " + longName);
  EXPECT_EQ(Loop(page, "agentstatus")[1], "sym_yellow.gif");
  EXPECT_EQ(Loop(page, "PARENT_MAINTENANCE"), (std::vector<std::string>{"-", "-", "1"}));
  EXPECT_EQ(Loop(page, "agentstatus")[2], "-");
  EXPECT_EQ(Loop(page, "OBJECT_STATUS_HREF")[2], "-");

  // The grey icon: the agent, its object, its network, tested in that order (the titles as
  // escaped on entry).
  const uint32_t greyTree = NewTree("Grey");
  for (int i = 0; i < 3; ++i) AddNode(greyTree, 0, 0, off->GetAgent(i)->GetId());
  off->GetAgent(0)->SetActive(false);
  page = View(greyTree);
  EXPECT_EQ(Loop(page, "agent_status_title")[0], "This agent is deactivated");
  EXPECT_EQ(Loop(page, "agentstatus")[0], "sym_grey.gif");
  off->SetActive(false);
  page = View(greyTree);
  EXPECT_EQ(Loop(page, "agent_status_title"),
            (std::vector<std::string>{"This agent is deactivated",
                                      "This agent&#39;s object is deactivated",
                                      "This agent&#39;s object is deactivated"}));
  off->SetActive(true);
  m_network->SetActive(false);
  page = View(greyTree);
  EXPECT_EQ(Loop(page, "agent_status_title"),
            (std::vector<std::string>{"This agent is deactivated",
                                      "This agent&#39;s network is deactivated",
                                      "This agent&#39;s network is deactivated"}));
}

TEST_F(TDependencyTreePagesTest, TreeFormChecks) {
  static const struct {
    const char* label;
    const char* body;
    const char* error;  // "" : stored
  } kCases[] = {
      {"short test time", "txtName=a&txtDescription=&txtTesttime=30&txtAlarmgen=5",
       "Minimum test time for the tree is 60 seconds"},
      {"least values", "txtName=b&txtDescription=&txtTesttime=60&txtAlarmgen=1", ""},
      {"empty test time", "txtName=c&txtDescription=&txtTesttime=&txtAlarmgen=5",
       "Test time is missing"},
      {"letters", "txtName=d&txtDescription=&txtTesttime=abc&txtAlarmgen=5",
       "Invalid test time specified"},
      {"letters twice", "txtName=d&txtDescription=&txtTesttime=abc&txtAlarmgen=abc",
       "Invalid alarm generation count specified"},
      {"empty name and short time", "txtName=&txtDescription=&txtTesttime=30&txtAlarmgen=5",
       "Minimum test time for the tree is 60 seconds"},
      {"empty name", "txtName=%20&txtDescription=&txtTesttime=60&txtAlarmgen=5",
       "Name can not be empty"},
      {"no alarm generation", "txtName=e&txtDescription=&txtTesttime=60&txtAlarmgen=0",
       "Invalid alarm generation count specified"},
      {"name taken", "txtName=b&txtDescription=&txtTesttime=60&txtAlarmgen=1",
       "Dependency tree with this name already exists"},
      {"trimmed", "txtName=f&txtDescription=&txtTesttime=%2090%20&txtAlarmgen=2", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const TPageCapture::TPage page =
        Post("settings.deptree_store.xsi", std::string(c.body) + "&chkActive=1");
    if (*c.error == '\0') {
      EXPECT_EQ(page.status, 302) << page.Variable("settings_error");
      EXPECT_EQ(page.location, "settings.depgroup2.xsi");
    } else {
      EXPECT_EQ(page.templateName, "settings_deptree_prop.xsi");
      EXPECT_EQ(page.Variable("settings_error"), c.error);
      EXPECT_EQ(page.Variable("error"), "1");
      EXPECT_EQ(page.Variable("active_checked"), "checked");
      EXPECT_FALSE(page.Has("ignore_checked"));
    }
  }
  TNameValueList trees;
  TString error;
  ASSERT_TRUE(m_module.GetDependencyTreeList(trees, 0, error));
  ASSERT_EQ(trees.GetRecords().GetCount(), 2);
  TString id;
  trees.GetRecords().GetAt(1).GetValue("id", &id);
  TNameValueList pairs;
  ASSERT_TRUE(m_module.GetDependencyTree(static_cast<uint32_t>(std::stoul(id.Str())), pairs,
                                         error));
  TString testTime;
  pairs.GetValue("testtime", &testTime);
  EXPECT_EQ(testTime.Str(), "90");

  // A name with markup comes back escaped once, on entry.
  const TPageCapture::TPage page = Post(
      "settings.deptree_store.xsi", "txtName=%3Cb%3E&txtDescription=&txtTesttime=1&txtAlarmgen=1");
  EXPECT_EQ(page.Variable("name"), "&lt;b&gt;");
  // The list in name order and in description order.
  EXPECT_EQ(Loop(Get("settings.depgroup2.xsi"), "treename"),
            (std::vector<std::string>{"b", "f"}));
  // A missing form field: no store.
  EXPECT_EQ(Post("settings.deptree_store.xsi", "txtName=x&txtTesttime=60&txtAlarmgen=1").status,
            400);
}

TEST_F(TDependencyTreePagesTest, AgentChoiceAndOwnObjects) {
  TRefPtr<TTavrixObject> alpha = AddObject("alpha", {"a1", "a2"});
  TRefPtr<TTavrixObject> beta = AddObject("beta", {"b1"});
  TRefPtr<TTavrixObject> gamma = AddObject("gamma", {"g1"});
  const uint32_t treeId = NewTree("T");
  const uint32_t otherTree = NewTree("U");
  AddNode(treeId, 0, 0, alpha->GetAgent(0)->GetId());
  AddNode(otherTree, 0, 0, beta->GetAgent(0)->GetId());
  const std::string tree = std::to_string(treeId);

  TPageCapture::TPage page = Get("settings.deptree_selectagent.xsi?treeid=" + tree + "&nodeid=0");
  ASSERT_EQ(page.templateName, "settings_deptree_addagents.xsi");
  const std::string a2 = std::to_string(alpha->GetId()) + ":" +
                         std::to_string(alpha->GetAgent(1)->GetId());
  const std::string g1 = std::to_string(gamma->GetId()) + ":" +
                         std::to_string(gamma->GetAgent(0)->GetId());
  EXPECT_EQ(Loop(page, "agentid", "lAgents"),
            (std::vector<std::string>{"0:0", a2, "0:0", "0:0", "0:0", "0:0", g1}));
  EXPECT_EQ(Loop(page, "agentname", "lAgents"),
            (std::vector<std::string>{"### alpha ###", "a2", "", "### beta ###", "",
                                      "### gamma ###", "g1"}));
  EXPECT_EQ(page.Variable("nodeid"), "0");

  // A heading row, a foreign agent and a fresh one.
  const std::string setAgent = "settings.deptree_setagent.xsi";
  const std::string view = "settings.deptree_edit.xsi?treeid=" + tree;
  EXPECT_EQ(Post(setAgent, "treeid=" + tree + "&nodeid=0&lstAgents=0%3A0").location, view);
  EXPECT_EQ(Post(setAgent, "treeid=" + tree + "&nodeid=0&lstAgents=" +
                               std::to_string(beta->GetId()) + "%3A" +
                               std::to_string(beta->GetAgent(0)->GetId()))
                .location,
            view);
  EXPECT_EQ(Post(setAgent, "treeid=" + tree + "&nodeid=0&lstAgents=" + g1).location, view);
  EXPECT_EQ(Loop(View(treeId), "agentid"),
            (std::vector<std::string>{std::to_string(alpha->GetAgent(0)->GetId()),
                                      std::to_string(gamma->GetAgent(0)->GetId())}));
  EXPECT_TRUE(gamma->GetAgent(0)->IsInDependencyTree());

  // An operator limited to the own objects sees and gives only those.
  const uint32_t ownId = m_model.AddOperator("own");
  alpha->SetOperatorGroupId(m_model.AddOperatorGroup("team", {ownId}));
  m_capture.AddOperator("own", "pw", TOperator::kRightDependency | TOperator::kRightOwnObjects);
  const std::string own = m_capture.LogIn("own", "pw");
  page = m_capture.Get("settings.deptree_selectagent.xsi?treeid=" + tree + "&nodeid=0", own);
  EXPECT_EQ(Loop(page, "agentname", "lAgents"),
            (std::vector<std::string>{"### alpha ###", "a2"}));
  TRefPtr<TTavrixObject> delta = AddObject("delta", {"d1"});
  const std::string d1 = std::to_string(delta->GetId()) + ":" +
                         std::to_string(delta->GetAgent(0)->GetId());
  page = m_capture.Post(setAgent, "treeid=" + tree + "&nodeid=0&lstAgents=" + d1, own);
  EXPECT_EQ(page.message, "You do not have sufficient access to view this page");
  EXPECT_FALSE(delta->GetAgent(0)->IsInDependencyTree());
  page = m_capture.Post(setAgent, "treeid=" + tree + "&nodeid=0&lstAgents=" + a2, own);
  EXPECT_EQ(page.location, view);
  EXPECT_TRUE(alpha->GetAgent(1)->IsInDependencyTree());
}

TEST_F(TDependencyTreePagesTest, NodePagesAndMessages) {
  const uint32_t treeId = NewTree("T");
  const std::string tree = std::to_string(treeId);
  const std::string view = "settings.deptree_edit.xsi?treeid=" + tree;
  EXPECT_EQ(Get("settings.deptree_addnode.xsi?treeid=" + tree + "&level=0").location, view);
  TPageCapture::TPage page = Get("settings.deptree_addnode.xsi?treeid=" + tree + "&level=5");
  EXPECT_EQ(page.message, "Dependency level has been deleted");
  const std::string root = Loop(View(treeId), "nodeid").at(0);
  page = Get("settings.deptree_confirmdelete_node.xsi?treeid=" + tree + "&nodeid=" + root +
             "&lasturl=" + "settings.depgroup2.xsi");
  EXPECT_EQ(page.templateName, "settings_deptree_confirmdelete_node.xsi");
  EXPECT_EQ(page.Variable("nodeid"), root);
  EXPECT_EQ(page.Variable("lasturl"), "settings.depgroup2.xsi");
  EXPECT_FALSE(page.Has("nexturl"));
  EXPECT_EQ(Get("settings.deptree_deletenode.xsi?treeid=" + tree + "&nodeid=" + root).location,
            view);
  // Gone meanwhile: deleting again goes back quietly, hiding shows the message.
  EXPECT_EQ(Get("settings.deptree_deletenode.xsi?treeid=" + tree + "&nodeid=" + root).location,
            view);
  page = Get("settings.deptree_hidenode.xsi?treeid=" + tree + "&nodeid=" + root);
  EXPECT_EQ(page.message, "Node has been deleted");
  EXPECT_EQ(page.lastUrl, "index.xsi");

  page = Get("settings.deptree_confirmdelete.xsi?treeid=" + tree +
             "&nexturl=settings.deptree_delete.xsi%3Ftreeid%3D" + tree);
  EXPECT_EQ(page.Variable("treename"), "T");
  EXPECT_EQ(Get("settings.deptree_delete.xsi?treeid=" + tree).location, "settings.depgroup2.xsi");
  EXPECT_EQ(Get("settings.deptree_delete.xsi?treeid=" + tree).location, "settings.depgroup2.xsi");
  page = Get(view.c_str());
  EXPECT_EQ(page.message, "Dependency tree has been deleted");
}

TEST_F(TDependencyTreePagesTest, EveryPageNeedsTheRight) {
  const uint32_t treeId = NewTree("T");
  const uint32_t root = AddNode(treeId, 0, 0, 0);
  m_capture.AddOperator("viewer", "pw", kAllButOwn & ~TOperator::kRightDependency);
  const std::string viewer = m_capture.LogIn("viewer", "pw");
  const std::string ids = "treeid=" + std::to_string(treeId) + "&nodeid=" + std::to_string(root);
  static const char* const kPages[] = {
      "depgroup2", "deptree_new", "deptree_settings", "deptree_confirmdelete", "deptree_delete",
      "deptree_edit", "deptree_addnode", "deptree_addchild", "deptree_selectagent",
      "deptree_hidenode", "deptree_shownode", "deptree_confirmdelete_node",
      "deptree_deletenode"};
  for (const char* word : kPages) {
    SCOPED_TRACE(word);
    const TPageCapture::TPage page = m_capture.Get(
        std::string("settings.") + word + ".xsi?" + ids + "&level=0&parent=" +
            std::to_string(root),
        viewer);
    EXPECT_EQ(page.message, "You do not have sufficient access to view this page");
  }
  for (const char* word : {"deptree_store", "deptree_setagent"}) {
    SCOPED_TRACE(word);
    const TPageCapture::TPage page = m_capture.Post(
        std::string("settings.") + word + ".xsi",
        ids + "&lstAgents=1%3A1&txtName=x&txtDescription=&txtTesttime=60&txtAlarmgen=1", viewer);
    EXPECT_EQ(page.message, "You do not have sufficient access to view this page");
  }
  TString error;
  TPropertyRecord view;
  ASSERT_TRUE(m_module.GetDependencyTreeView(treeId, view, error));
  TNameValueList trees;
  ASSERT_TRUE(m_module.GetDependencyTreeList(trees, 0, error));
  EXPECT_EQ(trees.GetRecords().GetCount(), 1);
}

}  // namespace
}  // namespace ov
