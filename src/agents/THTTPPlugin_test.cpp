// The HTTP agent against a private nginx (http, https with a test CA, a client-certificate
// site, a self-signed site, a second site on 127.0.0.2) and, for the proxy, tinyproxy.
#include "agents/THTTPPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/TPropertyPageList.h"
#include "foundation/ErrorText.h"
#include "foundation/PageContent.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "testing/TAgentTestBase.h"
#include "testing/TNginxPeer.h"
#include "testing/TScriptServer.h"
#include "testing/TSilentListener.h"
#include "testing/TTinyproxyPeer.h"
#include "testing/TestDataFile.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

const std::string kPeers = std::string(OV_SOURCE_DIR) + "/../../tests/peers/";
const char* const kCertificateText =
    "Certificate security errors. The certificate is invalid and the request cannot be "
    "completed.";

class THTTPPluginTest : public TAgentTestBase {
 protected:
  THTTPPluginTest() : m_nginx(kPeers + "nginx", true) {
    m_context.GetSettings().SetHttpCaFile(TString(m_nginx.GetCaFile()));
    m_context.SetRootFolder(m_root.Path() + "/");
  }

  void SetUp() override {
    ASSERT_TRUE(m_nginx.IsRunning()) << m_nginx.GetStartError();
    m_nginx.PutFile("page.html", "<html>Hello World</html>");
    m_nginx.PutFile("auth/page.html", "<html>protected</html>");
  }

  std::unique_ptr<THTTPPlugin> MakeAgent(uint16_t port, const char* page,
                                         const std::string& user = "",
                                         const std::string& password = "") {
    std::unique_ptr<TTavrixPlugin> made = Make("THTTPPlugin", port, user, password);
    std::unique_ptr<THTTPPlugin> agent(dynamic_cast<THTTPPlugin*>(made.release()));
    if (agent) agent->SetPage(page);
    return agent;
  }

  std::vector<std::string> Errors(const THTTPPlugin& agent) const {
    std::vector<std::string> errors;
    for (int i = 0; i < agent.GetErrorLogCount(); ++i) {
      errors.push_back(agent.GetErrorLogEntry(i)->GetMessage().Str());
    }
    return errors;
  }

  std::string Status(int code) const {
    return std::to_string(code) + " " + GetHttpStatusText(code).Str();
  }

  // Text 0 without its full stop, ". " and the client's text.
  std::string ConnectFailure(const char* clientText) const {
    std::string text = Text(THTTPPlugin::kConnectFailedText).Str();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text + ". " + clientText;
  }

  std::vector<std::string> LinkUrls(const THTTPPlugin& agent) const {
    std::vector<std::string> urls;
    for (const THtmlLink& link : agent.GetLinks()) urls.push_back(link.url.Str());
    return urls;
  }

  void AddClientCertificateToStore() {
    const std::filesystem::path folder = std::filesystem::path(m_root.Path()) / "certs" / "My";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(m_nginx.GetClientPemFile(), folder / "client.pem",
                               std::filesystem::copy_options::overwrite_existing);
  }

  TNginxPeer m_nginx;
};

// The threads of this process now.
int ThreadCount() {
  int threads = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++threads;
  }
  return threads;
}

// Tests of a host that does not answer wait on curl's multi interface with no thread each:
// many at once, and each fails at its connect time-out with the text it always had.
TEST_F(THTTPPluginTest, SilentHostsWaitWithoutAThreadEach) {
  TSilentListener silent;
  m_context.GetSettings().SetConnectTimeout(std::chrono::seconds(1));
  constexpr int kAgents = 64;
  std::atomic<int> ended{0};
  const TTavrixPlugin::TResume resume = [&ended] { ++ended; };
  const int threadsBefore = ThreadCount();
  std::vector<std::unique_ptr<THTTPPlugin>> agents;
  for (int i = 0; i < kAgents; ++i) {
    agents.push_back(MakeAgent(silent.Port(), "/page.html"));
    ASSERT_EQ(agents.back()->BeginTest(true, resume), TTavrixPlugin::TTestStep::kWaiting);
  }
  // One thread drives every transfer.
  EXPECT_LE(ThreadCount(), threadsBefore + 1);
  ASSERT_TRUE(WaitUntil([&ended] { return ended.load() == kAgents; }, std::chrono::seconds(30)));
  const std::string expected = ConnectFailure("Cannot connect to host");
  for (const auto& agent : agents) {
    EXPECT_EQ(agent->ContinueTest(true, resume), TTavrixPlugin::TTestStep::kFailed);
    EXPECT_EQ(agent->GetResultText().Str(), expected);
    EXPECT_EQ(Errors(*agent), std::vector<std::string>{expected});
  }
  EXPECT_EQ(ended.load(), kAgents);
}

