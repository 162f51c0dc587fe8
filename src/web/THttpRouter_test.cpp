// The router's sessions, login and routing, and page rendering, against the real server on
// a free loopback port with a packed web store, a fake clock, a recording host and a table of
// operators.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <cryptopp/filters.h>
#include <cryptopp/gzip.h>
#include <gtest/gtest.h>

#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "testing/TFakeClock.h"
#include "testing/WebStoreTestFiles.h"
#include "testing/WebTestClient.h"
#include "web/HttpStatus.h"
#include "web/THttpConnection.h"
#include "web/THttpRouter.h"
#include "web/THttpServer.h"
#include "web/THttpServerHost.h"
#include "web/TOperatorLoginCheck.h"
#include "web/TRenderGate.h"
#include "web/TWebFileStore.h"
#include "web/TWebModule.h"
#include "web/TWwwPacker.h"
#include "web/WebPageHelpers.h"

namespace ov {
namespace {

class TTestHost final : public THttpServerHost {
 public:
  void LogSystemMessage(const TString& text, int32_t group) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.push_back(text.Str());
    m_groups.push_back(group);
  }
  TString GetLoginText() override { return "Welcome <b>"; }
  TString GetIpFilter() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return TString(m_filter);
  }
  uint32_t GetPageRefreshDelay() override { return 20; }
  // The server's part of the flags: it hands the session's mask to the host, which names
  // the flags (the full table is the operators' own: core's OperatorRightsFlags).
  void FillRightsFlags(TTemplateParams& variables, uint32_t rights) override {
    if ((rights & 0x40000) != 0) variables.AddValue("$IS_TAVRIX_ADMIN", 1);
    if ((rights & 0x40) != 0) variables.AddValue("$OBJECT_ACCESS_WRITE", 1);
  }
  uint32_t GetQuickLoginRight() override { return 0x100; }
  void SetFilter(const std::string& filter) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_filter = filter;
  }
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
  }
  bool Logged(const std::string& line) {
    const auto log = Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // The operator group the line was logged with; 0 when it was not logged.
  int32_t GroupOf(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_log.size(); ++i) {
      if (m_log[i] == line) return m_groups[i];
    }
    return 0;
  }

 private:
  std::mutex m_mutex;
  std::string m_filter;
  std::vector<std::string> m_log;
  std::vector<int32_t> m_groups;
};

class TTestOperators final : public TOperatorLoginCheck {
 public:
  struct TOperator {
    std::string password;
    uint32_t rights;
    std::string key;  // empty: no quick-login key made
    uint32_t compressionKb = 0;
  };
  bool Login(const TString& name, const TString& password, TLoginInfo& info,
             TString& error) override {
    auto it = m_operators.find(name.Str());
    if (it == m_operators.end() || it->second.password != password.Str()) {
      error = kLoginFailed;
      return false;
    }
    info.m_rights = it->second.rights;
    info.m_compressionKb = it->second.compressionKb;
    return true;
  }
  uint32_t GetOperatorRights(const TString& name, TString& error, bool) override {
    auto it = m_operators.find(name.Str());
    if (it == m_operators.end()) {
      error = kOperatorDeleted;
      return 0;
    }
    return it->second.rights;
  }
  bool OperatorExists(const TString& name) override { return m_operators.count(name.Str()) != 0; }
  bool CheckQuickLoginKey(const TString& name, const TString& key) override {
    ++m_keyChecks;
    auto it = m_operators.find(name.Str());
    return it != m_operators.end() && !it->second.key.empty() && it->second.key == key.Str();
  }
  std::map<std::string, TOperator> m_operators;
  std::atomic<int> m_keyChecks{0};
};

// Answers "OBJECT <module> <command> <operator>"; the command "flags" renders the flags
// template, "message" the message page, "history" adds its URL to the history first.
class TTestObjectModule final : public TWebModule {
 public:
  bool TakesUploads(std::string_view moduleWord, std::string_view commandWord) const override {
    return moduleWord == "object" && commandWord == "doimport";
  }
  void Dispatch(THttpServer& server, std::string_view moduleWord, THttpConnection& connection,
                THttpRequest& request, std::string_view commandWord) override {
    TString user;
    server.GetSessionUser(request, user);
    if (commandWord == "flags") {
      TTemplateParams variables;
      server.RenderPage(connection, request, variables, "flags.xsi", nullptr, nullptr);
    } else if (commandWord == "message") {
      ShowMessagePage(server, connection, request, "Hello <b>", "object.list.xsi");
    } else if (commandWord == "history") {
      TString name;
      if (const TNameValue* pair = request.FindParam("name", 0)) name = pair->GetValue();
      server.FindSession(request)->AddHistory(TString(request.m_url), name);
      TTemplateParams variables;
      server.RenderPage(connection, request, variables, "flags.xsi", nullptr, nullptr);
    } else if (commandWord == "page") {
      // What an object page asks of its session: the right, the operator, the history, a
      // node-state set, then the rendered template.
      if (!CheckPageAccess(server, connection, request, 0x40)) return;
      TString name;
      request.GetParamText("name", name);
      server.FindSession(request)->AddHistory(TString(request.m_url), name);
      server.GetSessionNodeStates(request, 2);
      TTemplateParams variables;
      server.RenderPage(connection, request, variables, "flags.xsi", nullptr, nullptr);
    } else if (commandWord == "doimport") {
      server.SendPage(connection, "UPLOAD " + std::to_string(request.m_body.size()), nullptr,
                      nullptr, 0);
    } else if (commandWord == "gone") {
      server.SendStatus(connection, http::kBadRequest);
    } else if (commandWord == "long") {
      // `rows` rows made while the page renders; the row `fail`, when given, throws.
      const int fail = request.GetParamInt("fail", -1);
      TTemplateParams variables;
      variables.AddLoop("lRows")->SetRowSource(
          request.GetParamInt("rows"),
          [fail](int index, TTemplateLoopRow& row) -> const TTemplateLoopRow& {
            if (index == fail) throw std::runtime_error("row failed");
            row.AddValue("n", index);
            return row;
          });
      server.RenderPage(connection, request, variables, "long.xsi", nullptr, nullptr);
    } else if (commandWord == "missing") {
      TTemplateParams variables;
      server.RenderPage(connection, request, variables, "no_such_template.xsi", nullptr, nullptr);
    } else {
      const std::string body = "OBJECT " + std::string(moduleWord) + " " +
                               std::string(commandWord) + " " + user.Str();
      server.SendPage(connection, body, nullptr, nullptr, 0);
    }
  }
  void DispatchQuickLogin(THttpServer& server, std::string_view moduleWord,
                          THttpConnection& connection, THttpRequest&,
                          std::string_view commandWord, const TString& operatorName) override {
    server.SendPage(connection,
                    "QUICK " + std::string(moduleWord) + " " + std::string(commandWord) + " " +
                        operatorName.Str(),
                    nullptr, nullptr, 0);
  }
};

