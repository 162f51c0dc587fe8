// The import and dependency pages through a real server (TPageCapture) on the module's model
// (TObjectTestModel): the upload taken out of its multipart body, the rights of both pairs
// of pages, and the dependency form shown fresh, shown again with its message and choices
// kept, and stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TDependencyTree.h"
#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "foundation/TReadGuard.h"
#include "foundation/TTemplateVariable.h"
#include "testing/TObjectTestModel.h"
#include "testing/TPageCapture.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;
using TPage = TPageCapture::TPage;

constexpr uint32_t kImport = 0x20 | 0x40 | 0x8000 | 0x40000;

Names Column(const TTemplateLoopRow& scope, const char* loop, const char* name) {
  Names values;
  const TTemplateVariable* rows = scope.Find(loop);
  if (rows == nullptr) return values;
  for (int i = 0; i < rows->GetRowCount(); ++i) {
    const TTemplateVariable* value = rows->GetRow(i).Find(name);
    values.push_back(value != nullptr ? value->GetValue().Str() : std::string());
  }
  return values;
}

// The module with the import recorded instead of run, and the tree list read from the
// manager (the settings module that answers it elsewhere is absent here).
class TImportObjectModule : public TObjectModule {
 public:
  TImportObjectModule(TTavrixCore& core)
      : TObjectModule(core.GetPageContext(), 200), m_core(core) {}
  bool ImportObjects(const TString& text, TString& error) override {
    imported.push_back(text.Str());
    if (text.Str() == "refuse") {
      error = "The operation failed, no objects was added";
      return false;
    }
    return true;
  }
  bool GetDependencyTreeList(TNameValueList& result, int, TString&) override {
    TReadGuard trees(m_core.GetModel().GetDependencyTreeStore().GetLock());
    if (!trees.Lock(TTavrixCore::kLockTimeoutMs)) return false;
    for (int i = 0; i < m_core.GetModel().GetDependencyTreeStore().GetDependencyTreeCount(); ++i) {
      TPropertyRecord record;
      record.AddValue("name",
                      m_core.GetModel().GetDependencyTreeStore().GetDependencyTree(i)->GetName());
      record.AddValue(
          "id", static_cast<int>(
                    m_core.GetModel().GetDependencyTreeStore().GetDependencyTree(i)->GetId()));
      result.GetRecords().AddTail(record);
    }
    return true;
  }
  std::vector<std::string> imported;

 private:
  TTavrixCore& m_core;
};

class TObjectPagesImportTest : public ::testing::Test {
 protected:
  TObjectPagesImportTest() {
    m_capture.SetObjectModule(&m_module);
    m_capture.AddOperator("admin", "pw", kImport);
    m_capture.AddOperator("own", "pw", kImport | 0x80);
    m_capture.AddOperator("nodep", "pw", 0x20 | 0x40 | 0x40000);
    m_admin = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_admin.empty());
  }
  std::string Id(const char* name) { return std::to_string(m_model.Object(name)->GetId()); }
  std::string Agent(const char* name) { return std::to_string(m_model.AgentId(name)); }

  TObjectTestModel m_model;
  TImportObjectModule m_module{m_model.Core()};
  TPageCapture m_capture;
  std::string m_admin;
};