TEST_F(THTTPPluginTest, Declaration) {
  auto agent = MakeAgent(80, "/");
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->GetName(), "HTTP Agent");
  EXPECT_EQ(agent->GetTypeName(), "HTTP");
  EXPECT_EQ(agent->GetIcon(), "sym_http.gif");
  EXPECT_EQ(agent->GetTextIcon(), "txt_http.gif");
  EXPECT_EQ(agent->GetHelpPage(), "doc.xsi?docpage=262.htm");
  EXPECT_EQ(agent->GetDescription(), Text(THTTPPlugin::kDescriptionText));
  EXPECT_EQ(agent->GetFlags(), 11u);
  EXPECT_EQ(agent->GetFlags(), TAgentRegistry::GetKindFlags("THTTPPlugin"));
  std::unique_ptr<TTavrixPlugin> fresh(TAgentRegistry::CreateAgent(m_registry, "THTTPPlugin", &m_context));
  EXPECT_EQ(fresh->GetPort(), 80u);
  auto* http = dynamic_cast<THTTPPlugin*>(fresh.get());
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(http->GetPage(), "/");
  EXPECT_EQ(http->GetProxyPort(), 80u);
}

TEST_F(THTTPPluginTest, RequestsAndTheirResults) {
  AddClientCertificateToStore();
  static const struct {
    const char* name;
    int port;  // 0 plain, 1 https, 2 client-certificate site, 3 self-signed
    const char* page;
    const char* user;
    bool certificate;
    bool passes;
    int status;  // of the result text; 0: the failure text below
    const char* failure;
    size_t requests;  // reaching nginx
  } kCases[] = {
      {"page", 0, "/page.html", "", false, true, 200, nullptr, 1},
      {"missing", 0, "/missing", "", false, false, 404, nullptr, 1},
      {"redirect followed", 0, "/redirect", "", false, true, 200, nullptr, 2},
      {"redirect to ftp stands", 0, "/ftp-redirect", "", false, true, 302, nullptr, 1},
      {"https to http stands", 1, "/to-http", "", false, true, 302, nullptr, 1},
      {"always 401: seven probes, then the request", 0, "/always401", "tester", false, false,
       401, nullptr, 8},
      {"basic authentication", 0, "/auth/page.html", "tester", false, true, 200, nullptr, 3},
      {"https", 1, "/page.html", "", false, true, 200, nullptr, 1},
      {"self-signed certificate", 3, "/page.html", "", false, false, 0, kCertificateText, 0},
      {"client certificate", 2, "/page.html", "", true, true, 200, nullptr, 1},
      {"no client certificate", 2, "/page.html", "", false, false, 400, nullptr, 1},
  };
  size_t requests = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const uint16_t ports[] = {m_nginx.GetPort(), m_nginx.GetHttpsPort(),
                              m_nginx.GetClientCertificatePort(), m_nginx.GetSelfSignedPort()};
    auto agent = MakeAgent(ports[c.port], c.page, c.user, *c.user ? "secret" : "");
    agent->SetHttps(c.port != 0);
    if (c.certificate) {
      agent->SetCertificateStore("My");
      agent->SetCertificateSubject("Orvanta Test Client");
    }
    EXPECT_EQ(agent->Test(true), c.passes);
    const std::string expected =
        c.status != 0 ? Status(c.status) : ConnectFailure(c.failure);
    EXPECT_EQ(agent->GetResultText().Str(), expected);
    if (c.passes) {
      EXPECT_TRUE(Errors(*agent).empty());
    } else if (c.status >= 400) {
      EXPECT_EQ(Errors(*agent),
                std::vector<std::string>{TString::Formatted(
                    Text(THTTPPlugin::kStatusFailedText).CStr(), c.page,
                    GetHttpStatusText(c.status).CStr(), c.status).Str()});
    } else {
      EXPECT_EQ(Errors(*agent), std::vector<std::string>{expected});
    }
    requests += c.requests;
    const std::string log = m_nginx.GetAccessLog(requests);
    EXPECT_EQ(static_cast<size_t>(std::count(log.begin(), log.end(), '\n')), requests) << log;
  }
  // The 404's result text and record, as operators read them.
  auto missing = MakeAgent(m_nginx.GetPort(), "/missing");
  EXPECT_FALSE(missing->Test(true));
  EXPECT_EQ(missing->GetResultText(), "404 Object not found");
  // The client certificate reached the site that asked for it.
  EXPECT_NE(m_nginx.GetAccessLog().find("client=\"CN=Orvanta Test Client,O=Orvanta Tests\""),
            std::string::npos);
  // Without the error record nothing is recorded.
  auto quiet = MakeAgent(m_nginx.GetPort(), "/missing");
  EXPECT_FALSE(quiet->Test(false));
  EXPECT_TRUE(Errors(*quiet).empty());
}

