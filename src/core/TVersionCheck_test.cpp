#include "core/TVersionCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/TCoreFactory.h"
#include "core/TTavrixCore.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

TEST(TVersionCheckTest, ParseVersion) {
  static const struct {
    const char* text;
    int major, minor, build;
    int64_t value;
  } kCases[] = {
      {"2.2", 2, 2, 0, 220},   {"2.1", 2, 1, 0, 210},       {"2.0.9", 2, 0, 9, 209},
      {"3", 0, 0, 0, 0},       {"2.1.1", 2, 1, 1, 211},     {"2.10", 2, 10, 0, 300},
      {"3.0", 3, 0, 0, 300},   {"", 0, 0, 0, 0},            {"x.y", 0, 0, 0, 0},
      {" 2.2beta", 2, 2, 0, 220}, {"2.-1", 2, -1, 0, 190},  {".5", 0, 5, 0, 50},
      {"99999999999999.1", 2147483647, 1, 0, 214748364710},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    int major = -7, minor = -7, build = -7;
    TVersionCheck::ParseVersion(c.text, major, minor, build);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(build, c.build);
    EXPECT_EQ(TVersionCheck::ComparisonValue(c.text), c.value);
  }
}

TEST(TVersionCheckTest, ParseUpdateHost) {
  static const struct {
    const char* setting;
    bool ok;
    const char* host;
    uint32_t port;
  } kCases[] = {
      {"updates.example.com", true, "updates.example.com", 80},
      {"updates.example.com:8080", true, "updates.example.com", 8080},
      {" 10.0.0.5:81 ", true, "10.0.0.5", 81},
      {"[::1]", true, "[::1]", 80},
      {"[::1]:8081", true, "[::1]", 8081},
      {"", false, "", 0},
      {"   ", false, "", 0},
      {"host:", false, "", 0},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:80a", false, "", 0},
      {":80", false, "", 0},
      {"[::1", false, "", 0},
      {"[::1]x", false, "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.setting);
    TString host = "unchanged";
    uint32_t port = 1;
    EXPECT_EQ(TVersionCheck::ParseUpdateHost(c.setting, host, port), c.ok);
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    }
  }
}