TEST_F(TObjectPagesImportTest, UploadTakenOutOfTheMultipartBody) {
  const std::string file = "Content-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n"
                           "Content-Type: text/plain\r\n\r\n";
  static const std::string kType = "Content-Type: multipart/form-data; boundary=XyZ\r\n";
  const std::string exact(TObjectPages::kMaxImportSize, 'h');
  struct TCase {
    const char* name;
    std::string headers;
    std::string body;
    const char* imported;  // null: nothing handed to the import
    const char* message;   // null: redirected to the object list
  };
  const TCase kCases[] = {
      {"blanks after boundary=",
       "Content-Type: multipart/form-data; boundary=   XyZ  \r\n",
       "--XyZ\r\n" + file + "  h1;127.0.0.1;d\r\n\r\n--XyZ--\r\n", "h1;127.0.0.1;d", nullptr},
      {"only the first part", kType,
       "--XyZ\r\n" + file + "first\r\n--XyZ\r\n" + file + "second\r\n--XyZ--\r\n", "first",
       nullptr},
      {"zero byte ends the text", kType,
       "--XyZ\r\n" + file + "one" + std::string(1, '\0') + "two\r\n--XyZ--\r\n", "one", nullptr},
      {"exactly the largest file", kType, "--XyZ\r\n" + file + exact + "\r\n--XyZ--\r\n",
       "<exact>", nullptr},
      {"one character more", kType, "--XyZ\r\n" + file + exact + "h\r\n--XyZ--\r\n", nullptr,
       "Object import failed (too big file)"},
      {"no Content-Type", "", "--XyZ\r\n" + file + "h1\r\n--XyZ--\r\n", nullptr,
       "Object import failed (no content)"},
      {"no boundary", "Content-Type: multipart/form-data\r\n",
       "--XyZ\r\n" + file + "h1\r\n--XyZ--\r\n", nullptr, "Object import failed (no content)"},
      {"no end of part headers", kType, "--XyZ\r\nContent-Disposition: form-data\r\nh1--XyZ--",
       nullptr, "Object import failed (no content)"},
      {"empty body", kType, "", nullptr, "Object import failed (no content)"},
      {"import refused", kType, "--XyZ\r\n" + file + "refuse\r\n--XyZ--\r\n", "refuse",
       "The operation failed, no objects was added"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.name);
    m_module.imported.clear();
    const TPage page = m_capture.PostRaw("object.doimport.xsi", c.headers, c.body, m_admin);
    SCOPED_TRACE(std::to_string(page.status) + " " + page.message);
    if (c.imported == nullptr) {
      EXPECT_TRUE(m_module.imported.empty());
    } else {
      ASSERT_EQ(m_module.imported.size(), 1u);
      EXPECT_EQ(m_module.imported[0], std::string(c.imported) == "<exact>" ? exact : c.imported);
    }
    if (c.message == nullptr) {
      EXPECT_EQ(page.status, 302);
      EXPECT_EQ(page.location, "object.list.xsi");
    } else {
      EXPECT_EQ(page.templateName, "message_ok.xsi");
      EXPECT_EQ(page.message, c.message);
      EXPECT_EQ(page.lastUrl, "index.xsi");
    }
  }
}

TEST_F(TObjectPagesImportTest, ImportNeedsObjectsAndAdministratorAndNotOwnObjectsOnly) {
  const std::string own = m_capture.LogIn("own", "pw");
  const std::string body = "--B\r\n\r\nh1\r\n--B--";
  const std::string type = "Content-Type: multipart/form-data; boundary=B\r\n";
  EXPECT_EQ(m_capture.Get("object.import.xsi", m_admin).templateName, "object_import.xsi");
  static const char* const kUrls[] = {"object.import.xsi", "object.doimport.xsi"};
  for (const char* url : kUrls) {
    SCOPED_TRACE(url);
    const TPage page = m_capture.PostRaw(url, type, body, own);
    EXPECT_EQ(page.message, TObjectPages::kNoAccess);
  }
  EXPECT_TRUE(m_module.imported.empty());
}

TEST_F(TObjectPagesImportTest, DependencyFormOffersFreeAgentsAndKeepsTheChoices) {
  TString error;
  ASSERT_TRUE(m_module.CreateDependencyTree(
      [&] {
        TNameValueList form;
        form.AddPair("lstTree", "0");
        form.AddPair("objectid", TString(Id("alpha")));
        form.AddPair("lstAgents", TString(Agent("a_fail")));
        form.AddPair("txtTreeName", "<core>");
        return form;
      }(),
      0, error));
  const std::string tree = [&] {
    TReadGuard trees(m_model.Core().GetModel().GetDependencyTreeStore().GetLock());
    EXPECT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    return std::to_string(
        m_model.Core().GetModel().GetDependencyTreeStore().GetDependencyTree(0)->GetId());
  }();
  const TPage page = m_capture.Get("object.createdep.xsi?objectid=" + Id("alpha") + "&lstTree=" +
                                       tree + "&lstAgents=" + Agent("a_ok") + "&lstChilds=" +
                                       Agent("third") + "&lstChilds=" + Agent("a_off") +
                                       "&lasturl=object.info.xsi",
                                   m_admin);
  ASSERT_EQ(page.templateName, "object_createdep.xsi");
  EXPECT_EQ(Column(page.variables, "lTree", "treename"), Names{"&lt;core&gt;"});
  EXPECT_EQ(Column(page.variables, "lTree", "selected"), Names{"selected"});
  // a_fail is in the tree: offered neither as root nor as child.
  const Names names = Column(page.variables, "lAgents", "agentname");
  EXPECT_EQ(std::count(names.begin(), names.end(), "a_fail"), 0);
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(Column(page.variables, "lChilds", "agentname"), names);
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(Column(page.variables, "lAgents", "selected")[i],
              names[i] == "a_ok" ? "selected" : "");
    EXPECT_EQ(Column(page.variables, "lChilds", "selected")[i],
              names[i] == "third" || names[i] == "a_off" ? "selected" : "");
  }
  EXPECT_EQ(page.Variable("objectid"), Id("alpha"));
  EXPECT_EQ(page.Variable("lasturl"), "object.info.xsi");
  EXPECT_FALSE(page.Has("error"));

  EXPECT_EQ(m_capture.Get("object.createdep.xsi", m_admin).status, 400);
  const std::string nodep = m_capture.LogIn("nodep", "pw");
  EXPECT_EQ(m_capture.Get("object.createdep.xsi?objectid=" + Id("alpha"), nodep).message,
            TObjectPages::kNoAccess);
}