// A peer that answers with bytes of no protocol at all: the text says what came (no TLS
// handshake, an answer that is not HTTP), never a certificate fault or silence.
TEST_F(THTTPPluginTest, APeerAnsweringGarbageIsNamedForWhatItSent) {
  static const struct {
    const char* name;
    bool https;
    std::vector<TScriptServer::TStep> steps;
    const char* failure;
  } kCases[] = {
      {"https, garbage at once", true, {TScriptServer::Send("\x01\x02garbage here\r\n")},
       "No TLS handshake: the server did not answer with TLS"},
      {"https, garbage after the hello", true,
       {TScriptServer::Pause(std::chrono::milliseconds(100)),
        TScriptServer::Send("garbage here\r\n")},
       "No TLS handshake: the server did not answer with TLS"},
      {"http, garbage at once", false, {TScriptServer::Send("garbage here\r\nmore\r\n")},
       "The server's answer is not HTTP"},
      {"http, garbage after the request", false,
       {TScriptServer::Expect("\r\n\r\n"), TScriptServer::Send("garbage here\r\n")},
       "The server's answer is not HTTP"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TScriptServer server(c.steps);
    auto agent = MakeAgent(server.Port(), "/page.html");
    agent->SetHttps(c.https);
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText().Str(), ConnectFailure(c.failure));
    EXPECT_EQ(Errors(*agent), std::vector<std::string>{ConnectFailure(c.failure)});
  }
}

TEST_F(THTTPPluginTest, SearchStringIgnoresCase) {
  static const struct {
    const char* search;
    bool passes;
  } kCases[] = {{"hello world", true}, {"HELLO", true}, {"", true}, {"goodbye", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.search);
    auto agent = MakeAgent(m_nginx.GetPort(), "/page.html");
    agent->SetSearchString(c.search);
    EXPECT_EQ(agent->Test(true), c.passes);
    if (!c.passes) {
      EXPECT_EQ(agent->GetResultText(),
                TString::Formatted(Text(THTTPPlugin::kSearchFailedText).CStr(), c.search,
                                   "/page.html"));
    }
  }
}

TEST_F(THTTPPluginTest, ChecksumIsLearnedThenWatched) {
  m_nginx.PutFile("watched.html", "<html>first</html>");
  auto agent = MakeAgent(m_nginx.GetPort(), "/watched.html");
  agent->SetChecksumOption(true);
  ASSERT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  const uint32_t learned = ComputeContentChecksum("<html>first</html>");
  EXPECT_EQ(agent->GetChecksumValue(), learned);
  EXPECT_TRUE(agent->Test(true));
  m_nginx.PutFile("watched.html", "<html>second</html>");
  EXPECT_FALSE(agent->Test(true));
  const TString expected =
      TString::Formatted(Text(THTTPPlugin::kChecksumFailedText).CStr(), "/watched.html", learned,
                         ComputeContentChecksum("<html>second</html>"));
  EXPECT_EQ(agent->GetResultText(), expected);
  EXPECT_EQ(Errors(*agent), std::vector<std::string>{expected.Str()});
  // The stored value stays: every later test fails too.
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetChecksumValue(), learned);
}