constexpr const char* kFlagsTemplate =
    "FLAGS user=[<TMPL_VAR NAME=\"$CURRENTUSER\">] refresh=<TMPL_VAR NAME=\"sys.refreshdelay\">"
    " history=<TMPL_LOOP NAME=\"lHistoryBar\">(<TMPL_VAR NAME=\"historyURL\">|"
    "<TMPL_VAR NAME=\"historyName\">)</TMPL_LOOP> flags="
    "<TMPL_IF NAME=\"$IS_TAVRIX_ADMIN\">ADMIN </TMPL_IF>"
    "<TMPL_IF NAME=\"$OBJECT_ACCESS_WRITE\">OBJW </TMPL_IF>"
    "<TMPL_IF NAME=\"DISPLAY_WIZARD\">WIZ </TMPL_IF>.";

class THttpRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto www = m_dir.Path() / "www";
    WriteTestFile(www / "shared" / "login.htm",
                  "LOGIN notice=[<TMPL_VAR NAME=\"login_notice\">] name=[<TMPL_VAR NAME=\"username\">] wrong=<TMPL_IF "
                  "NAME=\"$WRONG_USER_PASS\">yes</TMPL_IF> user=[<TMPL_VAR "
                  "NAME=\"$CURRENTUSER\">] refresh=<TMPL_VAR NAME=\"sys.refreshdelay\">");
    WriteTestFile(www / "shared" / "message_ok.xsi",
                  "MESSAGE [<TMPL_VAR NAME=\"message\">] last=[<TMPL_VAR NAME=\"lasturl\">] "
                  "user=[<TMPL_VAR NAME=\"$CURRENTUSER\">]");
    WriteTestFile(www / "shared" / "flags.xsi", kFlagsTemplate);
    WriteTestFile(www / "shared" / "doc_frame.xsi", "DOC [<TMPL_VAR NAME=\"DOC_PAGE\">]");
    WriteTestFile(www / "shared" / "page_error.xsi",
                  "ERROR [<TMPL_VAR NAME=\"error_title\">] back=[<TMPL_IF "
                  "NAME=\"error_has_back\"><TMPL_VAR NAME=\"error_backurl\"></TMPL_IF>] "
                  "user=[<TMPL_VAR NAME=\"$CURRENTUSER\">] flags="
                  "<TMPL_IF NAME=\"$IS_TAVRIX_ADMIN\">ADMIN</TMPL_IF>");
    WriteTestFile(www / "shared" / "ov.css", "body{}");
    WriteTestFile(www / "shared" / "long.xsi",
                  "LONG <TMPL_LOOP NAME=\"lRows\">row <TMPL_VAR NAME=\"n\">\n</TMPL_LOOP>end");
    std::string error;
    ASSERT_TRUE(TWwwPacker::Pack(www, m_dir.Path() / "www.dat", &error)) << error;

    m_operators.m_operators["admin"] = {"Secret1", 0xFFFFFFFF, "", 0};
    m_operators.m_operators["viewer"] = {"pw", 0x40, "", 0};
    m_operators.m_operators["wall"] = {"pw", 0x100, "K3y", 0};
    m_operators.m_operators["nokey"] = {"pw", 0x100, "", 0};
    m_operators.m_operators["noquick"] = {"pw", 0x40, "K3y", 0};
    m_operators.m_operators["zip"] = {"pw", 0x40, "", 1};

    m_server = std::make_unique<THttpServer>(m_clock);
    m_router = std::make_unique<THttpRouter>(*m_server);
    m_server->SetListenPort(0);
    m_server->SetWebRoot(m_dir.Root());
    m_server->SetWebFileStore(&m_store);
    m_server->SetHost(&m_host);
    m_server->SetRouter(m_router.get());
    m_router->SetLoginCheck(&m_operators);
    m_server->Start();
    m_router->SetPageModules(nullptr, nullptr, &m_objects, nullptr, nullptr);
  }
  void TearDown() override { m_server->Stop(); }

  TResponse Get(const std::string& url, const std::string& extra = "") {
    TClient client(m_server->GetPort());
    return client.Get(url, extra);
  }
  TResponse Post(const std::string& url, const std::string& body, const std::string& extra = "") {
    TClient client(m_server->GetPort());
    return client.Post(url, body, extra);
  }
  // Logs in and returns the session id from the cookie ("" when the login failed).
  std::string LogIn(const std::string& name, const std::string& password) {
    const TResponse r = Post("login.xsi", "txtUsername=" + name + "&txtPassword=" + password);
    const std::string cookie = r.Header("Set-Cookie");
    if (r.status != "HTTP/1.1 302 Moved" || cookie.rfind("sessionid=", 0) != 0) return "";
    return cookie.substr(10, cookie.find(';') - 10);
  }
  static std::string CookieOf(const std::string& id) { return "Cookie: sessionid=" + id + "\r\n"; }

  TTempFolder m_dir;
  TFakeClock m_clock{1700000000};
  TWebFileStore m_store;
  TTestHost m_host;
  TTestOperators m_operators;
  TTestObjectModule m_objects;
  std::unique_ptr<THttpServer> m_server;
  std::unique_ptr<THttpRouter> m_router;  // ended before the server it routes for
};