TEST_F(TObjectPagesImportTest, DependencyActionChecksThenCreates) {
  const std::string alpha = "objectid=" + Id("alpha");
  static const struct {
    const char* name;
    const char* fields;  // after objectid; $ROOT and $CHILD stand for agent ids
    int status;
    const char* formError;  // the form shown again with this text (as escaped on entry)
    const char* typedName;  // the new tree's name it keeps
  } kCases[] = {
      {"empty new name", "&lstTree=0&txtTreeName=+&lstAgents=$ROOT&lstChilds=$CHILD", 200,
       "Name of new dependency tree can&#39;t be empty", " "},
      {"no root agent", "&lstTree=0&txtTreeName=web+%3Cb%3E&lstAgents=0&lstChilds=$CHILD", 200,
       "Select a root agent", "web &lt;b&gt;"},
      {"missing name field", "&lstTree=0&lstAgents=$ROOT", 400, nullptr, nullptr},
      {"missing tree field", "&txtTreeName=web&lstAgents=$ROOT", 400, nullptr, nullptr},
      {"missing root field", "&lstTree=0&txtTreeName=web", 400, nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string fields = c.fields;
    for (const auto& [word, agent] : {std::pair{"$ROOT", "a_ok"}, std::pair{"$CHILD", "third"}}) {
      for (size_t at; (at = fields.find(word)) != std::string::npos;) {
        fields.replace(at, std::string(word).size(), Agent(agent));
      }
    }
    const TPage page = m_capture.Post("object.create_dependency.xsi", alpha + fields, m_admin);
    EXPECT_EQ(page.status, c.status);
    if (c.formError != nullptr) {
      ASSERT_EQ(page.templateName, "object_createdep.xsi");
      EXPECT_EQ(page.Variable("object_error"), c.formError);
      EXPECT_EQ(page.Variable("error"), "1");
      EXPECT_EQ(page.Variable("newtreename"), c.typedName);
      EXPECT_EQ(Column(page.variables, "lChilds", "selected").size(), 5u);
      const Names children = Column(page.variables, "lChilds", "agentname");
      const Names selected = Column(page.variables, "lChilds", "selected");
      for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(selected[i], children[i] == "third" ? "selected" : "") << children[i];
      }
    }
  }
  {
    TReadGuard trees(m_model.Core().GetModel().GetDependencyTreeStore().GetLock());
    ASSERT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    EXPECT_EQ(m_model.Core().GetModel().GetDependencyTreeStore().GetDependencyTreeCount(), 0);
  }

  const TPage stored = m_capture.Post("object.create_dependency.xsi",
                                      alpha + "&lstTree=0&txtTreeName=web&lstAgents=" +
                                          Agent("a_ok") + "&lstChilds=" + Agent("third") +
                                          "&lasturl=object.info.xsi%3Fobjectid%3D" + Id("alpha"),
                                      m_admin);
  EXPECT_EQ(stored.status, 302);
  EXPECT_EQ(stored.location, "object.info.xsi?objectid=" + Id("alpha"));
  // The same root again: the tree operation's refusal, with the form's lasturl to go back to.
  const TPage again = m_capture.Post("object.create_dependency.xsi",
                                     alpha + "&lstTree=0&txtTreeName=web2&lstAgents=" +
                                         Agent("a_ok"),
                                     m_admin);
  EXPECT_EQ(again.message, "Agent a_ok is already in a dependency tree");
  EXPECT_EQ(again.lastUrl, "index.xsi");
  TReadGuard trees(m_model.Core().GetModel().GetDependencyTreeStore().GetLock());
  ASSERT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
  EXPECT_EQ(m_model.Core().GetModel().GetDependencyTreeStore().GetDependencyTreeCount(), 1);
}

}  // namespace
}  // namespace ov