TEST_F(THTTPPluginTest, LinksAreCollectedMergedAndChecked) {
  const std::string other = "http://127.0.0.2:" + std::to_string(m_nginx.GetPort());
  m_nginx.PutFile("auth/links.html",
                  "<a href=\"page.html\">relative</a> <a href=\"" + other +
                      "/page.html\">other host</a> <a href=\"mailto:a@example.com\">mail</a> "
                      "<a href=\"#top\">top</a> <a href=\"missing.html\">gone</a> "
                      "<a href=\"ftp://127.0.0.1/file\">ftp</a>");
  auto agent = MakeAgent(m_nginx.GetPort(), "/auth/links.html", "tester", "secret");
  ASSERT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  EXPECT_EQ(LinkUrls(*agent), (std::vector<std::string>{"page.html", other + "/page.html",
                                                        "missing.html", "ftp://127.0.0.1/file"}));
  for (const THtmlLink& link : agent->GetLinks()) EXPECT_EQ(link.flag, 0);

  // Every link marked: the relative one resolves to /auth/page.html (with the credentials),
  // the other host is asked without them, the missing page and the ftp link fail.
  for (THtmlLink& link : agent->GetLinks()) link.flag = 1;
  agent->ClearErrorLog();
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(THTTPPlugin::kBrokenLinksText));
  const std::string brokenLines =
      TString::Formatted(Text(THTTPPlugin::kBrokenLinkText).CStr(), "missing.html").Str() + "\n" +
      TString::Formatted(Text(THTTPPlugin::kBrokenLinkText).CStr(), "ftp://127.0.0.1/file").Str();
  const std::vector<std::string> errors = Errors(*agent);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), brokenLines);
  const std::string log = m_nginx.GetAccessLog();
  EXPECT_NE(log.find("\"HEAD /auth/page.html HTTP/1.1\" 200 127.0.0.1:" +
                     std::to_string(m_nginx.GetPort()) + " auth=\"Basic"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"HEAD /page.html HTTP/1.1\" 200 127.0.0.2:" +
                     std::to_string(m_nginx.GetPort()) + " auth=\"-\""),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("127.0.0.2:" + std::to_string(m_nginx.GetPort()) + " auth=\"Basic"),
            std::string::npos)
      << log;

  // The page changes: the vanished link leaves, a new one joins unchecked, the rest keep
  // their marks.
  m_nginx.PutFile("auth/links.html", "<a href=\"page.html\">relative</a> <a href=\"" + other +
                                         "/page.html\">x</a> <a href=\"new.html\">new</a>");
  m_nginx.PutFile("auth/new.html", "new");
  EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  EXPECT_EQ(LinkUrls(*agent),
            (std::vector<std::string>{"page.html", other + "/page.html", "new.html"}));
  EXPECT_EQ(agent->GetLinks()[0].flag, 1);
  EXPECT_EQ(agent->GetLinks()[2].flag, 0);
}

TEST_F(THTTPPluginTest, ClientCertificateGoesOnlyToTheOwnTarget) {
  AddClientCertificateToStore();
  const std::string elsewhere =
      "https://localhost:" + std::to_string(m_nginx.GetClientCertificatePort()) + "/page.html";
  m_nginx.PutFile("certlinks.html",
                  "<a href=\"page.html\">own</a> <a href=\"" + elsewhere + "\">elsewhere</a>");
  auto agent = MakeAgent(m_nginx.GetClientCertificatePort(), "/certlinks.html");
  agent->SetHttps(true);
  agent->SetCertificateStore("My");
  agent->SetCertificateSubject("Orvanta Test Client");
  ASSERT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  for (THtmlLink& link : agent->GetLinks()) link.flag = 1;
  EXPECT_FALSE(agent->Test(true));
  // The own link passes with the certificate; the same site under another name gets none and
  // refuses.
  EXPECT_EQ(Errors(*agent).back(),
            TString::Formatted(Text(THTTPPlugin::kBrokenLinkText).CStr(), elsewhere.c_str()).Str());
}

