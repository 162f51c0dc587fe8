// The version check as the server runs it: the manager with the libcurl HTTP client against
// a private nginx that serves update.vcf.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "clients/TWinHttpClient.h"
#include "core/TCoreFactory.h"
#include "core/TTavrixCore.h"
#include "testing/TNginxPeer.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

const std::string kScripts = std::string(OV_SOURCE_DIR) + "/../../tests/peers/nginx";

class THttpFactory : public TCoreFactory {
 public:
  std::unique_ptr<IWinHttpClient> CreateWinHttpClient() override {
    return std::make_unique<TWinHttpClient>();
  }
};

std::string ReadFixture(const std::string& name) {
  std::ifstream file(std::string(OV_SOURCE_DIR) + "/testdata/" + name, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

class TVersionCheckHttpTest : public ::testing::Test {
 protected:
  TVersionCheckHttpTest() : m_root(true), m_nginx(kScripts) {}

  void SetUp() override { ASSERT_TRUE(m_nginx.IsRunning()) << m_nginx.GetStartError(); }

  void SetUpdateHost(const std::string& value) {
    std::ofstream(m_root.File("init.cfg")) << "update_host=" << value << "\n";
  }
  std::string NginxHost() const { return "127.0.0.1:" + std::to_string(m_nginx.GetPort()); }

  // The start's check: the lines it logged.
  std::vector<std::string> StartCheck() {
    std::vector<std::string> lines;
    TTavrixCore core(m_factory);
    core.GetSystemLog().SetLogObserver([&](const TString& text, uint32_t) { lines.push_back(text.Str()); });
    core.CheckVersionAtStart(true);
    // Only the check's own lines: the shutdown logs its stop message.
    const std::vector<std::string> checkLines = lines;
    core.Shutdown();
    return checkLines;
  }

  TTempDir m_root;
  TNginxPeer m_nginx;
  THttpFactory m_factory;
};

TEST_F(TVersionCheckHttpTest, AnswersOfTheUpdateHost) {
  static const struct {
    const char* fixture;  // served as update.vcf; null: none (404)
    bool result;
    bool failed;
    const char* message;
    const char* note;
    const char* download;
    const char* releaseNote;
    const char* startLine;
  } kCases[] = {
      {"newer.vcf", true, false, "Version 2.2 is out.\nIt fixes the SMTP time-outs.\n",
       "<u>New version found, current version: <b>2.1</b>, new version: <b>2.2</b></u>",
       "http://updates.example.com/orvanta-2.2.tar.gz",
       "https://updates.example.com/notes-2.2.html",
       "Checking for new version, new version available for download."},
      {"same.vcf", false, false, "You run the newest version.\n", "", "", "",
       "Checking for new version, no new version is currently available."},
      {nullptr, false, true, "", "", "", "", "Checking for new version, connection to %s failed"},
      {"empty.vcf", false, true, "", "", "", "", "Checking for new version, connection to %s failed"},
      {"three.vcf", false, true, "", "", "", "", "Checking for new version, connection to %s failed"},
      {"version3.vcf", false, false, "", "", "", "",
       "Checking for new version, no new version is currently available."},
      // The message stays plain text; whoever shows it escapes it once.
      {"script.vcf", true, false, "<script>alert(\"x\")</script>\n",
       "<u>New version found, current version: <b>2.1</b>, new version: <b>2.2</b></u>",
       "https://updates.example.com/get", "",
       "Checking for new version, new version available for download."},
      {"javascript.vcf", true, false, "",
       "<u>New version found, current version: <b>2.1</b>, new version: <b>2.2</b></u>", "",
       "http://updates.example.com/notes",
       "Checking for new version, new version available for download."},
  };
  SetUpdateHost(NginxHost());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixture ? c.fixture : "(no update.vcf)");
    m_nginx.RemoveFile("update.vcf");
    if (c.fixture != nullptr) m_nginx.PutFile("update.vcf", ReadFixture(c.fixture));

    TTavrixCore core(m_factory);
    TString message, note, download, releaseNote;
    bool failed = true;
    EXPECT_EQ(core.CheckForNewVersion(message, note, download, releaseNote, failed), c.result);
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(note, c.note);
    EXPECT_EQ(download, c.download);
    EXPECT_EQ(releaseNote, c.releaseNote);
    core.Shutdown();

    const std::string expected =
        TString::Formatted(c.startLine, NginxHost().c_str()).Str();
    EXPECT_EQ(StartCheck(), std::vector<std::string>{expected});
  }
  // Two requests per case, each a plain GET of update.vcf.
  std::string requests;
  for (size_t i = 0; i < 2 * std::size(kCases); ++i) requests += "GET /update.vcf HTTP/1.1\n";
  EXPECT_EQ(m_nginx.GetRequests(2 * std::size(kCases)), requests);
}

TEST_F(TVersionCheckHttpTest, ClosedPortIsAFailedConnection) {
  const std::string host = "127.0.0.1:" + std::to_string(FindClosedLoopbackPort());
  SetUpdateHost(host);
  EXPECT_EQ(StartCheck(),
            std::vector<std::string>{"Checking for new version, connection to " + host + " failed"});
}

TEST_F(TVersionCheckHttpTest, WithoutUpdateHostNothingIsRequested) {
  m_nginx.PutFile("update.vcf", ReadFixture("newer.vcf"));
  EXPECT_TRUE(StartCheck().empty());  // no init.cfg at all
  std::ofstream(m_root.File("init.cfg")) << "webserver_port=8080\nupdate_host=\n";
  EXPECT_TRUE(StartCheck().empty());
  EXPECT_EQ(m_nginx.GetRequests(), "");
}

}  // namespace
}  // namespace ov
