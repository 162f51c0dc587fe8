#include "web/TWwwPacker.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "testing/WebStoreTestFiles.h"
#include "web/TWebFileStore.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

class TWwwPackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_dir.Path().empty());
    m_www = m_dir.Path() / "www";
    WriteTestFile(m_www / "shared" / "login.htm", "<p>login <TMPL_VAR NAME=\"login_notice\"></p>");
    WriteTestFile(m_www / "shared" / "ov.css", "body{}");
    WriteTestFile(m_www / "objects" / "object_list.xsi", "objects");
    WriteTestFile(m_www / "objects" / "deeper" / "object_info.xsi", "info");
    WriteTestFile(m_www / "img" / "txt_ftp.gif", "language ftp");
    WriteTestFile(m_www / "img" / "logo_top.gif", "language logo");
    WriteTestFile(m_www / "baseimg" / "logo_top.gif", "shared logo");
    WriteTestFile(m_www / "baseimg" / "sym_on.gif", "shared ok");
    WriteTestFile(m_www / "doc" / "intro.htm", "<title>Intro</title>");
    WriteTestFile(m_www / "README.md", "not packed");
  }

  bool Pack(std::string* error) {
    return TWwwPacker::Pack(m_www, m_dir.Path() / "www.dat", error);
  }

  TTempFolder m_dir;
  fs::path m_www;
};