TEST_F(THTTPPluginTest, ProxyCarriesDottedHostsOnly) {
  TTinyproxyPeer proxy(kPeers + "tinyproxy");
  ASSERT_TRUE(proxy.IsRunning()) << proxy.GetStartError();
  TRefPtr<IAgentOwner> localhost{new TAgentTestOwner("localhost")};
  auto dotted = MakeAgent(m_nginx.GetPort(), "/page.html");
  auto local = MakeAgent(m_nginx.GetPort(), "/page.html");
  local->SetOwner(localhost.Get());
  for (THTTPPlugin* agent : {dotted.get(), local.get()}) {
    agent->SetProxyAddress("127.0.0.1");
    agent->SetProxyPort(proxy.GetPort());
    EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  }
  const std::string log = m_nginx.GetAccessLog(2);
  const size_t firstEnd = log.find('\n');
  ASSERT_NE(firstEnd, std::string::npos);
  EXPECT_NE(log.substr(0, firstEnd).find("via=\"1.1 orvanta-test-proxy"), std::string::npos)
      << log;
  EXPECT_NE(log.substr(firstEnd).find("via=\"-\""), std::string::npos) << log;
}

TEST_F(THTTPPluginTest, BodyPastTheCapIsCheckedOnItsStart) {
  m_context.GetSettings().SetHttpMaxBody(1000);
  m_nginx.PutFile("long.html", "<html>start " + std::string(5000, 'x') + " tail</html>");
  auto agent = MakeAgent(m_nginx.GetPort(), "/long.html");
  agent->SetSearchString("start");
  const size_t logged = m_context.GetLogLines().size();
  EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  EXPECT_EQ(agent->GetPageText().GetLength(), 1000);
  EXPECT_EQ(m_context.GetLogLines().size(), logged + 1);
  agent->SetSearchString("tail");
  EXPECT_FALSE(agent->Test(true));
}

TEST_F(THTTPPluginTest, StoredLineBreaksAreNeverSent) {
  static const struct {
    const char* page;
    const char* user;
    const char* proxy;
  } kCases[] = {
      {"/page.html\r\nX-Injected: 1", "", ""},
      {"/page.html\nX-Injected: 1", "", ""},
      {"/page.html", "tester\r\nX-Injected: 1", ""},
      {"/page.html", "", "127.0.0.1\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.page + std::string(" ") + c.user + " " + c.proxy);
    auto agent = MakeAgent(m_nginx.GetPort(), c.page, c.user, *c.user ? "secret" : "");
    agent->SetProxyAddress(c.proxy);
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText().Str(), ConnectFailure("Failed to request page from server"));
  }
  EXPECT_EQ(m_nginx.GetRequests(), "");
}

