// The version page against a private nginx that serves update.vcf, as the server asks it:
// the manager with the libcurl HTTP client and init.cfg's update host. What the update host
// sends is shown as text, a link the check dropped is not shown, and a closed port gives the
// connection-failure text naming the host.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "clients/TWinHttpClient.h"
#include "core/TCoreAdminContext.h"
#include "core/TCoreFactory.h"
#include "core/TTavrixCore.h"
#include "testing/TNginxPeer.h"
#include "testing/TPageCapture.h"
#include "testing/TScriptedPeer.h"
#include "testing/TTempDir.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {
namespace {

std::string NginxScripts() { return TScriptedPeer::ScriptsRoot() + "/nginx"; }

class THttpClientFactory : public TCoreFactory {
 public:
  std::unique_ptr<IWinHttpClient> CreateWinHttpClient() override {
    return std::make_unique<TWinHttpClient>();
  }
};

class TVersionPagePeerTest : public ::testing::Test {
 protected:
  TVersionPagePeerTest() : m_root(true), m_nginx(NginxScripts()) {}
  void SetUp() override { ASSERT_TRUE(m_nginx.IsRunning()) << m_nginx.GetStartError(); }

  // The version page of a manager whose init.cfg names the update host.
  TPageCapture::TPage VersionPage(const std::string& updateHost) {
    std::ofstream(m_root.File("init.cfg")) << "update_host=" << updateHost << "\n";
    TTavrixCore core(m_factory);
    TCoreAdminContext admin(core);
    TSettingsModule module(core.GetPageContext(), 200);
    module.SetAdministration(&admin);
    TPageCapture capture;
    capture.SetSettingsModule(&module);
    capture.AddOperator("watcher", "pw", 0);
    TPageCapture::TPage page =
        capture.Get("settings.versioncheck.xsi", capture.LogIn("watcher", "pw"));
    core.Shutdown();
    return page;
  }

  TTempDir m_root;
  TNginxPeer m_nginx;
  THttpClientFactory m_factory;
};

TEST_F(TVersionPagePeerTest, NewerVersionShownAsTextWithoutForeignLinks) {
  m_nginx.PutFile("update.vcf",
                  "<html><body>\nCURRENT_VERSION=9.9\nMESSAGE=<script>alert(1)</script>\n"
                  "MESSAGE=Second line\nDOWNLOAD_LINK=javascript:alert(document.cookie)\n"
                  "RELEASENOTE_LINK=https://updates.example.com/notes\n</body></html>\n");
  const TPageCapture::TPage page = VersionPage("127.0.0.1:" + std::to_string(m_nginx.GetPort()));
  EXPECT_EQ(page.templateName, "settings_admin.xsi");
  EXPECT_EQ(page.Variable("VERSION_CHECK"), "1");
  EXPECT_EQ(page.Variable("NEW_VERSION"), "1");
  EXPECT_NE(page.Variable("NEW_VERSION_INFO").find("<b>9.9</b>"), std::string::npos);
  EXPECT_EQ(page.LoopValues("lVersionMessage", "message_line"),
            (std::vector<std::string>{"&lt;script&gt;alert(1)&lt;/script&gt;", "Second line"}));
  EXPECT_FALSE(page.Has("VERSION_DOWNLOAD_INFO"));
  EXPECT_EQ(page.Variable("VERSION_RELEASE_INFO"), "https://updates.example.com/notes");
  EXPECT_EQ(page.body.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.body.find("javascript:"), std::string::npos);
  EXPECT_FALSE(page.Has("NO_NEW_VERSION_MESSAGE"));
  EXPECT_EQ(page.Variable("curstatus_tests"), "Enabled");
  EXPECT_NE(m_nginx.GetRequests(1).find("GET /update.vcf"), std::string::npos);
}

TEST_F(TVersionPagePeerTest, SameVersionAndClosedPort) {
  m_nginx.PutFile("update.vcf", "<html><body>\nCURRENT_VERSION=1.0\n</body></html>\n");
  TPageCapture::TPage page = VersionPage("127.0.0.1:" + std::to_string(m_nginx.GetPort()));
  EXPECT_FALSE(page.Has("NEW_VERSION"));
  EXPECT_EQ(page.Variable("NO_NEW_VERSION_MESSAGE"), "No new version is currently available.");
  // A port nothing listens on (nginx stopped).
  const std::string host = "127.0.0.1:" + std::to_string(m_nginx.GetPort());
  m_nginx.Stop();
  page = VersionPage(host);
  EXPECT_FALSE(page.Has("NEW_VERSION"));
  EXPECT_EQ(page.Variable("NO_NEW_VERSION_MESSAGE"),
            "Connection to the update host " + host + " failed.");
}

}  // namespace
}  // namespace ov