TEST_F(TWwwPackerTest, PackedTreeIsResolvedByTheStore) {
  std::string error;
  ASSERT_TRUE(Pack(&error)) << error;
  TWebFileStore store;
  store.Start(TString(m_dir.Root().c_str()));

  std::uint32_t size = 0;
  TString extension;
  TRefPtr<TWebFile> login = store.Resolve("login.htm", "ENG", &size, &extension);
  EXPECT_EQ(WebFileText(login), "<p>login <TMPL_VAR NAME=\"login_notice\"></p>");
  EXPECT_EQ(size, 43u);
  EXPECT_EQ(extension, ".htm");

  static const struct {
    const char* path;
    const char* language;
    const char* text;
  } kCases[] = {
      {"object_list.xsi", "ENG", "objects"},
      {"object_info.xsi", "ENG", "info"},  // nested folders are flattened
      {"OBJECT_LIST.XSI", "eng", "objects"},
      {"ov.css", "ENG", "body{}"},
      {"img/txt_ftp.gif", "ENG", "language ftp"},
      {"img/sym_on.gif", "ENG", "shared ok"},       // from the shared image folder
      {"img/logo_top.gif", "ENG", "shared logo"},   // the shared picture comes first
      {"doc/intro.htm", "ENG", "<title>Intro</title>"},
      {"README.md", "ENG", "<none>"},
      {"login.htm", "DEU", "<none>"},  // no such language
      {"baseimg/sym_on.gif", "ENG", "<none>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WebFileText(store.Resolve(c.path, c.language)), c.text);
  }
}

TEST_F(TWwwPackerTest, DuplicateTemplateNameFailsThePacker) {
  static const char* const kDuplicates[] = {"reports/object_list.xsi", "reports/Object_List.xsi"};
  for (const char* duplicate : kDuplicates) {
    SCOPED_TRACE(duplicate);
    WriteTestFile(m_www / duplicate, "again");
    std::string error;
    EXPECT_FALSE(Pack(&error));
    EXPECT_NE(error.find("duplicate template name"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(m_dir.Path() / "www.dat"));
    fs::remove(m_www / duplicate);
  }
  std::string error;
  EXPECT_TRUE(Pack(&error)) << error;
}

TEST_F(TWwwPackerTest, FolderInsideAPictureFolderFailsThePacker) {
  fs::create_directories(m_www / "img" / "nested");
  std::string error;
  EXPECT_FALSE(Pack(&error));
  EXPECT_NE(error.find("not a file"), std::string::npos) << error;
}

// The interface's own look, as the build packs it.
TEST(TWwwPackerRepositoryTest, ShippedFilesArePackedAndFound) {
  TTempFolder dir;
  const fs::path www = fs::path(OV_SOURCE_DIR) / ".." / ".." / "www";
  std::string error;
  ASSERT_TRUE(TWwwPacker::Pack(www, dir.Path() / "www.dat", &error)) << error;
  TWebFileStore store;
  store.Start(TString(dir.Root().c_str()));
  static const char* const kShipped[] = {
      "login.htm",       "message_ok.xsi",     "inc_top.xsi",      "inc_bottom.xsi",
      "ov.css",          "img/logo_top.gif",   "img/sym_on.gif",   "img/sym_yellow.gif",
      "img/sym_off.gif", "img/sym_grey.gif",   "img/sym_maint.gif", "img/sym_ack.gif",
  };
  for (const char* path : kShipped) {
    SCOPED_TRACE(path);
    TRefPtr<TWebFile> file = store.Resolve(path, "ENG");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->HasData());
    EXPECT_GT(file->GetSize(), 0u);
  }
  EXPECT_EQ(WebFileText(store.Resolve("img/sym_on.gif", "ENG")),
            ReadTestFile(www / "baseimg" / "sym_on.gif"));
  EXPECT_NE(WebFileText(store.Resolve("login.htm", "ENG")).find("txtUsername"), std::string::npos);
}

// The shipped templates render through the store with the variables the pages give them.
TEST(TWwwPackerRepositoryTest, ShippedTemplatesRenderWithTheirVariables) {
  TTempFolder dir;
  std::string error;
  ASSERT_TRUE(TWwwPacker::Pack(fs::path(OV_SOURCE_DIR) / ".." / ".." / "www",
                               dir.Path() / "www.dat", &error))
      << error;
  TWebFileStore store;
  store.Start(TString(dir.Root().c_str()));
  auto render = [&store](const char* name, TTemplateParams& params) {
    TString text;
    EXPECT_TRUE(store.LoadTemplate(name, "ENG", text));
    std::string page;
    params.Process(text.View(), &store, "ENG", page);
    return page;
  };
  auto add = [](TTemplateParams& params, const char* name, const char* value) {
    params.Add(std::make_unique<TTemplateVariable>(name, value));
  };

  TTemplateParams login;
  add(login, "login_notice", "Operators only");
  std::string page = render("login.htm", login);
  EXPECT_NE(page.find("name=\"txtUsername\""), std::string::npos);
  EXPECT_NE(page.find("name=\"txtPassword\""), std::string::npos);
  EXPECT_NE(page.find("action=\"login.xsi\""), std::string::npos);
  EXPECT_NE(page.find("Operators only"), std::string::npos);
  EXPECT_NE(page.find("/ov.css"), std::string::npos);  // from the included head
  EXPECT_EQ(page.find("Login failed"), std::string::npos);
  EXPECT_EQ(page.find("TMPL_"), std::string::npos);
  add(login, "$WRONG_USER_PASS", "1");
  EXPECT_NE(render("login.htm", login).find("Login failed"),
            std::string::npos);

  TTemplateParams message;
  add(message, "message", "Object has been deleted");
  add(message, "lasturl", "object.list.xsi");
  add(message, "$CURRENTUSER", "alice");
  add(message, "$REPORTS_ACCESS_READ", "1");
  add(message, "$ACTIONLIST_ACCESS_READ", "1");
  auto* history = message.Add(std::make_unique<TTemplateVariable>("lHistoryBar", "", TTemplateVariable::kLoop));
  TTemplateLoopRow* row = history->AddRow();
  row->Add(std::make_unique<TTemplateVariable>("historyURL", "network.list.xsi"));
  row->Add(std::make_unique<TTemplateVariable>("historyName", "Networks"));
  page = render("message_ok.xsi", message);
  EXPECT_NE(page.find("Object has been deleted"), std::string::npos);
  EXPECT_NE(page.find("href=\"object.list.xsi\""), std::string::npos);
  EXPECT_NE(page.find("<strong>alice</strong>"), std::string::npos);
  // The menus offer what the rights open.
  EXPECT_NE(page.find("href=\"settings.actionlist.xsi\""), std::string::npos);
  EXPECT_EQ(page.find("href=\"settings.tavrix.xsi\""), std::string::npos);  // no right to it
  EXPECT_NE(page.find("href=\"report.list.xsi\""), std::string::npos);  // the right to it
  EXPECT_EQ(page.find("href=\"operator.list.xsi\""), std::string::npos);  // no right to it
  EXPECT_NE(page.find("href=\"operator.mysettings.xsi\""), std::string::npos);  // everyone's
  EXPECT_NE(page.find("href=\"logout.xsi\""), std::string::npos);
  EXPECT_NE(page.find("<a href=\"network.list.xsi\">Networks</a>"), std::string::npos);
  EXPECT_NE(page.find("</html>"), std::string::npos);
  EXPECT_EQ(page.find("TMPL_"), std::string::npos);

  // The user area is never a template source.
  ASSERT_TRUE(store.StoreUserFile("/usr/alice/t.xsi", "secret", 6));
  TString text("unchanged");
  EXPECT_FALSE(store.LoadTemplate("usr/alice/t.xsi", "ENG", text));
  EXPECT_EQ(text, "unchanged");
}

}  // namespace
}  // namespace ov