TEST_F(THTTPPluginTest, SettingsRoundTripCopyAndStatistics) {
  auto agent = MakeAgent(8080, "/index.html");
  agent->SetSearchString("Welcome");
  agent->SetHttps(true);
  agent->SetChecksumOption(true);
  agent->SetChecksumValue(1234);
  agent->SetProxyAddress("proxy.example.com");
  agent->SetProxyPort(3128);
  agent->SetCertificateStore("My");
  agent->SetCertificateSubject("Client");
  agent->GetLinks().Add(THtmlLink{"a.html", "A", 1});
  agent->GetLinks().Add(THtmlLink{"b.html", "B", 0});
  const std::string path = m_root.File("agent.kvd");
  testfiles::WriteDataFile(path, [&](TDataFile& file) {
    file.BeginEntry("AGENT");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    agent->SaveCommonSettings(&file);
    file.EndSubDir();
  });
  TDataFile file;
  ASSERT_TRUE(testfiles::OpenAtEntry(file, path, "AGENT"));
  const std::string layout = testfiles::BlockLayout(file);
  size_t at = 0;
  for (const char* key : {"HTTP_CERTS", "HTTP_CERTN", "HTTP_PROXYP", "HTTP_PROXYA", "HTTP_SECURE",
                          "HTTP_PAGE", "HTTP_STRING", "HTTP_CHECKSUM:", "HTTP_CHECKSUMV",
                          "HTTP_LINKS"}) {
    const size_t found = layout.find(key, at);
    EXPECT_NE(found, std::string::npos) << key << " in " << layout;
    if (found != std::string::npos) at = found;
  }
  auto loaded = MakeAgent(80, "/");
  loaded->LoadCommonSettings(&file);
  EXPECT_EQ(loaded->GetPage(), "/index.html");
  EXPECT_EQ(loaded->GetSearchString(), "Welcome");
  EXPECT_TRUE(loaded->GetHttps());
  EXPECT_TRUE(loaded->GetChecksumOption());
  EXPECT_EQ(loaded->GetChecksumValue(), 1234u);
  EXPECT_EQ(loaded->GetProxyAddress(), "proxy.example.com");
  EXPECT_EQ(loaded->GetProxyPort(), 3128u);
  EXPECT_EQ(loaded->GetCertificateStore(), "My");
  EXPECT_EQ(loaded->GetCertificateSubject(), "Client");
  ASSERT_EQ(loaded->GetLinks().GetCount(), 2);
  EXPECT_EQ(loaded->GetLinks()[0].url, "a.html");
  EXPECT_EQ(loaded->GetLinks()[0].text, "");
  EXPECT_EQ(loaded->GetLinks()[0].flag, 1);
  EXPECT_EQ(loaded->GetLinks()[1].flag, 0);

  auto copy = MakeAgent(80, "/");
  copy->CopyFrom(*loaded);
  EXPECT_TRUE(copy->IsSameAgent(*loaded));
  EXPECT_EQ(copy->GetLinks().GetCount(), 2);
  copy->SetSearchString("other");
  EXPECT_FALSE(copy->IsSameAgent(*loaded));

  // The working copy learned a checksum and new links; they come back to the agent.
  auto working = MakeAgent(80, "/");
  working->CopyFrom(*loaded);
  working->SetChecksumValue(99);
  working->GetLinks().RemoveAt(0);
  working->GetLinks()[0].flag = 1;
  working->GetLinks().Add(THtmlLink{"c.html", "C", 0});
  loaded->CopyStatisticsFrom(*working);
  EXPECT_EQ(loaded->GetChecksumValue(), 99u);
  ASSERT_EQ(loaded->GetLinks().GetCount(), 2);
  EXPECT_EQ(loaded->GetLinks()[0].url, "b.html");
  EXPECT_EQ(loaded->GetLinks()[0].flag, 0);  // this agent's mark stays
  EXPECT_EQ(loaded->GetLinks()[1].url, "c.html");

  // With the option off, the value is written as 0.
  loaded->SetChecksumOption(false);
  const std::string second = SaveToFile(*loaded);
  auto reloaded = LoadFromFile("THTTPPlugin", second);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(dynamic_cast<THTTPPlugin*>(reloaded.get())->GetChecksumValue(), 0u);
}

TEST_F(THTTPPluginTest, PropertyPages) {
  auto agent = MakeAgent(80, "/index.html");
  const std::string longUrl = "http://www.example.com/" + std::string(40, 'a') + ".html";
  agent->GetLinks().Add(THtmlLink{"short.html", "", 1});
  agent->GetLinks().Add(THtmlLink{TString(longUrl), "", 0});
  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 2);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(THTTPPlugin::kPageTitleText));
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  std::vector<std::string> names;
  for (int i = 0; i < group.GetDescriptorCount(); ++i) {
    names.push_back(group.GetDescriptor(i).GetFieldName().Str());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"txtUser", "txtPass", "txtPortNumber", "txtURL",
                                             "txtSearchString", "chkUseChecksum", "chkUseHTTPS",
                                             "txtCertStore", "txtCertName", "txtProxyAddress",
                                             "txtProxyPort"}));
  EXPECT_EQ(pages.GetPage(1).GetTitle(), Text(THTTPPlugin::kLinksPageTitleText));
  const TPropertyGroup& links = pages.GetPage(1).GetGroup(0);
  ASSERT_EQ(links.GetDescriptorCount(), 2);
  EXPECT_EQ(links.GetDescriptor(0).GetFieldName(), "chkLink0");
  EXPECT_EQ(links.GetDescriptor(0).GetName(), "short.html");
  EXPECT_EQ(links.GetDescriptor(0).GetType(), TPropertyDescriptor::kLinkCheckBox);
  EXPECT_EQ(links.GetDescriptor(0).GetOption(0).GetValue(), "1");
  EXPECT_EQ(links.GetDescriptor(1).GetName().Str(), longUrl.substr(0, 40) + "...");
  EXPECT_EQ(links.GetDescriptor(1).GetOption(0).GetValue(), "");
}