TEST_F(THttpRouterTest, LoginSetsTheCookieAndRedirectsHome) {
  const TResponse r = Post("login.xsi", "txtUsername=admin&txtPassword=Secret1");
  EXPECT_EQ(r.status, "HTTP/1.1 302 Moved");
  EXPECT_EQ(r.Header("Location"), "index.xsi");
  const std::string cookie = r.Header("Set-Cookie");
  ASSERT_EQ(cookie.size(), std::string("sessionid=; Path=/; HttpOnly; SameSite=Strict").size() + 24)
      << cookie;
  EXPECT_EQ(cookie.substr(34), "; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_TRUE(m_host.Logged("Operator admin login from IP 127.0.0.1"));
  const std::string id = cookie.substr(10, 24);
  EXPECT_EQ(Get("object.list.xsi", CookieOf(id)).body, "OBJECT object list admin");
  EXPECT_EQ(Get("index.xsi", CookieOf(id)).body, "OBJECT index  admin");
  EXPECT_EQ(Get("", CookieOf(id)).body, "OBJECT index  admin");
}

// No other site may frame, sniff or be told the address of any answer: a rendered page, a
// static file and an error alike.
TEST_F(THttpRouterTest, EveryKindOfAnswerCarriesTheSecurityHeaders) {
  static const struct {
    const char* url;
    const char* status;
  } kCases[] = {
      {"login.htm", "HTTP/1.1 200 OK"},
      {"ov.css", "HTTP/1.1 200 OK"},
      {"no_such_file.gif", "HTTP/1.1 404 Not Found"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    const TResponse r = Get(c.url);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.Header("X-Frame-Options"), "DENY");
    EXPECT_EQ(r.Header("Content-Security-Policy"), "frame-ancestors 'none'");
    EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(r.Header("Referrer-Policy"), "same-origin");
  }
}

// A page of another site that points its own name at this server (DNS rebinding) reaches
// nothing, the login least of all; the server's own names and the listed ones log in.
TEST_F(THttpRouterTest, ForeignHostNamesGet421AndKnownOnesLogIn) {
  m_server->AddHostNames("monitor.example.org");
  static const struct {
    const char* host;
    bool answered;
  } kCases[] = {
      {"rebind.attacker.example", false},
      {"rebind.attacker.example:8080", false},
      {"localhost", true},
      {"127.0.0.1", true},
      {"127.0.0.1:8080", true},
      {"monitor.example.org", true},
  };
  const std::string body = "txtUsername=admin&txtPassword=Secret1";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    TClient client(m_server->GetPort());
    client.Send(std::string("POST /login.xsi HTTP/1.1\r\nHost: ") + c.host +
                "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
    TResponse r;
    ASSERT_TRUE(client.Read(&r));
    if (c.answered) {
      EXPECT_EQ(r.status, "HTTP/1.1 302 Moved");
      EXPECT_EQ(r.Header("Set-Cookie").rfind("sessionid=", 0), 0u);
    } else {
      EXPECT_EQ(r.status, "HTTP/1.1 421 Misdirected Request");
      EXPECT_EQ(r.Header("Set-Cookie"), "<none>");
      EXPECT_EQ(r.Header("Content-Type"), "text/html");
      EXPECT_NE(r.body.find("webserver_hostnames"), std::string::npos) << r.body;
    }
    // The same for a page and a static file.
    client.Send(std::string("GET /login.htm HTTP/1.1\r\nHost: ") + c.host + "\r\n\r\n");
    ASSERT_TRUE(client.Read(&r));
    EXPECT_EQ(r.status, c.answered ? "HTTP/1.1 200 OK" : "HTTP/1.1 421 Misdirected Request");
  }
}

// Pages are built at most as many at once as the gate has slots; one more (a session's page
// or a quick-login view) waits for the gate's time-out and is turned away with 503 and
// Retry-After, and is served once a slot is free again. Static files do not pass the gate.
TEST_F(THttpRouterTest, PagesPastTheRenderLimitAreAnswered503WithRetryAfter) {
  m_router->SetRenderLimit(2, std::chrono::milliseconds(20));
  const std::string id = LogIn("admin", "Secret1");
  ASSERT_FALSE(id.empty());
  {
    const TRenderGate::TPass first(m_router->GetRenderGate());
    ASSERT_TRUE(first.IsHeld());
    EXPECT_EQ(Get("object.list.xsi", CookieOf(id)).body, "OBJECT object list admin");
    const TRenderGate::TPass second(m_router->GetRenderGate());
    ASSERT_TRUE(second.IsHeld());
    for (const std::string& url :
         {std::string("object.list.xsi"), std::string("autologin.xsi?user=wall&key=K3y&page=3")}) {
      SCOPED_TRACE(url);
      const TResponse refused = Get(url, CookieOf(id));
      EXPECT_EQ(refused.status, "HTTP/1.1 503 Service Unavailable");
      EXPECT_EQ(refused.Header("Retry-After"), std::to_string(THttpRouter::kRetryAfterSeconds));
      EXPECT_EQ(refused.body, "");
    }
    EXPECT_EQ(Get("ov.css").body, "body{}");
  }
  EXPECT_EQ(Get("object.list.xsi", CookieOf(id)).body, "OBJECT object list admin");
  EXPECT_EQ(Get("autologin.xsi?user=wall&key=K3y&page=3").body, "QUICK object noc wall");
}

TEST_F(THttpRouterTest, BlanksAroundTheNameAreRemoved) {
  const std::string id = LogIn("++admin+", "Secret1");
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(Get("object.list.xsi", CookieOf(id)).body, "OBJECT object list admin");
}

TEST_F(THttpRouterTest, WrongPasswordShowsTheLoginPageAndIsLogged) {
  const TResponse r = Post("login.xsi", "txtUsername=admin%3Cx%3E&txtPassword=wrong");
  EXPECT_EQ(r.status, "HTTP/1.1 200 OK");
  EXPECT_EQ(r.Header("Set-Cookie"), "<none>");
  EXPECT_EQ(r.body, "LOGIN notice=[Welcome &lt;b&gt;] name=[admin&lt;x&gt;] wrong=yes user=[] refresh=20");
  EXPECT_TRUE(m_host.Logged("Failed login, operator admin<x> tried to login from IP 127.0.0.1"));
  // A warning every operator sees, marked on the home page.
  EXPECT_EQ(m_host.GroupOf("Failed login, operator admin<x> tried to login from IP 127.0.0.1"),
            THttpServerHost::kAllGroups);
  EXPECT_EQ(m_router->GetSessions().GetCount(), 0);
  // The password is case-sensitive.
  EXPECT_EQ(LogIn("admin", "secret1"), "");
}

TEST_F(THttpRouterTest, SessionEndsAfterTwentyIdleMinutes) {
  const std::string id = LogIn("admin", "Secret1");
  m_clock.Advance(20 * 60);
  EXPECT_EQ(Get("object.list.xsi", CookieOf(id)).body, "OBJECT object list admin");
  m_clock.Advance(20 * 60);  // refreshed by the request above
  EXPECT_EQ(Get("object.list.xsi", CookieOf(id)).body, "OBJECT object list admin");
  m_clock.Advance(20 * 60 + 1);
  const TResponse r = Get("object.list.xsi", CookieOf(id));
  EXPECT_EQ(r.status, "HTTP/1.1 302 Moved");
  EXPECT_EQ(r.Header("Location"), "login.htm");
  EXPECT_TRUE(m_host.Logged("Operator admin session timeout"));
  EXPECT_EQ(m_router->GetSessions().GetCount(), 0);
}

TEST_F(THttpRouterTest, SessionIdIsFoundAmongOtherCookies) {
  const std::string id = LogIn("admin", "Secret1");
  static const struct {
    std::string cookie;
    bool found;
  } kCases[] = {
      {"Cookie: theme=dark; sessionid=" + id + "\r\n", true},
      {"Cookie: sessionid=" + id + "; theme=dark\r\n", true},
      {"Cookie: a=1; sessionid=" + id + "; b=2\r\n", true},
      {"cookie: sessionid=" + id + "\r\n", true},
      {"Cookie: xsessionid=" + id + "\r\n", false},
      {"Cookie: sessionid=" + id + "x\r\n", false},
      {"Cookie: sessionid=\r\n", false},
      {"", false},
      // Two of them: one may have been planted, so neither counts.
      {"Cookie: sessionid=" + id + "; sessionid=" + id + "\r\n", false},
      {"Cookie: sessionid=planted; sessionid=" + id + "\r\n", false},
      {"Cookie: sessionid=" + id + "; sessionid=planted\r\n", false},
      {"Cookie: sessionid=" + id + "\r\nCookie: sessionid=planted\r\n", false},
      {"Cookie: theme=dark\r\nCookie: sessionid=" + id + "\r\n", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cookie);
    const TResponse r = Get("object.list.xsi", c.cookie);
    EXPECT_EQ(r.status == "HTTP/1.1 200 OK", c.found) << r.status;
  }
}

TEST_F(THttpRouterTest, SecondLoginOfTheSameOperatorEndsTheFirst) {
  const std::string first = LogIn("admin", "Secret1");
  const std::string second = LogIn("admin", "Secret1");
  ASSERT_NE(first, second);
  EXPECT_EQ(Get("object.list.xsi", CookieOf(first)).Header("Location"), "login.htm");
  EXPECT_EQ(Get("object.list.xsi", CookieOf(second)).body, "OBJECT object list admin");
  EXPECT_EQ(m_router->GetSessions().GetCount(), 1);
}

TEST_F(THttpRouterTest, LogoutEndsTheSession) {
  const std::string id = LogIn("admin", "Secret1");
  TResponse r = Get("logout.xsi", CookieOf(id));
  EXPECT_EQ(r.status, "HTTP/1.1 302 Moved");
  EXPECT_EQ(r.Header("Location"), "login.htm");
  // The browser is told to drop the cookie.
  EXPECT_EQ(r.Header("Set-Cookie"), "sessionid=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");
  EXPECT_TRUE(m_host.Logged("Operator admin logout from IP 127.0.0.1"));
  r = Get("object.list.xsi", CookieOf(id));
  EXPECT_EQ(r.Header("Location"), "login.htm");
  EXPECT_EQ(m_router->GetSessions().GetCount(), 0);
}

TEST_F(THttpRouterTest, EveryRequestGetsOneAnswer) {
  const std::string id = LogIn("admin", "Secret1");
  static const struct {
    const char* method;
    const char* url;
    const char* body;
    bool withSession;
    const char* status;
    const char* location;
  } kCases[] = {
      {"POST", "login.xsi", "txtUsername=admin", false, "HTTP/1.1 302 Moved", "login.htm"},
      {"POST", "login.xsi", "txtPassword=Secret1", false, "HTTP/1.1 302 Moved", "login.htm"},
      {"GET", "logout.xsi", "", false, "HTTP/1.1 302 Moved", "login.htm"},
      {"GET", "object.missing.xsi", "", true, "HTTP/1.1 404 Not Found", "<none>"},
      {"GET", "foo.bar.xsi", "", true, "HTTP/1.1 404 Not Found", "<none>"},
      {"GET", "foo.xsi", "", true, "HTTP/1.1 404 Not Found", "<none>"},
      {"GET", "settings.tavrix.xsi", "", true, "HTTP/1.1 404 Not Found", "<none>"},
      {"GET", "index.xsi?x=1", "", true, "HTTP/1.1 404 Not Found", "<none>"},
      {"POST", "user.list.xsi", "a=1", true, "HTTP/1.1 404 Not Found", "<none>"},
      {"POST", "foo.bar.xsi", "a=1", true, "HTTP/1.1 404 Not Found", "<none>"},
      {"POST", "plain.htm", "a=1", true, "HTTP/1.1 404 Not Found", "<none>"},
      {"GET", "object.list.xsi", "", false, "HTTP/1.1 302 Moved", "login.htm"},
      {"GET", "index.xsi", "", false, "HTTP/1.1 302 Moved", "login.htm"},
      // Read by programs without a session: the data extraction module (absent here) answers.
      {"GET", "extract.xsi", "", false, "HTTP/1.1 404 Not Found", "<none>"},
      {"POST", "object.store.xsi", "a=1", false, "HTTP/1.1 302 Moved", "login.htm"},
      {"GET", "missing.gif", "", false, "HTTP/1.1 404 Not Found", "<none>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.url);
    const std::string extra = c.withSession ? CookieOf(id) : "";
    const TResponse r = std::string(c.method) == "GET" ? Get(c.url, extra)
                                                       : Post(c.url, c.body, extra);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.Header("Location"), c.location);
  }
}

// A 404 or 400 of a page is a page of the frame for a logged-in operator, with the status
// kept and a way back to a page of this server only; files and strangers get the bare status.
TEST_F(THttpRouterTest, ErrorsOfPagesAreShownInsideTheFrame) {
  const std::string id = LogIn("admin", "Secret1");
  ASSERT_FALSE(id.empty());
  static const struct {
    const char* url;
    bool withSession;
    const char* referer;
    const char* status;
    const char* body;
  } kCases[] = {
      {"report.list.xsi", true, "", "HTTP/1.1 404 Not Found",
       "ERROR [Not found] back=[] user=[admin] flags=ADMIN"},
      {"object.gone.xsi?id=7", true, "http://localhost/object.list.xsi?sort=1&a=<b>",
       "HTTP/1.1 400 Bad Request",
       "ERROR [Not available] back=[object.list.xsi?sort=1&amp;a=&lt;b&gt;] user=[admin] "
       "flags=ADMIN"},
      {"object.missing.xsi", true, "https://localhost/index.xsi", "HTTP/1.1 404 Not Found",
       "ERROR [Not found] back=[index.xsi] user=[admin] flags=ADMIN"},
      {"report.list.xsi", true, "http://elsewhere.example/index.xsi", "HTTP/1.1 404 Not Found",
       "ERROR [Not found] back=[] user=[admin] flags=ADMIN"},
      {"report.list.xsi", true, "http://localhost/javascript:alert(1)", "HTTP/1.1 404 Not Found",
       "ERROR [Not found] back=[] user=[admin] flags=ADMIN"},
      {"report.list.xsi", true, "http://localhost//elsewhere.example/", "HTTP/1.1 404 Not Found",
       "ERROR [Not found] back=[] user=[admin] flags=ADMIN"},
      {"img/none.gif", true, "", "HTTP/1.1 404 Not Found", ""},
      {"report.list.xsi", false, "", "HTTP/1.1 302 Moved", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url + std::string(" ") + c.referer);
    std::string extra = c.withSession ? CookieOf(id) : "";
    if (*c.referer != '\0') extra += "Referer: " + std::string(c.referer) + "\r\n";
    const TResponse r = Get(c.url, extra);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
  }
}

TEST_F(THttpRouterTest, EmptyUrlWithoutSessionIsTheLoginPage) {
  const TResponse r = Get("");
  EXPECT_EQ(r.status, "HTTP/1.1 200 OK");
  // Only the refresh delay is added without a session.
  EXPECT_EQ(r.body, "LOGIN notice=[Welcome &lt;b&gt;] name=[] wrong= user=[] refresh=20");
  EXPECT_EQ(Get("login.htm").body, r.body);
}

TEST_F(THttpRouterTest, WaitingPageIsShownOnceThroughTheFrame) {
  const std::string id = LogIn("admin", "Secret1");
  m_router->GetSessions().AddUserPage("First", "report.list.xsi", "admin", nullptr);
  m_router->GetSessions().AddUserPage("Statistics <db> failed", "report.list.xsi", "admin", nullptr);
  m_router->GetSessions().AddUserPage("Nobody sees this", "", "ghost", nullptr);
  TResponse r = Get("object.list.xsi", CookieOf(id));
  EXPECT_EQ(r.body,
            "MESSAGE [Statistics &lt;db&gt; failed] last=[report.list.xsi] user=[admin]");
  r = Get("object.list.xsi", CookieOf(id));
  EXPECT_EQ(r.body, "OBJECT object list admin");
}

// The session's mask reaches the host, which names the flags (the operators' table of flags
// is tested with it, in core).
TEST_F(THttpRouterTest, RightsFlagsFollowTheMask) {
  static const struct {
    uint32_t rights;
    const char* flags;
  } kCases[] = {
      {0x40, "OBJW ."},
      {0x0, "."},
      {0x40000, "ADMIN ."},
      {0x40040, "ADMIN OBJW ."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rights);
    m_operators.m_operators["admin"].rights = c.rights;
    const std::string id = LogIn("admin", "Secret1");
    const TResponse r = Get("object.flags.xsi", CookieOf(id));
    EXPECT_EQ(r.body, std::string("FLAGS user=[admin] refresh=20 history= flags=") + c.flags);
  }
}

TEST_F(THttpRouterTest, HistoryBarShowsTheNewestFourOldestFirst) {
  const std::string id = LogIn("admin", "Secret1");
  for (const char* name : {"a", "b", "c", "b", "d", "e<"}) {
    Get(std::string("object.history.xsi?name=") + (std::string(name) == "e<" ? "e%3C" : name),
        CookieOf(id));
  }
  const TResponse r = Get("object.flags.xsi", CookieOf(id));
  EXPECT_EQ(r.body.substr(0, r.body.find(" flags=")),
            "FLAGS user=[admin] refresh=20 history=(object.history.xsi?name=c|c)"
            "(object.history.xsi?name=b|b)(object.history.xsi?name=d|d)"
            "(object.history.xsi?name=e%3C|e&lt;)");
}

TEST_F(THttpRouterTest, ClientFilterRefusesOthersButAlwaysAdmitsLoopback) {
  m_host.SetFilter("10.0.0.1-10.0.0.255,");
  EXPECT_EQ(Get("login.htm").status, "HTTP/1.1 200 OK");
  EXPECT_EQ(Post("login.xsi", "txtUsername=admin&txtPassword=Secret1").status,
            "HTTP/1.1 302 Moved");
}

TEST_F(THttpRouterTest, IfModifiedSinceGives304) {
  const std::string stamp = THttpServer::FormatHttpDate(m_store.GetWwwDatTime());
  const std::string earlier =
      THttpServer::FormatHttpDate(m_store.GetWwwDatTime() - std::chrono::seconds(1));
  TResponse r = Get("ov.css", "If-Modified-Since: " + stamp + "  \r\n");
  EXPECT_EQ(r.status, "HTTP/1.1 304 Not Modified");
  EXPECT_EQ(r.body, "");
  r = Get("ov.css", "If-Modified-Since: " + earlier + "\r\n");
  EXPECT_EQ(r.status, "HTTP/1.1 200 OK");
  EXPECT_EQ(r.Header("Content-Type"), "text/css");
  EXPECT_EQ(r.Header("Last-Modified"), stamp);
  EXPECT_EQ(r.body, "body{}");
  r = Get("ov.css");
  EXPECT_EQ(r.body, "body{}");
}

TEST_F(THttpRouterTest, UserAreaFilesNeedTheirOperatorsSession) {
  ASSERT_TRUE(m_store.StoreUserFile("/usr/admin/graph1.png", "PNG", 3));
  const std::string id = LogIn("admin", "Secret1");
  const std::string stamp = THttpServer::FormatHttpDate(m_store.GetWwwDatTime());
  TResponse r = Get("usr/admin/graph1.png", CookieOf(id) + "If-Modified-Since: " + stamp + "\r\n");
  EXPECT_EQ(r.status, "HTTP/1.1 200 OK");
  EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(r.Header("Last-Modified"), "<none>");
  EXPECT_EQ(r.body, "PNG");
  EXPECT_EQ(Get("usr/admin/graph1.png").status, "HTTP/1.1 404 Not Found");
}

TEST_F(THttpRouterTest, QuickLoginNeedsTheRightAndTheKey) {
  static const struct {
    const char* query;
    const char* expected;
  } kCases[] = {
      {"user=wall&key=K3y&page=0", "QUICK agent list wall"},
      {"user=wall&key=K3y", "QUICK agent list wall"},
      {"user=wall&key=K3y&page=1", "QUICK agent typelist wall"},
      {"user=wall&key=K3y&page=2", "QUICK network list wall"},
      {"user=wall&key=K3y&page=3", "QUICK object noc wall"},
      {"user=wall&key=K3y&page=4", "403"},
      {"user=wall&key=K3y&page=-1", "403"},
      {"user=wall&key=K3y&page=1x", "403"},
      {"user=wall&page=0", "403"},
      {"user=wall&key=k3y&page=0", "403"},
      {"user=wall&key=&page=0", "403"},
      {"user=nokey&key=&page=0", "403"},
      {"user=noquick&key=K3y&page=0", "403"},
      {"user=ghost&key=K3y&page=0", "403"},
      {"key=K3y&page=0", "403"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.query);
    const int checksBefore = m_operators.m_keyChecks.load();
    const TResponse r = Get(std::string("autologin.xsi?") + c.query);
    // Every answer, a refusal for whatever reason included, has checked one key.
    EXPECT_EQ(m_operators.m_keyChecks.load() - checksBefore, 1);
    if (std::string(c.expected) == "403") {
      EXPECT_EQ(r.status, "HTTP/1.1 403 Forbidden");
      EXPECT_EQ(r.Header("Last-Modified"), "<none>");
    } else {
      EXPECT_EQ(r.body, c.expected);
    }
  }
  EXPECT_EQ(m_router->GetSessions().GetCount(), 0);
}

TEST_F(THttpRouterTest, MessagePageFollowsOnlyLocalReturnAddresses) {
  const std::string id = LogIn("admin", "Secret1");
  static const struct {
    const char* query;
    const char* last;
  } kCases[] = {
      {"", "object.list.xsi"},
      {"?lasturl=", ""},
      {"?lasturl=network.info.xsi%3Fnetworkid%3D3%26x%3D1", "network.info.xsi?networkid=3&amp;x=1"},
      {"?lasturl=http%3A%2F%2Fevil.example%2F", "index.xsi"},
      {"?lasturl=%2F%2Fevil.example", "index.xsi"},
      {"?lasturl=javascript%3Aalert(1)", "index.xsi"},
      {"?lasturl=%2F%5Cevil.example", "index.xsi"},
      {"?lasturl=a%22onmouseover%3D1", "a&quot;onmouseover=1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.query);
    const TResponse r = Get(std::string("object.message.xsi") + c.query, CookieOf(id));
    EXPECT_EQ(r.body, std::string("MESSAGE [Hello &lt;b&gt;] last=[") + c.last + "] user=[admin]");
  }
}

TEST_F(THttpRouterTest, RequestsFromAnotherSiteHaveNoSession) {
  const std::string id = LogIn("admin", "Secret1");
  static const struct {
    const char* site;
    bool admitted;
  } kCases[] = {
      {"same-site", false}, {"cross-site", false}, {"Cross-Site", false},
      {"same-origin", true}, {"none", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.site);
    const TResponse r =
        Get("object.list.xsi", CookieOf(id) + "Sec-Fetch-Site: " + c.site + "\r\n");
    if (c.admitted) {
      EXPECT_EQ(r.body, "OBJECT object list admin");
    } else {
      EXPECT_EQ(r.Header("Location"), "login.htm");
    }
  }
  // A logout from another site cannot end the session either.
  Get("logout.xsi", CookieOf(id) + "Sec-Fetch-Site: same-site\r\n");
  EXPECT_EQ(m_router->GetSessions().GetCount(), 1);
}

TEST_F(THttpRouterTest, PostNamingAnotherOriginIsForbidden) {
  const std::string id = LogIn("admin", "Secret1");
  static const struct {
    const char* origin;
    const char* status;
  } kCases[] = {
      {"Origin: http://evil.example\r\n", "HTTP/1.1 403 Forbidden"},
      {"Origin: http://localhost:9999\r\n", "HTTP/1.1 403 Forbidden"},
      {"Origin: null\r\n", "HTTP/1.1 403 Forbidden"},
      {"Origin: http://localhost\r\n", "HTTP/1.1 200 OK"},
      {"", "HTTP/1.1 200 OK"},
      // The browser's own word, sent also where it leaves Origin out.
      {"Sec-Fetch-Site: cross-site\r\n", "HTTP/1.1 403 Forbidden"},
      {"Sec-Fetch-Site: same-origin\r\n", "HTTP/1.1 200 OK"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.origin);
    EXPECT_EQ(Post("object.store.xsi", "a=1", CookieOf(id) + c.origin).status, c.status);
  }
  EXPECT_EQ(Post("login.xsi", "txtUsername=admin&txtPassword=Secret1",
                 "Origin: http://evil.example\r\n")
                .status,
            "HTTP/1.1 403 Forbidden");
  const TResponse crossSite = Post("login.xsi", "txtUsername=admin&txtPassword=Secret1",
                                   "Sec-Fetch-Site: cross-site\r\n");
  EXPECT_EQ(crossSite.status, "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(crossSite.Header("Set-Cookie"), "<none>");
  EXPECT_EQ(m_router->GetSessions().GetCount(), 1);
}

// A form body of `count` empty fields.
std::string EmptyFields(size_t count) {
  std::string body;
  for (size_t i = 0; i < count; ++i) body += i == 0 ? "a=" : "&a=";
  return body;
}

// `prefix` padded with one more field to exactly `size` bytes.
std::string PaddedBody(const std::string& prefix, size_t size) {
  const std::string head = prefix + "&pad=";
  return head + std::string(size - head.size(), 'x');
}

TEST_F(THttpRouterTest, BodiesAndFormsBeyondTheirLimitsAreRefused) {
  const std::string id = LogIn("admin", "Secret1");
  const std::string login = "txtUsername=viewer&txtPassword=pw";
  const struct {
    std::string method;
    std::string url;
    std::string body;
    bool withSession;
    std::string status;
  } kCases[] = {
      {"POST", "login.xsi", PaddedBody(login, 4096), false, "HTTP/1.1 302 Moved"},
      {"POST", "login.xsi", PaddedBody(login, 4097), false, "HTTP/1.1 413 Payload Too Large"},
      {"POST", "login%2Exsi", PaddedBody(login, 4097), false, "HTTP/1.1 413 Payload Too Large"},
      {"POST", "object.store.xsi", PaddedBody("a=1", 65536), true, "HTTP/1.1 200 OK"},
      {"POST", "object.store.xsi", PaddedBody("a=1", 65537), true,
       "HTTP/1.1 413 Payload Too Large"},
      {"POST", "nothing.here.xsi", PaddedBody("a=1", 65537), false,
       "HTTP/1.1 413 Payload Too Large"},
      // Only a page that takes uploads gets a larger body.
      {"POST", "object.doimport.xsi", PaddedBody("a=1", 200000), true, "HTTP/1.1 200 OK"},
      {"POST", "object.store.xsi", EmptyFields(1000), true, "HTTP/1.1 200 OK"},
      {"POST", "object.store.xsi", EmptyFields(1001), true, "HTTP/1.1 413 Payload Too Large"},
      {"GET", "object.list.xsi?" + EmptyFields(1000), "", true, "HTTP/1.1 200 OK"},
      {"GET", "object.list.xsi?" + EmptyFields(1001), "", true,
       "HTTP/1.1 413 Payload Too Large"},
      // Without a session nothing is parsed: the browser is sent to the login page.
      {"POST", "object.store.xsi", EmptyFields(1001), false, "HTTP/1.1 302 Moved"},
      {"GET", "object.list.xsi?" + EmptyFields(1001), "", false, "HTTP/1.1 302 Moved"},
      // A NUL would cut the value where it is used as C text.
      {"POST", "object.store.xsi", "a=Bob%00x", true, "HTTP/1.1 400 Bad Request"},
      {"POST", "object.store.xsi", "a%00b=1", true, "HTTP/1.1 400 Bad Request"},
      {"GET", "object.list.xsi?a=Bob%00x", "", true, "HTTP/1.1 400 Bad Request"},
      {"POST", "login.xsi", "txtUsername=admin%00x&txtPassword=Secret1", false,
       "HTTP/1.1 400 Bad Request"},
      {"GET", "autologin.xsi?user=wall%00x&key=K3y", "", false, "HTTP/1.1 400 Bad Request"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.method + " " + c.url.substr(0, 40) + " " + std::to_string(c.body.size()));
    const std::string extra = c.withSession ? CookieOf(id) : "";
    const TResponse r = c.method == "GET" ? Get(c.url, extra) : Post(c.url, c.body, extra);
    EXPECT_EQ(r.status, c.status);
  }
  EXPECT_EQ(Post("object.doimport.xsi", PaddedBody("a=1", 200000), CookieOf(id)).body,
            "UPLOAD 200000");
  // Admin's session and the viewer's of the first case; the refused NUL made none.
  EXPECT_EQ(m_router->GetSessions().GetCount(), 2);
}

TEST_F(THttpRouterTest, RefusedNamesAreLoggedShortAndRepeatsAsOneCount) {
  const std::string name = "ab%01%0A" + std::string(300, 'n');
  Post("login.xsi", "txtUsername=" + name + "&txtPassword=x");
  EXPECT_TRUE(m_host.Logged("Failed login, operator ab??" + std::string(60, 'n') +
                            " tried to login from IP 127.0.0.1"));
  for (int i = 0; i < 3; ++i) Post("login.xsi", "txtUsername=admin&txtPassword=x");
  auto failedLines = [this] {
    const auto log = m_host.Log();
    return std::count_if(log.begin(), log.end(),
                         [](const std::string& l) { return l.rfind("Failed login", 0) == 0; });
  };
  EXPECT_EQ(failedLines(), 1);
  m_clock.Advance(60);
  Post("login.xsi", "txtUsername=viewer&txtPassword=x");
  EXPECT_TRUE(m_host.Logged("Failed login, 3 more attempts from IP 127.0.0.1 within a minute"));
  EXPECT_TRUE(m_host.Logged("Failed login, operator viewer tried to login from IP 127.0.0.1"));
  EXPECT_EQ(failedLines(), 3);
}

TEST_F(THttpRouterTest, LoginsFromOneAddressBackOffAfterFiveFailures) {
  static const int64_t kWaits[] = {0, 0, 0, 0, 0, 1000, 2000, 4000, 8000, 16000, 30000, 30000};
  for (size_t i = 0; i < std::size(kWaits); ++i) {
    SCOPED_TRACE(i);
    const int64_t before = m_clock.SleptMilliseconds();
    EXPECT_EQ(LogIn("admin", "wrong"), "");
    EXPECT_EQ(m_clock.SleptMilliseconds() - before, kWaits[i]);
  }
  // The right password waits its turn too; then the count starts afresh.
  int64_t before = m_clock.SleptMilliseconds();
  EXPECT_NE(LogIn("admin", "Secret1"), "");
  EXPECT_EQ(m_clock.SleptMilliseconds() - before, 30000);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(LogIn("admin", "wrong"), "");
  EXPECT_EQ(m_clock.SleptMilliseconds() - before, 30000);
  // Fifteen quiet minutes forget the failures.
  m_clock.Advance(15 * 60);
  before = m_clock.SleptMilliseconds();
  EXPECT_EQ(LogIn("admin", "wrong"), "");
  EXPECT_EQ(m_clock.SleptMilliseconds() - before, 0);
}

TEST_F(THttpRouterTest, TemplatesAreNeverServedAsFiles) {
  const std::string id = LogIn("admin", "Secret1");
  static const char* const kUrls[] = {
      "message_ok.xsi",    "message_ok%2Exsi", "message_ok%2exsi",        "MESSAGE_OK.XSI",
      "message_ok.XSI",    "flags%2Exsi",      "shared%2Fmessage_ok.xsi", "message_ok%252Exsi",
      "message_ok.xsi%20", "Login.HTM",        "login%2Ehtm",             "LOGIN.HTM?x=1",
      "login.htm?x=1",     "login.htm%3Fx",    "message_ok%2Exsi?a=1",
  };
  for (const char* url : kUrls) {
    for (const bool withSession : {false, true}) {
      SCOPED_TRACE(std::string(url) + (withSession ? " with session" : ""));
      const TResponse r = Get(url, withSession ? CookieOf(id) : "");
      EXPECT_EQ(r.body.find("TMPL"), std::string::npos) << r.body;
    }
  }
  // Static files are still found however the path is spelt.
  EXPECT_EQ(Get("ov%2Ecss").body, "body{}");
  EXPECT_EQ(Get("OV.CSS").body, "body{}");
}

TEST_F(THttpRouterTest, FilteredClientsAreClosedBeforeAByteIsRead) {
  m_host.SetFilter("10.0.0.1-10.0.0.9");
  TClient refused(m_server->GetPort(), "127.0.0.2");
  EXPECT_TRUE(refused.Closed(std::chrono::seconds(5)));
  TClient local(m_server->GetPort());
  EXPECT_EQ(local.Get("login.htm").status, "HTTP/1.1 200 OK");
}

TEST_F(THttpRouterTest, MissingTemplateGives404) {
  const std::string id = LogIn("admin", "Secret1");
  EXPECT_EQ(Get("object.missing.xsi", CookieOf(id)).status, "HTTP/1.1 404 Not Found");
}

TEST_F(THttpRouterTest, DocumentationFrameTakesOnlyADocumentName) {
  const std::string id = LogIn("admin", "Secret1");
  EXPECT_EQ(Get("doc.frame.xsi?docpage=status.htm", CookieOf(id)).body, "DOC [/doc/status.htm]");
  EXPECT_EQ(Get("doc.frame.xsi?docpage=..%2F..%2Fsettings.kvd", CookieOf(id)).body,
            "DOC [/doc/settings.kvd]");
  EXPECT_EQ(Get("doc.frame.xsi", CookieOf(id)).body, "DOC [/doc/]");
}

// The router looks the session up once and every page operation reads it from the request's
// context: the session table counts the look-ups by id.
TEST_F(THttpRouterTest, OneSessionLookUpPerRequest) {
  const std::string id = LogIn("admin", "Secret1");
  static const struct {
    const char* name;
    bool post;
    const char* url;
    const char* body;
    const char* answer;  // the start of the body
  } kCases[] = {
      {"plain page", false, "object.list.xsi", "", "OBJECT object list admin"},
      {"page with access check, history and template", false, "object.page.xsi?name=a", "",
       "FLAGS user=[admin]"},
      {"form post with access check and template", true, "object.page.xsi", "name=b",
       "FLAGS user=[admin]"},
      {"message page", false, "object.message.xsi", "", "MESSAGE [Hello &lt;b&gt;]"},
      {"static file", false, "ov.css", "", "body{}"},
      {"home page", false, "", "", "OBJECT index  admin"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = m_router->GetSessions().GetLookUpCount();
    const TResponse r = c.post ? Post(c.url, c.body, CookieOf(id)) : Get(c.url, CookieOf(id));
    EXPECT_EQ(r.body.substr(0, std::string(c.answer).size()), c.answer);
    EXPECT_EQ(m_router->GetSessions().GetLookUpCount() - before, 1u);
  }
}

TEST_F(THttpRouterTest, LookUpsOfTheRequestsSession) {
  const std::string id = LogIn("viewer", "pw");
  THttpRequest request;
  request.AddHeader("Cookie", "sessionid=" + id);
  EXPECT_EQ(m_server->GetSessionAccess(request), 0x40u);
  EXPECT_TRUE(m_server->HasAccess(request, 0x40 | 0x1));
  EXPECT_FALSE(m_server->HasAccess(request, 0x1));
  TString user;
  EXPECT_TRUE(m_server->GetSessionUser(request, user));
  EXPECT_EQ(user.Str(), "viewer");
  EXPECT_FALSE(m_server->GetSessionNodeStates(request, 0));
  EXPECT_FALSE(m_server->GetSessionNodeStates(request, 4));
  const TRefPtr<TNodeStateList> set = m_server->GetSessionNodeStates(request, 2);
  ASSERT_TRUE(set);
  EXPECT_EQ(m_server->GetSessionNodeStates(request, 2), set);
  EXPECT_NE(m_server->GetSessionTypeTreeStates(request), set);
  EXPECT_EQ(m_server->GetOperatorAccess("wall"), 0x100u);
  EXPECT_EQ(m_server->GetOperatorAccess("ghost"), 0u);

  THttpRequest none;
  EXPECT_EQ(m_server->GetSessionAccess(none), 0u);
  EXPECT_FALSE(m_server->GetSessionUser(none, user));
  EXPECT_FALSE(m_server->GetSessionNodeStates(none, 1));
}

TEST_F(THttpRouterTest, LiveSessionCountsOnlyWhileNotIdleTooLong) {
  ASSERT_FALSE(LogIn("viewer", "pw").empty());
  static const struct {
    int64_t idleSeconds;
    bool live;
  } kCases[] = {
      {0, true},
      {20 * 60, true},
      // The router's rule, in seconds: one second past twenty minutes ends the session.
      {20 * 60 + 1, false},
      {21 * 60, false},
  };
  const std::time_t start = m_clock.Now();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.idleSeconds);
    m_clock.Set(start + c.idleSeconds);
    EXPECT_EQ(m_router->GetSessions().HasLiveSession("viewer"), c.live);
  }
  // The question ends nothing: the session is still listed for the router to end.
  EXPECT_EQ(m_router->GetSessions().GetCount(), 1);
  EXPECT_FALSE(m_router->GetSessions().HasLiveSession("admin"));
  EXPECT_FALSE(m_router->GetSessions().HasLiveSession(""));
}

TEST_F(THttpRouterTest, UpdateOperatorSessionsCopiesWhatTheMaskSays) {
  const std::string id = LogIn("viewer", "pw");
  const TRefPtr<THttpSession> session = m_router->GetSessions().FindByUser("viewer");
  ASSERT_TRUE(session);
  session->SetShowTips(true);
  m_router->GetSessions().UpdateOperator("viewer", 0x1, false, true, true, 2, 0);
  EXPECT_EQ(session->GetRights(), 0x40u);
  EXPECT_TRUE(session->GetShowTips());
  EXPECT_TRUE(session->GetSimpleInterface());
  EXPECT_TRUE(session->GetShowSetupGuide());
  EXPECT_EQ(session->GetCompressionThreshold(), 2048u);
  m_router->GetSessions().UpdateOperator("viewer", 0x1, false, false, false, 0, 3);
  EXPECT_EQ(session->GetRights(), 0x1u);
  EXPECT_FALSE(session->GetShowTips());
  EXPECT_EQ(session->GetCompressionThreshold(), 0u);
}

TEST_F(THttpRouterTest, LargePagesAreCompressedAboveTheOperatorsThreshold) {
  m_operators.m_operators["admin"].compressionKb = 1;
  const std::string id = LogIn("admin", "Secret1");
  // The login page of a request without a session is never compressed.
  TResponse r = Get("object.flags.xsi", CookieOf(id) + "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(r.Header("Content-Encoding"), "<none>");  // shorter than 1024 bytes
  r = Get("login.htm", "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(r.Header("Content-Encoding"), "<none>");
}

// The page object.long.xsi?rows=n renders as the test expects it.
std::string LongPage(int rows) {
  std::string page = "LONG ";
  for (int i = 0; i < rows; ++i) page += "row " + std::to_string(i) + "\n";
  return page + "end";
}

std::string Gunzip(const std::string& data) {
  std::string out;
  CryptoPP::StringSource(data, true, new CryptoPP::Gunzip(new CryptoPP::StringSink(out)));
  return out;
}

// A page longer than the page buffer leaves in chunks while it renders (HTTP/1.1 only); a
// shorter one, and any page of an HTTP/1.0 client, whole with its length. The bytes are the
// page's either way.
TEST_F(THttpRouterTest, LongPagesAreSentInChunksAsTheyRender) {
  const std::string viewer = CookieOf(LogIn("viewer", "pw"));
  const std::string zip = CookieOf(LogIn("zip", "pw")) + "Accept-Encoding: gzip\r\n";
  static const struct {
    const char* what;
    int rows;
    bool http10;
    bool compress;  // the operator compresses above 1 KiB and the client takes gzip
    bool chunked;
    bool gzip;
  } kCases[] = {
      {"short page whole", 100, false, false, false, false},
      {"long page in chunks", 20000, false, false, true, false},
      {"long page for HTTP/1.0 whole", 20000, true, false, false, false},
      {"short page compressed whole", 1000, false, true, false, true},
      {"long page compressed in chunks", 20000, false, true, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string url = "object.long.xsi?rows=" + std::to_string(c.rows);
    TClient client(m_server->GetPort());
    client.Send("GET /" + url + (c.http10 ? " HTTP/1.0" : " HTTP/1.1") +
                "\r\nHost: localhost\r\n" + (c.compress ? zip : viewer) + "\r\n");
    TResponse r;
    ASSERT_TRUE(client.Read(&r));
    EXPECT_EQ(r.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(r.Header("Transfer-Encoding"), c.chunked ? "chunked" : "<none>");
    EXPECT_EQ(r.Header("Content-Length") == "<none>", c.chunked);
    EXPECT_EQ(r.Header("Content-Encoding"), c.gzip ? "gzip" : "<none>");
    EXPECT_EQ(r.Header("Content-Type"), "text/html");
    EXPECT_EQ(r.Header("X-Frame-Options"), "DENY");
    EXPECT_EQ(c.gzip ? Gunzip(r.body) : r.body, LongPage(c.rows));
    // The connection serves the next request after a chunked page.
    if (!c.http10) EXPECT_EQ(client.Get("object.flags.xsi", viewer).status, "HTTP/1.1 200 OK");
  }
}

// A render that fails before the first part left is answered 500; one that fails after it
// ends the connection without the last chunk, so the client sees the page cut off, never a
// page that looks complete.
TEST_F(THttpRouterTest, APageThatFailsWhileItIsSentIsCutOff) {
  const std::string viewer = CookieOf(LogIn("viewer", "pw"));
  EXPECT_EQ(Get("object.long.xsi?rows=20000&fail=10", viewer).status,
            "HTTP/1.1 500 Internal Server Error");
  TClient client(m_server->GetPort());
  client.Send("GET /object.long.xsi?rows=20000&fail=15000 HTTP/1.1\r\nHost: localhost\r\n" +
              viewer + "\r\n");
  const std::string raw = client.ReadToClose();
  EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << raw.substr(0, 200);
  const size_t head = raw.find("\r\n\r\n");
  ASSERT_NE(head, std::string::npos);
  EXPECT_NE(raw.substr(0, head).find("Transfer-Encoding: chunked"), std::string::npos);
  TChunkedReader reader;
  std::string body;
  reader.Feed(std::string_view(raw).substr(head + 4), &body);
  EXPECT_EQ(reader.GetState(), TChunkedReader::TState::kReading);
  EXPECT_EQ(body, LongPage(20000).substr(0, body.size()));
  EXPECT_GE(body.size(), THttpServer::kPageBuffer);
  EXPECT_LT(body.size(), LongPage(15000).size());
  EXPECT_TRUE(m_host.Logged("Exception caught in a web request: row failed"))
      << (m_host.Log().empty() ? "" : m_host.Log().back());
}

}  // namespace
}  // namespace ov