TEST(TVersionCheckTest, OnlyHttpAndHttpsLinksAreWebLinks) {
  static const struct {
    const char* url;
    bool ok;
  } kCases[] = {
      {"http://example.com/download", true},
      {"HTTPS://example.com/notes.html", true},
      {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},
      {"data:text/html,<script>", false},
      {"ftp://example.com/x", false},
      {"//example.com/x", false},
      {"http://", false},
      {"http:///path", false},
      {"http://exa mple.com", false},
      {"http://example.com/\x01", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(TVersionCheck::IsWebLink(c.url), c.ok);
  }
}

TEST(TVersionCheckTest, ReadAnswer) {
  static const struct {
    const char* answer;
    bool result;
    bool failedAfter;  // failed is true on entry
    const char* message;
    const char* note;
    const char* download;
    const char* releaseNote;
  } kCases[] = {
      {"<html><BODY>\r\nCURRENT_VERSION=2.2\r\nDOWNLOAD_LINK=http://x/d\r\n"
       "RELEASENOTE_LINK = https://x/r\r\n</Body></html>",
       true, false, "",
       "<u>New version found, current version: <b>2.1</b>, new version: <b>2.2</b></u>",
       "http://x/d", "https://x/r"},
      {"<body>CURRENT_VERSION=2.1</body>", false, false, "", "", "", ""},
      {"<body>CURRENT_VERSION=2.0.9</body>", false, false, "", "", "", ""},
      {"<body>CURRENT_VERSION=3</body>", false, false, "", "", "", ""},
      {"<body>CURRENT_VERSION=2.10</body>", true, false, "",
       "<u>New version found, current version: <b>2.1</b>, new version: <b>2.10</b></u>", "",
       ""},
      {"<body>MESSAGE=first\nMESSAGE=second\n</body>", false, false, "first\nsecond\n", "", "",
       ""},
      // Plain text: the page escapes it once when it shows it.
      {"<body>MESSAGE=<script>alert(1)</script>\n</body>", false, false,
       "<script>alert(1)</script>\n", "", "", ""},
      // The version is shown inside markup, so it is escaped there.
      {"<body>CURRENT_VERSION=2.2<img src=x onerror=alert(1)>\n</body>", true, false, "",
       "<u>New version found, current version: <b>2.1</b>, new version: "
       "<b>2.2&lt;img src</b></u>",
       "", ""},
      {"<body>DOWNLOAD_LINK=javascript:alert(1)\nRELEASENOTE_LINK=data:x\n</body>", false,
       false, "", "", "", ""},
      {"<body>DOWNLOAD_LINK=http://ok/1\nDOWNLOAD_LINK=javascript:x\n</body>", false, false, "",
       "", "http://ok/1", ""},
      {"<body></body>", false, false, "", "", "", ""},
      {"<body>CURRENT_VERSION</body>", false, false, "", "", "", ""},
      {"no body element", false, true, "", "", "", ""},
      {"<body>CURRENT_VERSION=2.2", false, true, "", "", "", ""},
      {"", false, true, "", "", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.answer);
    TString message, note, download, releaseNote;
    bool failed = true;
    EXPECT_EQ(TVersionCheck::ReadAnswer(c.answer, message, note, download, releaseNote, failed),
              c.result);
    EXPECT_EQ(failed, c.failedAfter);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(note, c.note);
    EXPECT_EQ(download, c.download);
    EXPECT_EQ(releaseNote, c.releaseNote);
  }
}

TEST(TVersionCheckTest, MessageAppendsToWhatTheCallerHeld) {
  TString message = "before\n", note, download, releaseNote;
  bool failed = false;
  TVersionCheck::ReadAnswer("<body>MESSAGE=a b</body>", message, note, download, releaseNote,
                            failed);
  EXPECT_EQ(message, "before\na b\n");
}

// Records what the check asks of its client and answers as told.
struct TScriptedClient : IWinHttpClient {
  std::vector<std::string>* calls = nullptr;
  bool openOk = true, connectOk = true, sendOk = true, readOk = true;
  int status = 200;
  TString body;

  void SetBodyCapAndCaFile(std::size_t maxBodyBytes, const TString& caFile) override {
    calls->push_back("bounds " + std::to_string(maxBodyBytes) + " [" + caFile.Str() + "]");
  }
  bool Open(const TString& proxyHost, uint32_t proxyPort) override {
    calls->push_back("open " + proxyHost.Str() + " " + std::to_string(proxyPort));
    return openOk;
  }
  bool Connect(const TString& host, uint32_t port, const TString& user,
               const TString& password) override {
    calls->push_back("connect " + host.Str() + " " + std::to_string(port) + " [" + user.Str() +
                     "][" + password.Str() + "]");
    return connectOk;
  }
  bool SendRequest(int kind, const TString& path) override {
    calls->push_back("send " + std::to_string(kind) + " " + path.Str());
    return sendOk;
  }
  int GetStatusCode() const override { return status; }
  bool ReadResponse(TString& out) override {
    if (readOk) out = body;
    return readOk;
  }
  TString GetErrorText() const override { return "error"; }
};

TEST(TVersionCheckTest, RequestStepsAndFailures) {
  static const struct {
    const char* name;
    bool openOk, connectOk, sendOk, readOk;
    int status;
    bool result, failed;
  } kCases[] = {
      {"newer", true, true, true, true, 200, true, false},
      {"open fails", false, true, true, true, 200, false, true},
      {"connect fails", true, false, true, true, 200, false, true},
      {"send fails", true, true, false, true, 200, false, true},
      {"404", true, true, true, true, 404, false, true},
      {"400", true, true, true, true, 400, false, true},
      {"599", true, true, true, true, 599, false, true},
      {"302 kept", true, true, true, true, 302, true, false},
      {"read fails", true, true, true, false, 200, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> calls;
    TVersionCheck check(
        [&] {
          auto client = std::make_unique<TScriptedClient>();
          client->calls = &calls;
          client->openOk = c.openOk;
          client->connectOk = c.connectOk;
          client->sendOk = c.sendOk;
          client->readOk = c.readOk;
          client->status = c.status;
          client->body = "<body>CURRENT_VERSION=2.2</body>";
          return client;
        },
        "updates.example.com:8080", "proxy.example.com", 3128);
    TString message, note, download, releaseNote;
    bool failed = false;
    EXPECT_EQ(check.CheckForNewVersion(message, note, download, releaseNote, failed), c.result);
    EXPECT_EQ(failed, c.failed);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "open proxy.example.com 3128");
    if (calls.size() > 1) {
      EXPECT_EQ(calls[1], "connect updates.example.com 8080 [][]");
    }
    if (calls.size() > 2) {
      EXPECT_EQ(calls[2], "send 1 update.vcf");
    }
  }
}

TEST(TVersionCheckTest, NoUpdateHostMakesNoClient) {
  for (const char* setting : {"", "  ", "bad:port"}) {
    SCOPED_TRACE(setting);
    int made = 0;
    TVersionCheck check(
        [&] {
          ++made;
          return std::unique_ptr<IWinHttpClient>();
        },
        setting, "", 0);
    TString message, note, download, releaseNote;
    bool failed = false;
    EXPECT_FALSE(check.CheckForNewVersion(message, note, download, releaseNote, failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(made, 0);
  }
}

// A factory whose HTTP clients answer with a fixed body and count themselves.
class TVersionFactory : public TCoreFactory {
 public:
  int made = 0;
  std::vector<std::string> calls;
  int status = 200;
  std::unique_ptr<IWinHttpClient> CreateWinHttpClient() override {
    ++made;
    auto client = std::make_unique<TScriptedClient>();
    client->calls = &calls;
    client->status = status;
    client->body = "<body>CURRENT_VERSION=2.1</body>";
    return client;
  }
};

class TVersionCheckCoreTest : public ::testing::Test {
 protected:
  TVersionCheckCoreTest() : m_root(true) {}

  std::vector<std::string> RunStartCheck(const char* initFile, bool loaded) {
    if (initFile != nullptr) std::ofstream(m_root.File("init.cfg")) << initFile;
    std::vector<std::string> lines;
    TTavrixCore core(m_factory);
    core.GetSystemLog().SetLogObserver(
        [&](const TString& text, uint32_t group) {
          lines.push_back(std::to_string(group) + ": " + text.Str());
        });
    core.CheckVersionAtStart(loaded);
    // Only the check's own lines: the shutdown logs its stop message.
    const std::vector<std::string> checkLines = lines;
    core.Shutdown();
    return checkLines;
  }

  TTempDir m_root;
  TVersionFactory m_factory;
};

TEST_F(TVersionCheckCoreTest, WithoutUpdateHostTheStartAsksNobodyAndSaysNothing) {
  for (const char* initFile : {static_cast<const char*>(nullptr), "webserver_port=8080\n",
                               "update_host=\n", "update_host =   \n"}) {
    SCOPED_TRACE(initFile ? initFile : "(no init.cfg)");
    EXPECT_TRUE(RunStartCheck(initFile, true).empty());
    EXPECT_EQ(m_factory.made, 0);
  }
}

TEST_F(TVersionCheckCoreTest, StartLogsTheOutcome) {
  EXPECT_EQ(RunStartCheck("update_host=updates.example.com\n", true),
            std::vector<std::string>{
                "0: Checking for new version, no new version is currently available."});
  EXPECT_EQ(m_factory.calls,
            (std::vector<std::string>{"bounds 8388608 []", "open  0",
                                      "connect updates.example.com 80 [][]",
                                      "send 1 update.vcf"}));
  m_factory.calls.clear();
  // The client keeps init.cfg's bounds on the body and the authorities, as every caller's does.
  EXPECT_EQ(RunStartCheck("update_host=updates.example.com\nhttp_max_body=4096\n"
                          "http_ca_file=/etc/orvanta-ca.pem\n",
                          true)
                .size(),
            1u);
  EXPECT_EQ(m_factory.calls.front(), "bounds 4096 [/etc/orvanta-ca.pem]");
  m_factory.status = 404;
  EXPECT_EQ(RunStartCheck("update_host=updates.example.com:8080\n", true),
            std::vector<std::string>{
                "0: Checking for new version, connection to updates.example.com:8080 failed"});
}

TEST_F(TVersionCheckCoreTest, StartWithoutLoadedSettingsSkipsTheCheck) {
  EXPECT_TRUE(RunStartCheck("update_host=updates.example.com\n", false).empty());
  EXPECT_EQ(m_factory.made, 0);
}

}  // namespace
}  // namespace ov