TEST_F(THTTPPluginTest, FormChecksAndStores) {
  AddClientCertificateToStore();
  struct TField {
    const char* name;
    const char* value;
  };
  static const struct {
    const char* name;
    std::vector<TField> fields;
    const char* error;  // null: accepted
  } kCases[] = {
      {"accepted", {{"txtURL", "/new.html"}}, nullptr},
      {"missing field", {{"txtURL", nullptr}}, "123"},
      {"empty url", {{"txtURL", ""}}, "76"},
      {"line break in url", {{"txtURL", "/a\r\nX: 1"}}, "Invalid character entered"},
      {"line break in proxy", {{"txtProxyAddress", "proxy\n"}}, "Invalid character entered"},
      {"store without subject", {{"chkUseHTTPS", "1"}, {"txtCertStore", "My"}},
       "Certificate name cannot be empty"},
      {"subject without store", {{"chkUseHTTPS", "1"}, {"txtCertName", "Client"}},
       "Certificate store cannot be empty"},
      {"certificate not found",
       {{"chkUseHTTPS", "1"}, {"txtCertStore", "My"}, {"txtCertName", "Nobody"}},
       "Certificate Nobody not found in store My"},
      {"certificate found",
       {{"chkUseHTTPS", "1"}, {"txtCertStore", "My"}, {"txtCertName", "Orvanta Test Client"}},
       nullptr},
      {"subject unchecked while https is off",
       {{"txtCertStore", "My"}, {"txtCertName", "Nobody"}}, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TPropertyRecord form;
    std::vector<std::pair<std::string, const char*>> values = {
        {"txtUser", ""},           {"txtPass", ""},        {"txtPortNumber", "80"},
        {"txtURL", "/"},           {"txtSearchString", ""}, {"txtProxyAddress", ""},
        {"txtProxyPort", "80"},    {"txtCertStore", ""},   {"txtCertName", ""}};
    for (const TField& field : c.fields) {
      bool replaced = false;
      for (auto& value : values) {
        if (value.first == field.name) {
          value.second = field.value;
          replaced = true;
        }
      }
      if (!replaced) values.emplace_back(field.name, field.value);
    }
    for (const auto& value : values) {
      if (value.second != nullptr) form.AddValue(value.first.c_str(), TString(value.second));
    }
    auto agent = MakeAgent(80, "/");
    TString error;
    const bool accepted = agent->ParsePropertiesPage(form, error, false);
    if (c.error == nullptr) {
      EXPECT_TRUE(accepted) << error.Str();
    } else {
      EXPECT_FALSE(accepted);
      const std::string expected =
          (c.error[0] >= '0' && c.error[0] <= '9') ? Text(std::stoul(c.error)).Str() : c.error;
      EXPECT_EQ(error.Str(), expected);
    }
  }

  // Storing: HTTPS off clears the learned checksum; link marks follow the hidden numbers.
  auto agent = MakeAgent(80, "/");
  agent->SetChecksumValue(77);
  agent->GetLinks().Add(THtmlLink{"a.html", "", 0});
  agent->GetLinks().Add(THtmlLink{"b.html", "", 1});
  TPropertyRecord form;
  for (const auto& [name, value] :
       std::vector<std::pair<const char*, const char*>>{
           {"txtUser", ""}, {"txtPass", ""}, {"txtPortNumber", "8080"}, {"txtURL", " /x.html"},
           {"txtSearchString", "Find"}, {"txtProxyAddress", "proxy"}, {"txtProxyPort", "3128"},
           {"txtCertStore", ""}, {"txtCertName", ""}, {"chkUseChecksum", "1"},
           {"hLinkNum0", "0"}, {"chkLink0", "1"}, {"hLinkNum1", "1"}}) {
    form.AddValue(name, TString(value));
  }
  TString error;
  ASSERT_TRUE(agent->ParsePropertiesPage(form, error, true)) << error.Str();
  EXPECT_EQ(agent->GetPage(), " /x.html");
  EXPECT_EQ(agent->GetSearchString(), "Find");
  EXPECT_EQ(agent->GetProxyAddress(), "proxy");
  EXPECT_EQ(agent->GetProxyPort(), 3128u);
  EXPECT_FALSE(agent->GetHttps());
  EXPECT_TRUE(agent->GetChecksumOption());
  EXPECT_EQ(agent->GetChecksumValue(), 0u);
  EXPECT_EQ(agent->GetLinks()[0].flag, 1);
  EXPECT_EQ(agent->GetLinks()[1].flag, 0);
}

}  // namespace
}  // namespace ov
